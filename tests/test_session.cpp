// The device session. Without sockets: the queue's rules (order, merge, hold,
// cancel of the newest, a drop at the turn, nothing reaching work nobody asked
// for), by hand and over thousands of random steps per seed. On the wire,
// against the simulator in the private network: the search fills the model,
// each action ends at its own cancel within a moment in every phase, a cancel
// never reaches an announced box's read, and destroying the session ends all
// of it at once.
#include "queue_model.h"
#include "scripted_io.h"
#include "session/device_session.h"
#include "sim_fixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace {

QJsonObject box(const QJsonObject &more = {}, int index = 0, const QString &name = QStringLiteral("Box"))
{
    QJsonObject state { { "vol", 35 }, { "dvol", 60 }, { "orvex_index", 2 }, { "dlna_index", 3 } };
    QJsonObject d = more;
    d.insert("state", state);
    return SimFixture::device(name, index, 20, d);
}

QJsonObject never(const char *path)
{
    return { { "faults", QJsonObject { { path, QJsonObject { { "noReply", true } } } } } };
}

Box boxAt(int index, const QString &name = QStringLiteral("Box"))
{
    Box b;
    b.name = name;
    b.address = QStringLiteral("10.77.0.%1").arg(20 + index);
    b.port = QString::number(49152 + index);
    return b;
}

// How an action ended, and when.
struct Ending
{
    bool ended = false;
    JobResult result;
    qint64 at = -1;
    QElapsedTimer *clock = nullptr;
    void watch(JobHandle *handle)
    {
        QObject::connect(handle, &JobHandle::finished, handle, [this](const JobResult &r) {
            ended = true;
            result = r;
            if (clock)
                at = clock->elapsed();
        });
    }
};

// A session without sockets whose actions the test steps.
struct Stepped
{
    Stepped()
    {
        auto owned = std::make_unique<ScriptedIo>();
        io = owned.get();
        io->boxes << fakeBox(QStringLiteral("Box"), 0);
        auto runnerOwned = std::make_unique<SteppedRunner>();
        runner = runnerOwned.get();
        session = std::make_unique<DeviceSession>(std::move(owned), std::move(runnerOwned));
    }
    JobHandle *command(const QString &merge = {}, const QString &target = endpoints::stopAir())
    {
        return session->start(
            io->boxes.first().box, [target](const JobContext &job) { job.channel().command(job.box.address, target); },
            merge);
    }
    ScriptedIo *io;
    SteppedRunner *runner;
    std::unique_ptr<DeviceSession> session;
};

} // namespace

class TestSession : public QObject
{
    Q_OBJECT

private slots:
    // Actions run one at a time in the order asked; a waiting volume gives
    // its place to a newer one; Escape ends the newest action asked.
    void queueByHand()
    {
        Stepped s;
        QSignalSpy busy(s.session.get(), &DeviceSession::busyChanged);
        Ending first, second, merged, merging;
        first.watch(s.command({}, endpoints::startAir()));
        second.watch(s.command({}, endpoints::stopAir()));
        merged.watch(s.command(QStringLiteral("volume"), endpoints::systemVolume("10")));
        merging.watch(s.command(QStringLiteral("volume"), endpoints::systemVolume("50")));
        QVERIFY(merged.ended && merged.result.dropped); // replaced in its place, at once
        settle();
        QCOMPARE(busy.size(), 1);
        QVERIFY(s.runner->hasWork());
        for (int i = 0; i < 3; ++i) {
            s.runner->step();
            settle();
        }
        QVERIFY(first.ended && second.ended && merging.ended);
        QCOMPARE(s.io->requests,
            (QStringList { "POST http://10.0.0.20/orvex/el/php_command_startstop.php?startair",
                "POST http://10.0.0.20/orvex/el/php_command_startstop.php?stopair",
                "POST http://10.0.0.20/orvex/el/php_command_startstop.php?volev&val=50" }));
        QVERIFY(!s.session->busy());
        QCOMPARE(busy.size(), 2);

        // Escape: the newest waiting action at once, then the one under way.
        Ending running, waiting;
        running.watch(s.command());
        settle();
        waiting.watch(s.command());
        settle();
        s.session->cancel();
        QVERIFY(waiting.ended && waiting.result.cancelled);
        QCOMPARE(waiting.result.failure, QStringLiteral("Cancelled"));
        QVERIFY(!running.ended);
        s.session->cancel();
        s.runner->step();
        settle();
        QVERIFY(running.ended && running.result.cancelled);
        QCOMPARE(s.io->requests.size(), 3); // the cancelled one sent nothing
    }

