#pragma once

#include "base/box.h"
#include "base/deadline.h"
#include "control/device_commands.h"
#include "discovery/announcements.h"
#include "discovery/device_search.h"
#include "session/box_model.h"
#include "session/device_io.h"
#include "session/job_runner.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class DeviceSession;

// How an action ended.
struct JobResult
{
    QString failure; // empty when it went through
    bool cancelled = false; // the user ended it, or the session did
    bool dropped = false; // a newer one took its place, or it had nothing left to do at its turn
    Box box; // the box it went to; no address for a search
};
Q_DECLARE_METATYPE(JobResult)

// What an action's work has on the worker thread: its box, its own deadline
// and stop token, which every request of the action takes, and the way back
// to the session's thread.
class JobContext
{
public:
    JobContext(DeviceSession &session, const Box &box, Deadline deadline, std::stop_token stop);

    const Box &box;
    const Deadline deadline;
    const std::stop_token stop;

    DeviceIo &io() const;
    // The requests of the action; reply lines go to the session's notices.
    CommandChannel channel() const;
    // Runs `toSession` on the session's thread, after everything posted
    // before it and before the action's end is reported.
    void post(std::function<void()> toSession) const;

private:
    DeviceSession &m_session;
};

// One action, as the session hands it out, in the shape of a KDE job: it
// waits its turn, runs, and ends once with `finished`; kill() ends it at any
// time (one that waits at once, one that runs within a moment, whatever it
// waits for). The session deletes it after `finished`.
class JobHandle : public QObject
{
    Q_OBJECT

public:
    void kill();
    bool running() const { return m_running; }

signals:
    void finished(const JobResult &result);

private:
    friend class DeviceSession;
    explicit JobHandle(DeviceSession *session);

    DeviceSession *m_session;
    bool m_running = false;
};

// The device work of the window, done beside it: every action the user asks
// for runs on the action worker, one at a time in the order asked, each
// within its 15 s; the window's thread never waits on the network. The boxes
// found (by the searches, late answers and announcements) go into one model
// of the boxes. Reading the boxes that answer late or announce themselves is
// nobody's action: it never makes the session busy and no cancel reaches it.
// Destroying the session ends all of it within a moment.
class DeviceSession : public QObject
{
    Q_OBJECT

public:
    using Work = std::function<void(const JobContext &)>;
    // Gives the work when the action's turn comes, or nothing to drop it
    // quietly (what it was for has gone). On the session's thread.
    using Prepare = std::function<std::optional<Work>()>;

    // The network of the program and a worker thread unless given.
    explicit DeviceSession(
        std::unique_ptr<DeviceIo> io = {}, std::unique_ptr<JobRunner> runner = {}, QObject *parent = nullptr);
    ~DeviceSession() override;

    BoxModel &boxes() { return m_boxes; }
    const BoxModel &boxes() const { return m_boxes; }
    DeviceIo &io() { return *m_io; }

    // An action the user asks for, on `box`: it waits its turn behind the
    // actions asked before; a waiting action with the same `merge` key is
    // replaced by this one in its place.
    JobHandle *start(const Box &box, Work work, const QString &merge = {});
    JobHandle *start(const Box &box, Prepare prepare, const QString &merge = {});

    // A search for the boxes, with the addresses the user typed asked
    // directly; the boxes found go into the model as they come, late ones
    // after `searched` too.
    JobHandle *search(const QStringList &asked = {});
    // One typed address asked directly (no multicast).
    JobHandle *askAddress(const QString &address);

    // Listens for boxes that announce themselves. Without the SSDP port,
    // says so once on standard error.
    void listenForAnnouncements();

    // Ends the newest action the user asked for: one that waits ends at
    // once, the one under way within a moment; both end "Cancelled".
    void cancel();
    // While held (an error box is open) no action starts.
    void hold(bool held);
    // An action the user asked for runs or waits its turn.
    bool busy() const { return m_running || !m_waiting.empty(); }

signals:
    // The first action of a row of them began, or the last one ended.
    void busyChanged(bool busy);
    // A reply line for the banner.
    void notice(const QString &line, int ms);
    // A box was read: listed, heard again, back or moved (`change`); `late`
    // when it came after the search had said what it found, or by an
    // announcement.
    void boxFound(const QString &identity, bool late, BoxModel::Change change);
    // A search has said what it found (its late answers may still come).
    void searched(const SearchReport &report);

private:
    friend class JobContext;
    friend class JobHandle;
    struct Job
    {
        QPointer<JobHandle> handle;
        Box box;
        Prepare prepare;
        QString merge;
        std::stop_source stop;
    };

    JobHandle *enqueue(const Box &box, Prepare prepare, const QString &merge);
    void startNext();
    void finished(const std::shared_ptr<Job> &job, const JobResult &result);
    void end(const std::shared_ptr<Job> &job, const JobResult &result);
    void kill(JobHandle *handle);
    void updateBusy();
    void found(const Box &box, bool late);
    void heard(const Announcement &announcement);
    void readAnnounced();

    std::unique_ptr<DeviceIo> m_io;
    BoxModel m_boxes;
    std::unique_ptr<JobRunner> m_runner;
    std::deque<std::shared_ptr<Job>> m_waiting;
    std::shared_ptr<Job> m_running;
    bool m_held = false;
    bool m_busy = false;
    int m_searches = 0;
    bool m_searching = false; // the newest search has not said what it found yet
    bool m_listening = false;
    QTimer m_expiry;
    AnnouncementQueue m_announced;
    QSet<QString> m_reading; // sources whose announced box is being read
};
