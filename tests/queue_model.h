#pragma once

// The rules of the session's queue, stated plainly, and random steps that
// check the session against them: actions run one at a time in the order
// asked; a waiting action with the merge key of a newer one gives it its
// place; nothing starts while the session is held; cancel ends the newest
// action asked (the waiting one at once, else the running one); an action
// whose turn finds nothing to do is dropped; what nobody asked for (the
// announced boxes) never touches the queue.

#include "scripted_io.h"
#include "session/device_session.h"

#include <QHash>
#include <QPointer>

#include <deque>
#include <memory>
#include <optional>
#include <random>

struct QueueModel
{
    struct Ask
    {
        int id = 0;
        QString merge;
        bool drops = false; // nothing to do when its turn comes
        bool killed = false;
    };

    std::deque<Ask> waiting;
    std::optional<Ask> running;
    bool held = false;
    QStringList ended; // "id outcome", in order

    void end(const Ask &ask, const char *outcome)
    {
        ended << QStringLiteral("%1 %2").arg(ask.id).arg(QLatin1String(outcome));
    }
    void ask(const Ask &ask)
    {
        for (Ask &w : waiting) {
            if (!ask.merge.isEmpty() && w.merge == ask.merge) {
                end(w, "dropped");
                w = ask;
                return;
            }
        }
        waiting.push_back(ask);
    }
    void startNext()
    {
        while (!held && !running && !waiting.empty()) {
            const Ask next = waiting.front();
            waiting.pop_front();
            if (next.drops)
                end(next, "dropped");
            else
                running = next;
        }
    }
    void cancel()
    {
        if (!waiting.empty()) {
            end(waiting.back(), "cancelled");
            waiting.pop_back();
        } else if (running) {
            running->killed = true;
        }
    }
    void kill(int id)
    {
        if (running && running->id == id) {
            running->killed = true;
            return;
        }
        for (auto it = waiting.begin(); it != waiting.end(); ++it) {
            if (it->id == id) {
                end(*it, "cancelled");
                waiting.erase(it);
                return;
            }
        }
    }
    void step()
    {
        end(*running, running->killed ? "cancelled" : "ok");
        running.reset();
    }
    bool busy() const { return running || !waiting.empty(); }
    bool live(int id) const
    {
        return (running && running->id == id)
            || std::any_of(waiting.begin(), waiting.end(), [id](const Ask &a) { return a.id == id; });
    }
};

// Runs `steps` random steps of one seed against a session without sockets;
// an empty text when the session kept every rule, else what broke first.
inline QString runQueueSeed(quint32 seed, int steps)
{
    auto owned = std::make_unique<ScriptedIo>();
    ScriptedIo *io = owned.get();
    const FakeBox fake = fakeBox(QStringLiteral("Box"), 0);
    io->boxes << fake;
    for (int i = 1; i <= 6; ++i)
        io->boxes << fakeBox(QStringLiteral("Announced %1").arg(i), i);
    auto runnerOwned = std::make_unique<SteppedRunner>();
    SteppedRunner *runner = runnerOwned.get();
    DeviceSession session(std::move(owned), std::move(runnerOwned));
    session.listenForAnnouncements();

    QueueModel model;
    QStringList ended;
    QHash<int, QPointer<JobHandle>> handles;
    std::mt19937 random(seed);
    const auto chance = [&random](int percent) { return int(random() % 100) < percent; };
    int nextId = 1;
    int announced = 0;
    qsizetype checked = 0; // ends already compared
    for (int n = 0; n < steps; ++n) {
        const int pick = int(random() % 100);
        QString what;
        if (pick < 35) {
            QueueModel::Ask ask;
            ask.id = nextId++;
            const int key = int(random() % 4);
            ask.merge = key < 2 ? QString() : QStringLiteral("key %1").arg(key);
            ask.drops = chance(10);
            what = QStringLiteral("ask %1 '%2'%3").arg(ask.id).arg(ask.merge).arg(ask.drops ? " dropping" : "");
            model.ask(ask);
            JobHandle *handle = session.start(fake.box,
                DeviceSession::Prepare([drops = ask.drops]() -> std::optional<DeviceSession::Work> {
                    if (drops)
                        return std::nullopt;
                    return [](const JobContext &job) { job.channel().command(job.box.address, endpoints::stopAir()); };
                }),
                ask.merge);
            QObject::connect(handle, &JobHandle::finished, handle, [&ended, id = ask.id](const JobResult &r) {
                const char *outcome = r.dropped ? "dropped"
                    : r.cancelled               ? "cancelled"
                    : r.failure.isEmpty()       ? "ok"
                                                : "failed";
                ended << QStringLiteral("%1 %2").arg(id).arg(QLatin1String(outcome));
            });
            handles.insert(ask.id, handle);
        } else if (pick < 60) {
            if (!runner->hasWork())
                continue;
            what = QStringLiteral("step");
            runner->step();
            settle();
            model.step();
        } else if (pick < 70) {
            what = QStringLiteral("cancel");
            session.cancel();
            model.cancel();
        } else if (pick < 80) {
            QList<int> live;
            for (auto it = handles.cbegin(); it != handles.cend(); ++it) {
                if (model.live(it.key()) && it.value())
                    live << it.key();
            }
            if (live.isEmpty())
                continue;
            const int id = live.at(int(random() % live.size()));
            what = QStringLiteral("kill %1").arg(id);
            handles.value(id)->kill();
            model.kill(id);
        } else if (pick < 88) {
            model.held = !model.held;
            what = model.held ? QStringLiteral("hold") : QStringLiteral("release");
            session.hold(model.held);
        } else {
            // A box announces itself: nobody's action.
            const Box &box = io->boxes.at(1 + announced++ % 6).box;
            Announcement a;
            a.kind = AnnouncementKind::RendererAlive;
            a.source = box.address;
            a.location = box.location;
            what = QStringLiteral("announce %1").arg(box.name);
            io->heard(a);
        }
        settle();
        model.startNext();
        const QString state = QStringLiteral("step %1 (%2): ").arg(n).arg(what);
        if (ended.size() != model.ended.size()
            || !std::equal(ended.cbegin() + checked, ended.cend(), model.ended.cbegin() + checked))
            return state
                + QStringLiteral("ended [%1], the rules say [%2]")
                      .arg(ended.mid(checked).join(", "), model.ended.mid(checked).join(", "));
        checked = ended.size();
        if (session.busy() != model.busy())
            return state + QStringLiteral("busy is %1").arg(session.busy());
        if (runner->hasWork() != model.running.has_value())
            return state + QStringLiteral("an action %1").arg(runner->hasWork() ? "runs" : "does not run");
    }
    return {};
}