    // While held (an error box is open) nothing starts; an action whose turn
    // finds nothing left to do is dropped without a word.
    void holdAndPrepare()
    {
        Stepped s;
        s.session->hold(true);
        Ending command, dropped;
        command.watch(s.command());
        bool wanted = false;
        dropped.watch(s.session->start(s.io->boxes.first().box,
            DeviceSession::Prepare([&wanted]() -> std::optional<DeviceSession::Work> {
                if (!wanted)
                    return std::nullopt;
                return [](const JobContext &) {};
            }),
            QStringLiteral("media play")));
        settle();
        QVERIFY(!s.runner->hasWork());
        QVERIFY(s.session->busy());
        s.session->hold(false);
        settle();
        s.runner->step();
        settle();
        QVERIFY(command.ended && command.result.failure.isEmpty());
        QVERIFY(dropped.ended && dropped.result.dropped);
        QVERIFY(!s.session->busy());
    }

    // The queue against its rules over random interleavings of asks, merges,
    // cancels, kills, holds, action ends and announcements. A failing seed
    // is printed with the command that replays it.
    void queueRulesHoldForRandomSteps()
    {
        QList<quint32> seeds;
        const QByteArray only = qgetenv("ORVEX_QUEUE_SEED");
        if (!only.isEmpty())
            seeds << only.toUInt();
        else
            for (quint32 seed = 1; seed <= 20; ++seed)
                seeds << seed;
        const int steps = qEnvironmentVariableIntValue("ORVEX_QUEUE_STEPS") > 0
            ? qEnvironmentVariableIntValue("ORVEX_QUEUE_STEPS")
            : 2000;
        for (const quint32 seed : seeds) {
            const QString broken = runQueueSeed(seed, steps);
            QVERIFY2(broken.isEmpty(),
                qPrintable(QStringLiteral("seed %1, %2\nreplay: ORVEX_QUEUE_SEED=%1 %3 queueRulesHoldForRandomSteps")
                               .arg(seed)
                               .arg(broken, QCoreApplication::applicationFilePath())));
        }
    }

    // An announced box is read beside the queue: it never makes the session
    // busy, and a cancel never reaches it.
    void announcementsAreNobodysAction()
    {
        Stepped s;
        s.io->boxes << fakeBox(QStringLiteral("Later"), 1);
        s.session->listenForAnnouncements();
        Ending command;
        command.watch(s.command());
        settle();
        Announcement a;
        a.kind = AnnouncementKind::RendererAlive;
        a.source = s.io->boxes.at(1).box.address;
        a.location = s.io->boxes.at(1).box.location;
        QSignalSpy found(s.session.get(), &DeviceSession::boxFound);
        s.io->heard(a);
        s.session->cancel();
        settle();
        QCOMPARE(found.size(), 1);
        QCOMPARE(s.session->boxes().size(), 1);
        QCOMPARE(s.session->boxes().at(0).name, QStringLiteral("Later"));
        QCOMPARE(s.session->boxes().at(0).heard, Box::Heard::Announced);
        QVERIFY(found.first().at(1).toBool()); // late
        QVERIFY(s.session->busy()); // the command, cancelled, still ends at its step
        s.runner->step();
        settle();
        QVERIFY(command.ended && command.result.cancelled);
        // Its byebye, from another address, changes nothing; from its own, it is gone.
        a.kind = AnnouncementKind::RendererByebye;
        a.source = QStringLiteral("10.0.0.99");
        s.io->heard(a);
        settle();
        QVERIFY(s.session->boxes().at(0).present);
        a.source = s.io->boxes.at(1).box.address;
        s.io->heard(a);
        settle();
        QVERIFY(!s.session->boxes().at(0).present);
    }

    // On the wire: one search, three sends of the same datagram, one row in
    // the model; then an action reads the box's state in the refresh's order.
    void searchThenRead()
    {
        SimFixture sim(QJsonArray { box() });
        QVERIFY(sim.ok());
        DeviceSession session;
        QSignalSpy busy(&session, &DeviceSession::busyChanged);
        QSignalSpy searched(&session, &DeviceSession::searched);
        Ending search;
        search.watch(session.search());
        QVERIFY(session.busy());
        QTRY_VERIFY_WITH_TIMEOUT(search.ended, 8000);
        QCOMPARE(search.result.failure, QString());
        QCOMPARE(searched.size(), 1);
        QCOMPARE(session.boxes().size(), 1);
        QCOMPARE(session.boxes().at(0).name, QStringLiteral("Box"));
        QCOMPARE(session.boxes().at(0).identity,
            QStringLiteral("uuid:0a7e5000-0000-4000-8000-") + session.boxes().at(0).identity.right(12));
        QVERIFY(!session.busy());
        QCOMPARE(busy.size(), 2);
        QCOMPARE(sim.log("ssdp").size(), 3);

        const qsizetype before = sim.httpCount();
        Ending read;
        int orvexRow = -1;
        read.watch(session.start(session.boxes().at(0), [&orvexRow](const JobContext &job) {
            const BoxState state = commands::readState(job.channel(), job.box.address);
            job.post([&orvexRow, row = state.orvexRow] { orvexRow = row; });
        }));
        QTRY_VERIFY_WITH_TIMEOUT(read.ended, 8000);
        QCOMPARE(read.result.failure, QString());
        QCOMPARE(orvexRow, 2);
        QCOMPARE(sim.requestLines(before),
            (QList<QByteArray> { "GET /orvex/desc.txt HTTP/1.1", "GET /orvex/url.txt HTTP/1.1",
                "GET /orvex/dvol HTTP/1.1", "GET /orvex/vol HTTP/1.1", "GET /orvex/orvex_index HTTP/1.1",
                "GET /orvex/dlna_index HTTP/1.1" }));
    }

