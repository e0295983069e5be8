#include "net/network_thread.h"
#include "base/blocking_run.h"
#include "net/named_get.h"

#include <boost/asio/post.hpp>

#include <future>

NetworkThread::NetworkThread()
    : m_io(std::make_unique<boost::asio::io_context>(1))
    , m_work(boost::asio::make_work_guard(*m_io))
{
    // Nothing a device sends may end the thread, or the program with it.
    m_thread = std::thread([io = m_io.get()] { runServing(*io, "The network thread", [] {}); });
}

NetworkThread::~NetworkThread()
{
    stop();
    // A host name's lookup cannot be stopped: the context would wait for the
    // system's resolver as it ends. It is left to the end of the process.
    if (namedLookupsUnderWay() > 0)
        (void)m_io.release();
}

void NetworkThread::stop()
{
    if (!m_thread.joinable())
        return;
    m_work.reset();
    m_io->stop();
    m_thread.join();
}

void NetworkThread::post(std::function<void()> work)
{
    boost::asio::post(*m_io, std::move(work));
}

void NetworkThread::run(const std::function<void()> &work)
{
    if (onThread() || !m_thread.joinable()) {
        work();
        return;
    }
    std::promise<void> done;
    post([&work, &done] {
        try {
            work();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    done.get_future().get();
}
