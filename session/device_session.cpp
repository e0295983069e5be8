/*
 * Runs the user's device actions one at a time from a FIFO deque of shared Job records. enqueue()
 * adds a job, or puts it in the place of a waiting one with the same merge key, and queues
 * startNext(). startNext() calls each job's Prepare on the session thread and hands its work to
 * the JobRunner; the runner's done callback calls finished(), which ends the job and starts the
 * next. end() reports each handle once and clears it so later calls skip it. Searches are ordinary
 * actions whose callbacks are re-posted to the session thread, while announcements bypass the
 * queue and are read up to four at a time, one per source.
 */
#include "session/device_session.h"
#include "base/failure.h"

#include <QDebug>

#include <algorithm>

namespace {

// Announced boxes read at once.
constexpr int AnnouncedReads = 4;
// How often the rows are looked at for a max-age that has passed.
constexpr int ExpiryLookMs = 5000;

} // namespace

// `box` is kept as a reference, so the Box given must outlive the context; startNext() passes
// job->box of a Job held by the work lambda's shared_ptr.
JobContext::JobContext(DeviceSession &session, const Box &box, Deadline deadline, std::stop_token stop)
    : box(box)
    , deadline(deadline)
    , stop(std::move(stop))
    , m_session(session)
{
}

DeviceIo &JobContext::io() const
{
    return *m_session.m_io;
}

CommandChannel JobContext::channel() const
{
    // Reply lines arrive on the worker thread, so each is posted to the session thread before
    // `notice` is emitted; the lambda captures this context, so the channel must not outlive it.
    return CommandChannel(*m_session.m_io, deadline, stop, [this](const QString &line, int ms) {
        post([session = &m_session, line, ms] { emit session->notice(line, ms); });
    });
}

void JobContext::post(std::function<void()> toSession) const
{
    // Going through the runner keeps the order promised by JobRunner::toSession: after earlier
    // posts and before the action's done.
    m_session.m_runner->toSession(std::move(toSession));
}

// A child of the session: the handles of actions that never ended go with it.
JobHandle::JobHandle(DeviceSession *session)
    : QObject(session)
    , m_session(session)
{
}

void JobHandle::kill()
{
    m_session->kill(this);
}

// m_boxes reads its clock through the raw io pointer, which works because m_io is declared, and so
// initialized, before m_boxes.
DeviceSession::DeviceSession(std::unique_ptr<DeviceIo> io, std::unique_ptr<JobRunner> runner, QObject *parent)
    : QObject(parent)
    , m_io(io ? std::move(io) : std::make_unique<NetDeviceIo>())
    , m_boxes([io = m_io.get()] { return io->now(); })
    , m_runner(runner ? std::move(runner) : std::make_unique<WorkerThread>())
{
    // Must come before any run(), since done and toSession are queued to the attached object.
    m_runner->attach(this);
    // JobResult crosses threads in queued calls and signals, which needs it registered.
    qRegisterMetaType<JobResult>();
    m_expiry.setInterval(ExpiryLookMs);
    // Every ExpiryLookMs (5 s) the model drops or marks rows whose max-age has passed.
    connect(&m_expiry, &QTimer::timeout, &m_boxes, &BoxModel::expire);
    m_expiry.start();
}

DeviceSession::~DeviceSession()
{
    // The action under way ends at its stop within a moment, and the worker
    // with it; the actions waiting never start. Then the network thread
    // ends, with the late answers and the announced boxes.
    m_waiting.clear();
    // Waiting jobs are dropped without `finished`; their handles are children of the session and
    // go with it.
    if (m_running)
        m_running->stop.request_stop();
    // Waits for the running work to return, which the stop request above makes happen soon; only
    // then is the io destroyed, so the worker never uses a freed io.
    m_runner->stop();
    m_io.reset();
}

// ---------------------------------------------------------------- the queue

JobHandle *DeviceSession::start(const Box &box, Work work, const QString &merge)
{
    // The Work is wrapped in a Prepare that always yields it, so both overloads share enqueue().
    return enqueue(
        box, [work = std::move(work)] { return std::optional<Work>(work); }, merge);
}

JobHandle *DeviceSession::start(const Box &box, Prepare prepare, const QString &merge)
{
    return enqueue(box, std::move(prepare), merge);
}

JobHandle *DeviceSession::enqueue(const Box &box, Prepare prepare, const QString &merge)
{
    auto job = std::make_shared<Job>();
    job->handle = new JobHandle(this);
    job->box = box;
    job->prepare = std::move(prepare);
    job->merge = merge;
    JobHandle *handle = job->handle;
    // An empty key never matches, and only waiting jobs are searched, never the running one.
    const auto same = std::find_if(m_waiting.begin(), m_waiting.end(),
        [&merge](const std::shared_ptr<Job> &waiting) { return !merge.isEmpty() && waiting->merge == merge; });
    if (same != m_waiting.end()) {
        // The new job takes the old one's place in the deque, so the order of the other waiting
        // jobs is kept, and the old handle ends as dropped.
        const std::shared_ptr<Job> replaced = std::exchange(*same, job);
        JobResult result;
        result.dropped = true;
        result.box = replaced->box;
        end(replaced, result);
    } else {
        m_waiting.push_back(job);
    }
    // Never inside the call that asked: the caller connects to the handle first.
    QMetaObject::invokeMethod(this, &DeviceSession::startNext, Qt::QueuedConnection);
    updateBusy();
    return handle;
}

