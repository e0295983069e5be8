/*
 * Runs the session's actions on one thread, in the order given: run() queues work to a QObject
 * living on that thread, and each work's done is queued back to the attached session object.
 */
#include "session/job_runner.h"

WorkerThread::WorkerThread()
    : m_worker(new QObject)
{
    m_worker->moveToThread(&m_thread);
    // The worker is deleted on its own thread once the thread's event loop ends.
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("actions"));
    m_thread.start();
}

WorkerThread::~WorkerThread()
{
    stop();
}

void WorkerThread::run(std::function<void()> work, std::function<void()> done)
{
    QMetaObject::invokeMethod(
        m_worker,
        [context = m_context, work = std::move(work), done = std::move(done)] {
            work();
            // Queued after the work returns, so toSession calls posted during the work reach the
            // session first.
            QMetaObject::invokeMethod(context, done, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void WorkerThread::toSession(std::function<void()> toSession)
{
    QMetaObject::invokeMethod(m_context, std::move(toSession), Qt::QueuedConnection);
}

void WorkerThread::stop()
{
    // Returns early once stopped, so the destructor's call after the session's stop does nothing.
    if (!m_thread.isRunning())
        return;
    m_thread.quit();
    m_thread.wait();
}
