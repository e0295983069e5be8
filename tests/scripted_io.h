#pragma once

// The device session without sockets: a DeviceIo that answers from a table of
// fake boxes and records every request, a runner that a test steps one action
// at a time, and one that runs each action as soon as the event loop turns.

#include "base/failure.h"
#include "control/endpoints.h"
#include "platform/socket_failure.h"
#include "session/device_io.h"
#include "session/job_runner.h"

#include <QCoreApplication>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <deque>
#include <functional>

// A box as the scripted network has it.
struct FakeBox
{
    Box box;
    QStringList descs { "Alpha", "Beta", "Gamma" };
    QStringList urls { "http://s/a", "http://s/b", "http://s/c" };
    int vol = 35;
    int dvol = 60;
    int orvexIndex = 0;
    int dlnaIndex = 0;
    QString failure; // every request fails with this text, when set
};

inline FakeBox fakeBox(const QString &name, int index, const QString &udn = QString())
{
    FakeBox fake;
    fake.box.name = name;
    fake.box.address = QStringLiteral("10.0.0.%1").arg(20 + index);
    fake.box.port = QString::number(49152 + index);
    fake.box.location = QStringLiteral("http://%1:%2/d.xml").arg(fake.box.address, fake.box.port);
    fake.box.identity = udn.isEmpty() ? QStringLiteral("uuid:%1").arg(name) : udn;
    return fake;
}

class ScriptedIo : public DeviceIo
{
public:
    QByteArray post(const QString &url, Deadline, std::stop_token stop) override
    {
        return answer(QStringLiteral("POST ") + url, stop);
    }
    QByteArray get(const QString &url, Deadline, std::stop_token stop) override
    {
        return answer(QStringLiteral("GET ") + url, stop);
    }

    SearchReport search(const DeviceSearch::Request &request, std::stop_token stop, SearchCallbacks callbacks) override
    {
        if (stop.stop_requested())
            throw Failure::cancelled();
        ++searches;
        lastAsked = request.asked;
        SearchReport report;
        for (const FakeBox &fake : std::as_const(boxes)) {
            if (!request.multicast && !request.asked.contains(fake.box.address))
                continue;
            if (silent.contains(fake.box.address))
                continue;
            report.answered << fake.box.address;
            callbacks.found(fake.box, DeviceSearch::Phase::Search);
        }
        for (const Box &late : std::as_const(lateBoxes))
            callbacks.found(late, DeviceSearch::Phase::Late);
        report.skipped = int(skips.size());
        report.skips = skips;
        if (callbacks.over)
            over = callbacks.over;
        return report;
    }
    bool listen(std::function<void(const Announcement &)> h, QString *) override
    {
        heard = std::move(h);
        return true;
    }
    void readAnnounced(const Announcement &announcement, std::function<void(std::optional<Box>)> done) override
    {
        ++announcedReads;
        for (const FakeBox &fake : std::as_const(boxes)) {
            if (fake.box.location == announcement.location && fake.box.address == announcement.source) {
                Box box = fake.box;
                box.heard = Box::Heard::Announced;
                done(box);
                return;
            }
        }
        done(std::nullopt);
    }
    Clock::time_point now() const override { return clock; }

    FakeBox *find(const QString &address)
    {
        for (FakeBox &fake : boxes) {
            if (fake.box.address == address)
                return &fake;
        }
        return nullptr;
    }

    QList<FakeBox> boxes;
    QList<Box> lateBoxes;
    QStringList silent; // addresses that do not answer the search
    QList<Skip> skips;
    QStringList requests; // "POST http://..." and "GET http://..."
    QStringList lastAsked;
    int searches = 0;
    int announcedReads = 0;
    Clock::time_point clock = Clock::now();
    std::function<void(const Announcement &)> heard;
    std::function<void(bool)> over;

private:
    QByteArray answer(const QString &request, std::stop_token stop)
    {
        if (stop.stop_requested())
            throw Failure::cancelled();
        requests << request;
        const QString url = request.section(u' ', 1);
        const QString address = url.section(u'/', 2, 2);
        const QString target = url.mid(7 + address.size());
        FakeBox *fake = find(address);
        if (!fake)
            throw socketFailure(113);
        if (!fake->failure.isEmpty())
            throw Failure(fake->failure);
        if (target == endpoints::stationDescs())
            return fake->descs.join(u'\n').toUtf8();
        if (target == endpoints::stationUrls())
            return fake->urls.join(u'\n').toUtf8();
        if (target == endpoints::systemVolumeFile())
            return QByteArray::number(fake->vol);
        if (target == endpoints::dlnaVolumeFile())
            return QByteArray::number(fake->dvol);
        if (target == endpoints::orvexIndexFile())
            return QByteArray::number(fake->orvexIndex);
        if (target == endpoints::dlnaIndexFile())
            return QByteArray::number(fake->dlnaIndex);
        return "OK " + target.toUtf8();
    }
};

// Runs each action when the test says so, on the test's thread; what an
// action hands back to the session comes through the event loop, in order.
class SteppedRunner : public JobRunner
{
public:
    void run(std::function<void()> work, std::function<void()> done) override
    {
        m_pending.push_back({ std::move(work), std::move(done) });
    }
    void toSession(std::function<void()> toSession) override
    {
        QMetaObject::invokeMethod(m_context, std::move(toSession), Qt::QueuedConnection);
    }
    void stop() override { m_pending.clear(); }

    bool hasWork() const { return !m_pending.empty(); }
    // The oldest action runs to its end.
    void step()
    {
        auto [work, done] = std::move(m_pending.front());
        m_pending.pop_front();
        work();
        QMetaObject::invokeMethod(m_context, done, Qt::QueuedConnection);
    }

private:
    std::deque<std::pair<std::function<void()>, std::function<void()>>> m_pending;
};

// Runs each action as soon as the event loop turns.
class EventLoopRunner : public JobRunner
{
public:
    void run(std::function<void()> work, std::function<void()> done) override
    {
        QMetaObject::invokeMethod(
            m_context,
            [this, work = std::move(work), done = std::move(done)] {
                work();
                QMetaObject::invokeMethod(m_context, done, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }
    void toSession(std::function<void()> toSession) override
    {
        QMetaObject::invokeMethod(m_context, std::move(toSession), Qt::QueuedConnection);
    }
    void stop() override { }
};

// Everything the event loop holds for the session, delivered: each round
// delivers one more hop of queued calls, and none of the session's chains is
// longer than a few.
inline void settle()
{
    for (int i = 0; i < 8; ++i)
        QCoreApplication::sendPostedEvents();
    // The ended jobs' handles too, so that they do not pile up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