void DeviceSession::startNext()
{
    // Runs jobs until one is handed to the runner; a Prepare that yields nothing ends its job as
    // dropped and the loop moves straight to the next.
    while (!m_held && !m_running && !m_waiting.empty()) {
        const std::shared_ptr<Job> job = m_waiting.front();
        m_waiting.pop_front();
        // Prepare runs at the job's turn on the session thread, so it sees the state as it is
        // then, not when the action was asked.
        std::optional<Work> work = job->prepare();
        if (!work) {
            JobResult result;
            result.dropped = true;
            result.box = job->box;
            end(job, result);
            continue;
        }
        m_running = job;
        // The QPointer is null if the handle was already destroyed.
        if (job->handle)
            job->handle->m_running = true;
        // Shared so the work fills it on the worker thread and done reads it afterwards on the
        // session thread.
        auto result = std::make_shared<JobResult>();
        m_runner->run(
            [this, job, work = std::move(*work), result] {
                result->box = job->box;
                try {
                    // A kill that came after the job started but before its work ran ends it
                    // cancelled without calling the work.
                    if (job->stop.stop_requested())
                        throw Failure::cancelled();
                    // The deadline is computed here, so the action's budget starts when its work
                    // starts on the worker, not when it was asked.
                    work(JobContext(*this, job->box, deadlineIn(ActionBudget), job->stop.get_token()));
                } catch (const Failure &f) {
                    result->failure = f.message();
                    // Only a Failure of kind Cancelled sets `cancelled`; any other exception gives
                    // failure text alone.
                    result->cancelled = f.kind() == Failure::Kind::Cancelled;
                } catch (...) {
                    result->failure = failureMessage(std::current_exception());
                }
            },
            [this, job, result] { finished(job, *result); });
    }
    updateBusy();
}

void DeviceSession::finished(const std::shared_ptr<Job> &job, const JobResult &result)
{
    // Cleared before end() so that a slot on `finished` that starts or cancels an action sees no
    // running job.
    m_running.reset();
    end(job, result);
    startNext();
}

void DeviceSession::end(const std::shared_ptr<Job> &job, const JobResult &result)
{
    // A null handle means the job has already ended, or its handle is gone; each job is reported
    // at most once.
    if (!job->handle)
        return;
    JobHandle *handle = job->handle;
    // Cleared before the emit, so a second end() for this job, even from inside a slot, returns at
    // once.
    job->handle = nullptr;
    handle->m_running = false;
    emit handle->finished(result);
    // Deferred so that slots connected to `finished` can still use the handle.
    handle->deleteLater();
}

void DeviceSession::kill(JobHandle *handle)
{
    // A running job is only asked to stop; its end is reported later by finished() when the work
    // returns.
    if (m_running && m_running->handle == handle) {
        m_running->stop.request_stop();
        return;
    }
    const auto at = std::find_if(m_waiting.begin(), m_waiting.end(),
        [handle](const std::shared_ptr<Job> &job) { return job->handle == handle; });
    if (at == m_waiting.end())
        return;
    const std::shared_ptr<Job> job = *at;
    m_waiting.erase(at);
    updateBusy();
    // Fields in order: failure text, cancelled = true, dropped = false, box.
    end(job, JobResult { Failure::cancelled().message(), true, false, job->box });
}

void DeviceSession::updateBusy()
{
    // Emits only on a change, so a chain of actions gives one true and then one false.
    if (busy() == m_busy)
        return;
    m_busy = busy();
    emit busyChanged(m_busy);
}

void DeviceSession::cancel()
{
    // The newest waiting action is ended first; the running one is stopped only once nothing
    // waits.
    if (!m_waiting.empty()) {
        kill(m_waiting.back()->handle);
        return;
    }
    if (m_running)
        m_running->stop.request_stop();
}

void DeviceSession::hold(bool held)
{
    // Releasing the hold starts the queue at once; setting it leaves the running job alone.
    m_held = held;
    startNext();
}

// ---------------------------------------------------------------- discovery

