#pragma once

#include <QObject>
#include <QThread>

#include <functional>

// Where the session's actions run: beside the window, one after the other.
// The program's own is a worker thread; a test steps the actions itself.
class JobRunner
{
public:
    virtual ~JobRunner() = default;
    // The session whose thread `done` and `toSession` run on.
    void attach(QObject *session) { m_context = session; }
    // Runs `work` beside the window, then `done` on the session's thread.
    virtual void run(std::function<void()> work, std::function<void()> done) = 0;
    // Runs `toSession` on the session's thread, after everything handed
    // over before it (and before the `done` of the work under way).
    virtual void toSession(std::function<void()> toSession) = 0;
    // Ends the worker once the work under way has ended; what waits is
    // dropped.
    virtual void stop() = 0;

protected:
    QObject *m_context = nullptr;
};

// The action worker: one thread, the actions in the order given.
class WorkerThread : public JobRunner
{
public:
    WorkerThread();
    ~WorkerThread() override;

    void run(std::function<void()> work, std::function<void()> done) override;
    void toSession(std::function<void()> toSession) override;
    void stop() override;

private:
    QThread m_thread;
    QObject *m_worker; // lives on m_thread; the work comes as queued calls to it
};