    // Each phase of the work ends within a moment of its cancel, and of the
    // session's end: the search in its silence (its timer included), a
    // description that never comes, a read of a box that never answers.
    void everyWaitEndsAtOnce_data()
    {
        QTest::addColumn<QJsonArray>("boxes");
        QTest::addColumn<bool>("search"); // else a read of the box's state
        QTest::addColumn<bool>("destroy"); // else cancel
        const QJsonArray silent { box({ { "ssdp", QJsonObject { { "silent", true } } } }) };
        const QJsonArray noDescription { box({ { "description", QJsonObject { { "noReply", true } } } }) };
        const QJsonArray dead { box(never("/orvex/desc.txt")) };
        for (const bool destroy : { false, true }) {
            const char *how = destroy ? "destroyed" : "cancelled";
            QTest::addRow("search in its silence, %s", how) << silent << true << destroy;
            QTest::addRow("description read, %s", how) << noDescription << true << destroy;
            QTest::addRow("read of a box that never answers, %s", how) << dead << false << destroy;
        }
    }
    void everyWaitEndsAtOnce()
    {
        QFETCH(QJsonArray, boxes);
        QFETCH(bool, search);
        QFETCH(bool, destroy);
        SimFixture sim(boxes);
        QVERIFY(sim.ok());
        auto session = std::make_unique<DeviceSession>();
        Ending action;
        if (search)
            action.watch(session->search());
        else
            action.watch(session->start(
                boxAt(0), [](const JobContext &job) { commands::readState(job.channel(), job.box.address); }));
        QTest::qWait(300); // well inside the wait
        QVERIFY(!action.ended);
        QElapsedTimer clock;
        clock.start();
        if (destroy) {
            session.reset();
            QVERIFY2(clock.elapsed() < 200, qPrintable(QString::number(clock.elapsed())));
            return;
        }
        action.clock = &clock;
        session->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(action.ended, 1000);
        QVERIFY2(action.at < 100, qPrintable(QString::number(action.at)));
        QVERIFY(action.result.cancelled);
        QCOMPARE(action.result.failure, QStringLiteral("Cancelled"));
    }

    // On the wire: Escape ends the action the user asked for, never the read
    // of an announced box that nobody asked for, even while it runs.
    void cancelReachesOnlyTheAskedAction()
    {
        QJsonObject later = box({ { "description", QJsonObject { { "delayMs", 2000 } } } }, 1, "Later");
        later.insert("ssdp", QJsonObject { { "silent", true }, { "announceAfterMs", 300 } });
        SimFixture sim(QJsonArray { box(never("/orvex/desc.txt")), later });
        QVERIFY(sim.ok());
        DeviceSession session;
        session.listenForAnnouncements();
        QSignalSpy found(&session, &DeviceSession::boxFound);
        QTest::qWait(600); // the announced box's description read is under way
        Ending read, stop;
        read.watch(session.start(
            boxAt(0), [](const JobContext &job) { commands::readState(job.channel(), job.box.address); }));
        stop.watch(session.start(
            boxAt(0), [](const JobContext &job) { commands::stopOrvex(job.channel(), job.box); })); // waits
        QTest::qWait(300);
        QVERIFY(!read.ended);
        QElapsedTimer clock;
        clock.start();
        read.clock = &clock;
        session.cancel(); // the newest: the stop that waits
        QVERIFY(stop.ended);
        QVERIFY(stop.result.cancelled);
        QVERIFY(!read.ended);
        session.cancel(); // then the read under way
        QTRY_VERIFY_WITH_TIMEOUT(read.ended, 1000);
        QVERIFY(read.result.cancelled);
        QVERIFY2(read.at < 100, qPrintable(QString::number(read.at)));
        // The announced box is read all the same and listed.
        QTRY_COMPARE_WITH_TIMEOUT(found.size(), 1, 4000);
        QCOMPARE(session.boxes().size(), 1);
        QCOMPARE(session.boxes().at(0).name, QStringLiteral("Later"));
        QVERIFY(!session.busy());
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "test_session.moc"
