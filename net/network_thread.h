#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <functional>
#include <memory>
#include <thread>

// The one thread of the program that waits on the network beside the window
// for discovery: every search, late answer, announcement and description
// read runs on its context as an asynchronous operation. Objects that live on
// it are used on it only; the owner makes and ends them through post().
class NetworkThread
{
public:
    NetworkThread();
    // Stops the context and joins the thread: every operation still under
    // way is dropped unrun.
    ~NetworkThread();
    NetworkThread(const NetworkThread &) = delete;
    NetworkThread &operator=(const NetworkThread &) = delete;

    boost::asio::io_context &io() { return *m_io; }
    // Runs `work` on the thread, after everything posted before it.
    void post(std::function<void()> work);
    // Runs `work` on the thread and waits for it; on the thread itself it
    // runs at once.
    void run(const std::function<void()> &work);
    bool onThread() const { return std::this_thread::get_id() == m_thread.get_id(); }
    void stop();

private:
    std::unique_ptr<boost::asio::io_context> m_io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> m_work;
    std::thread m_thread;
};