JobHandle *DeviceSession::search(const QStringList &asked)
{
    // This Prepare resets the model's search state and the announcement queue at the search's
    // turn, not when it was asked.
    return start(Box {}, Prepare([this, asked]() -> std::optional<Work> {
        m_boxes.searchStarted();
        m_announced.restart();
        m_searching = true;
        // Each callback keeps this number and compares it with m_searches on the session thread:
        // an answer from search 3 that arrives after search 4 began sees 3 != 4.
        const int search = ++m_searches;
        return [this, asked, search](const JobContext &job) {
            DeviceSearch::Request request;
            request.asked = asked;
            request.deadline = job.deadline;
            DeviceIo::SearchCallbacks callbacks;
            callbacks.found = [this, search](const Box &box, DeviceSearch::Phase phase) {
                QMetaObject::invokeMethod(
                    this,
                    [this, box, search, phase] {
                        // Late when the answer belongs to an older search, when the newest has
                        // already reported, or when the search itself calls it Late.
                        found(box, search != m_searches || !m_searching || phase == DeviceSearch::Phase::Late);
                    },
                    Qt::QueuedConnection);
            };
            callbacks.over = [this, search](bool complete) {
                QMetaObject::invokeMethod(
                    this,
                    [this, search, complete] {
                        // Only the newest search that completed its late window tells the model it
                        // is over; a stopped or failed one does not.
                        if (complete && search == m_searches)
                            m_boxes.searchOver();
                    },
                    Qt::QueuedConnection);
            };
            const SearchReport report = job.io().search(request, job.stop, callbacks);
            // Posted through the job, so m_searching is cleared and `searched` is emitted before
            // the search action's `finished`.
            job.post([this, report, search] {
                if (search == m_searches)
                    m_searching = false;
                emit searched(report);
            });
        };
    }));
}

JobHandle *DeviceSession::askAddress(const QString &address)
{
    Box box;
    box.address = address;
    box.name = address;
    // Answers here are never late, no `over` callback is given and the report is discarded.
    return start(box, [this, address](const JobContext &job) {
        DeviceSearch::Request request;
        request.multicast = false;
        request.asked = { address };
        request.deadline = job.deadline;
        DeviceIo::SearchCallbacks callbacks;
        callbacks.found = [this](const Box &found, DeviceSearch::Phase) {
            QMetaObject::invokeMethod(
                this, [this, found] { this->found(found, false); }, Qt::QueuedConnection);
        };
        job.io().search(request, job.stop, callbacks);
    });
}

void DeviceSession::found(const Box &box, bool late)
{
    const BoxModel::Change change = m_boxes.found(box);
    // A Full change from the model gives no signal.
    if (change != BoxModel::Change::Full)
        emit boxFound(box.identity, late, change);
}

void DeviceSession::listenForAnnouncements()
{
    // Only a successful listen is remembered, so after a failure a later call tries again.
    if (m_listening)
        return;
    QString error;
    m_listening = m_io->listen(
        [this](const Announcement &announcement) {
            QMetaObject::invokeMethod(
                this, [this, announcement] { heard(announcement); }, Qt::QueuedConnection);
        },
        &error);
    if (!m_listening)
        qWarning().noquote() << tr("Boxes that are switched on later are listed at the next search only: "
                                   "UDP port 1900 cannot be used (%1).")
                                    .arg(error);
}

void DeviceSession::heard(const Announcement &announcement)
{
    // A byebye needs no read: the model is told by source, location and UDN.
    if (announcement.kind == AnnouncementKind::RendererByebye) {
        m_boxes.byebye(announcement.source, announcement.location, announcement.udn);
        return;
    }
    // A box listed from that very address and LOCATION lives on without a read.
    for (int i = 0; i < m_boxes.size(); ++i) {
        const Box &box = m_boxes.at(i);
        // Both the source and the LOCATION must match; the same address with a new LOCATION goes
        // on to a read.
        if (box.address == announcement.source && box.location == announcement.location) {
            // Taken before m_boxes.heard() updates the row.
            const bool back = !box.present;
            m_boxes.heard(announcement.source, announcement.location, announcement.maxAge);
            if (back)
                emit boxFound(box.identity, true, BoxModel::Change::Updated);
            return;
        }
    }
    // The model is full, so nothing new is queued; rows already known were still refreshed above.
    if (m_boxes.size() >= BoxModel::MaxBoxes)
        return;
    m_announced.offer(announcement, m_io->now());
    readAnnounced();
}

// A few announced boxes at a time, one per source, beside everything else.
void DeviceSession::readAnnounced()
{
    // Keeps up to AnnouncedReads reads in flight; take() is given the sources being read and
    // returns nothing when no announcement may be read now.
    while (m_reading.size() < AnnouncedReads) {
        const std::optional<Announcement> next = m_announced.take(m_reading, m_io->now());
        if (!next)
            return;
        // Marked before the read starts, so the next take() in this loop skips this source.
        m_reading.insert(next->source);
        m_io->readAnnounced(*next, [this, source = next->source](std::optional<Box> box) {
            QMetaObject::invokeMethod(
                this,
                [this, source, box] {
                    // The source's slot is freed first; the readAnnounced() below refills it.
                    m_reading.remove(source);
                    if (!box)
                        m_announced.failed(source, m_io->now());
                    else if (m_announced.mayAddRow(source)) {
                        // rowAdded() is counted only for an identity not yet in the model, so a
                        // box that was already listed uses up no row of its source.
                        if (m_boxes.rowOf(box->identity) < 0)
                            m_announced.rowAdded(source);
                        found(*box, true);
                    }
                    readAnnounced();
                },
                Qt::QueuedConnection);
        });
    }
}
