// The controller of the boxes without a window, against a scripted network:
// the guards, the chosen box by identity, the first Orvex box after a search
// (other renderers passed over quietly, and marked), each box's own station
// rows, a box that moves, one error box at a time, the media player's calls.
#include "scripted_io.h"
#include "session/box_controller.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Rig
{
    explicit Rig(QList<FakeBox> boxes)
    {
        auto owned = std::make_unique<ScriptedIo>();
        io = owned.get();
        io->boxes = std::move(boxes);
        session = std::make_unique<DeviceSession>(std::move(owned), std::make_unique<EventLoopRunner>());
        controller = std::make_unique<BoxController>(*session, dir.path());
        QObject::connect(controller.get(), &BoxController::errorShown, controller.get(), [this](const QString &text) {
            errors << text;
            controller->errorClosed();
        });
        QObject::connect(controller.get(), &BoxController::notice, controller.get(),
            [this](const QString &text, int) { notices << text; });
        QObject::connect(controller.get(), &BoxController::stickyNotice, controller.get(),
            [this](const QString &text) { notices << text; });
        QObject::connect(controller.get(), &BoxController::pageWanted, controller.get(),
            [this](BoxController::Page p) { page = p; });
        QObject::connect(controller.get(), &BoxController::statusLineChanged, controller.get(),
            [this](const QString &text) { status = text; });
        QObject::connect(controller.get(), &BoxController::stationRowShown, controller.get(),
            [this](BoxController::StationBox which, int row) {
                // The station box's own rule: its change runs the prompt-row rule.
                rows[int(which)] = controller->rowChanged(which, row);
            });
    }

    // The event loop runs until nothing is left to do; the refresh timer's
    // second is not waited for.
    void drive()
    {
        for (int i = 0; i < 100; ++i) {
            settle();
            if (controller->refreshTimer().isEnabled())
                controller->refresh();
            else if (!session->busy() || controller->errorOpen())
                return;
        }
        QFAIL("the controller never came to rest");
    }
    void start()
    {
        controller->startUp();
        drive();
    }
    QStringList requestsTo(const QString &address) const
    {
        QStringList to;
        for (const QString &r : io->requests) {
            if (r.contains("//" + address + '/'))
                to << r.section(' ', 0, 0) + " /" + r.section('/', 3);
        }
        return to;
    }

    QTemporaryDir dir;
    ScriptedIo *io;
    std::unique_ptr<DeviceSession> session;
    std::unique_ptr<BoxController> controller;
    QStringList errors;
    QStringList notices;
    QString status;
    BoxController::Page page = BoxController::Page::Set;
    int rows[2] = { -1, -1 };
};

FakeBox refusing(FakeBox fake)
{
    fake.failure = QStringLiteral("Socket Error # 111\r\nConnection refused");
    return fake;
}

} // namespace

class TestController : public QObject
{
    Q_OBJECT

private slots:
    // Without rows the spec's guard; with rows but none loaded, the controls
    // say that no box is chosen and show where to choose one.
    void guards()
    {
        Rig empty({});
        empty.start();
        QCOMPARE(empty.notices.last(), BoxController::NoDevicesNotice());
        empty.controller->run(Command::StartOrvex);
        QCOMPARE(empty.notices.last(), BoxController::NoDevicesNotice());
        QCOMPARE(empty.page, BoxController::Page::Adv);
        QVERIFY(empty.io->requests.isEmpty());

        FakeBox broken = fakeBox("Broken", 0);
        broken.failure = QStringLiteral("HTTP/1.1 500 Internal Server Error");
        Rig rig({ broken });
        rig.start();
        QCOMPARE(rig.errors.size(), 1);
        QVERIFY(!rig.controller->pagesLoaded());
        const qsizetype sent = rig.io->requests.size();
        for (const Command command : { Command::StartOrvex, Command::Restart, Command::StopDlna }) {
            rig.page = BoxController::Page::Orvex;
            rig.controller->run(command);
            QCOMPARE(rig.notices.last(), BoxController::NoBoxChosenNotice());
            QCOMPARE(rig.page, BoxController::Page::Set);
        }
        QVERIFY(!rig.controller->openWebPage());
        QCOMPARE(rig.io->requests.size(), sent);
    }

    // The chosen box is an identity: the commands go to its row's address
    // whatever the row's number, and follow it when it moves.
    void chosenByIdentity()
    {
        Rig rig({ fakeBox("Living Room", 0), fakeBox("Kitchen", 1) });
        rig.start();
        QCOMPARE(rig.status, QStringLiteral("Device: Living Room IP: 10.0.0.20"));
        QVERIFY(rig.controller->pagesLoaded());
        rig.controller->choose("uuid:Kitchen");
        QVERIFY(!rig.controller->pagesLoaded());
        rig.drive();
        QCOMPARE(rig.status, QStringLiteral("Device: Kitchen IP: 10.0.0.21"));
        rig.controller->run(Command::Restart);
        rig.drive();
        QCOMPARE(rig.requestsTo("10.0.0.21").last(), QStringLiteral("POST /orvex/el/php_command_rebshutd.php?reb"));

        // Kitchen gets a new address and announces itself there.
        FakeBox moved = fakeBox("Kitchen", 7, "uuid:Kitchen");
        rig.io->boxes << moved;
        rig.session->boxes().byebye("10.0.0.21", {}, "uuid:Kitchen");
        Announcement alive;
        alive.kind = AnnouncementKind::RendererAlive;
        alive.source = moved.box.address;
        alive.location = moved.box.location;
        rig.session->listenForAnnouncements();
        rig.io->heard(alive);
        rig.drive();
        QCOMPARE(rig.session->boxes().size(), 2);
        QCOMPARE(rig.session->boxes().at(1).address, QStringLiteral("10.0.0.27"));
        QCOMPARE(rig.status, QStringLiteral("Device: Kitchen IP: 10.0.0.27"));
        QCOMPARE(rig.notices.last(), QStringLiteral("Kitchen is now at 10.0.0.27"));
        QVERIFY(rig.controller->pagesLoaded());
        rig.controller->run(Command::Restart);
        rig.drive();
        QCOMPARE(rig.requestsTo("10.0.0.27"), QStringList { "POST /orvex/el/php_command_rebshutd.php?reb" });
    }

    // Another renderer ahead of the boxes: passed over quietly at start-up
    // and marked; chosen by the user, it says plainly what it is, and the
    // highlight goes back to the box the status line names.
    void otherRenderersAreNeverInTheWay()
    {
        Rig rig({ refusing(fakeBox("Television", 0)), fakeBox("Kitchen", 1) });
        QSignalSpy highlight(rig.controller.get(), &BoxController::selectionShown);
        rig.start();
        QCOMPARE(rig.errors, QStringList());
        QCOMPARE(rig.status, QStringLiteral("Device: Kitchen IP: 10.0.0.21"));
        QCOMPARE(rig.session->boxes().at(0).kind, Box::Kind::Other);
        QCOMPARE(rig.session->boxes().at(1).kind, Box::Kind::Orvex);
        rig.controller->choose("uuid:Television");
        rig.drive();
        QCOMPARE(rig.errors,
            QStringList { "This is not an Orvex box: it has no Orvex web application.\nBox: Television (10.0.0.20)" });
        QCOMPARE(highlight.last().first().toString(), QStringLiteral("uuid:Kitchen"));
        QCOMPARE(rig.controller->selected(), QStringLiteral("uuid:Kitchen"));

        // No Orvex box at all: one message, the pages on SET, no error box.
        Rig none({ refusing(fakeBox("Television", 0)), refusing(fakeBox("Speaker", 1)) });
        none.start();
        QCOMPARE(none.errors, QStringList());
        QCOMPARE(none.notices.last(), QStringLiteral("None of the boxes found is an Orvex box."));
        QCOMPARE(none.page, BoxController::Page::Set);
        QVERIFY(none.controller->pagesEnabled());
        // Each was tried once.
        QCOMPARE(none.requestsTo("10.0.0.20"), QStringList { "GET /orvex/desc.txt" });
        QCOMPARE(none.requestsTo("10.0.0.21"), QStringList { "GET /orvex/desc.txt" });
    }

    // Each box starts from its own station rows: a row of 0 read from a box
    // leaves the prompt row, whatever the box before had; for the same box
    // the prompt row gives way to its last row.
    void eachBoxItsOwnStations()
    {
        FakeBox kitchen = fakeBox("Kitchen", 0);
        kitchen.dlnaIndex = 3;
        kitchen.orvexIndex = 2;
        Rig rig({ kitchen, fakeBox("Kids Room", 1) });
        rig.start();
        QCOMPARE(rig.rows[1], 3);
        QCOMPARE(rig.controller->lastDlnaIndex(), 3);
        rig.controller->choose("uuid:Kids Room");
        rig.drive();
        QCOMPARE(rig.rows[0], 0);
        QCOMPARE(rig.rows[1], 0);
        QCOMPARE(rig.controller->lastRadioIndex(), 0);
        QCOMPARE(rig.controller->lastDlnaIndex(), 0);
        const qsizetype sent = rig.io->requests.size();
        rig.controller->run(Command::StartDlna);
        rig.drive();
        QCOMPARE(rig.io->requests.size(), sent); // nothing is started on the prompt row
        QCOMPARE(rig.errors, QStringList { "List index out of bounds (-1)\nChoose a station in the list first." });
    }

    // One error box at a time; while it is open no action starts, and
    // the actions asked meanwhile run once it has closed.
    void oneErrorAtATime()
    {
        FakeBox box = fakeBox("Box", 0);
        Rig rig({ box });
        rig.start();
        QObject::disconnect(rig.controller.get(), &BoxController::errorShown, nullptr, nullptr);
        QStringList shown;
        QObject::connect(rig.controller.get(), &BoxController::errorShown, rig.controller.get(),
            [&shown](const QString &text) { shown << text; });
        rig.io->find("10.0.0.20")->failure = QStringLiteral("HTTP/1.1 500 Internal Server Error");
        rig.controller->run(Command::StopOrvex);
        rig.drive();
        QCOMPARE(shown.size(), 1);
        QVERIFY(rig.controller->errorOpen());
        rig.io->find("10.0.0.20")->failure.clear();
        const qsizetype sent = rig.io->requests.size();
        rig.controller->mediaPlay();
        rig.controller->stationChosen(BoxController::StationBox::Dlna, 0); // fails at once, without a request
        rig.drive();
        QCOMPARE(shown.size(), 1); // the second failure waits behind the first
        QCOMPARE(rig.io->requests.size(), sent); // and the media call too
        rig.controller->errorClosed();
        rig.drive();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.last(), QStringLiteral("List index out of bounds (-1)\nChoose a station in the list first."));
        QCOMPARE(rig.io->requests.size(), sent);
        rig.controller->errorClosed();
        rig.drive();
        QCOMPARE(rig.io->requests.size(), sent + 2); // the media call's two requests
        QVERIFY(!rig.controller->errorOpen());
    }

    // Each error box keeps the failure's text and its box line, and gains one
    // line that says what to do.
    void errorsSayWhatToDo_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("advice");
        QTest::newRow("no answer in time") << "Socket Error # 110\nConnection timed out"
                                           << "No answer in time: is the box switched on and on this network? "
                                              "A box that is very slow may need another try.";
        QTest::newRow("refused") << "Socket Error # 111\nConnection refused"
                                 << "The box's web application is not running: wait a minute and try again.";
        QTest::newRow("no route") << "Socket Error # 113\nNo route to host"
                                  << "Nothing answers at that address: the box is off, or it has a new address. "
                                     "Search for devices.";
        QTest::newRow("closed mid-reply") << "Connection Closed Gracefully"
                                          << "The box closed the connection before its reply was complete: try again.";
        QTest::newRow("server error") << "HTTP/1.1 500 Internal Server Error"
                                      << "The box's web application failed: try again; if it stays, restart the box.";
        QTest::newRow("nothing to add") << "Unknown failure" << QString();
    }
    void errorsSayWhatToDo()
    {
        QFETCH(QString, failure);
        QFETCH(QString, advice);
        Rig rig({ fakeBox("Box", 0) });
        rig.start();
        rig.io->find("10.0.0.20")->failure = failure;
        rig.controller->run(Command::StopOrvex);
        rig.drive();
        QCOMPARE(rig.errors.size(), 1);
        QString expected = failure + ".\nBox: Box (10.0.0.20)";
        if (!advice.isEmpty())
            expected += '\n' + advice;
        QCOMPARE(rig.errors.first(), expected);
    }

    // The media player: refused without a loaded box, merged volumes, and a
    // call settled at its turn dropped when another box has been chosen.
    void mediaCalls()
    {
        Rig rig({ fakeBox("Box", 0), fakeBox("Other", 1) });
        rig.start();
        QVERIFY(rig.controller->mediaState().canControl);
        const qsizetype before = rig.io->requests.size();
        for (int i = 1; i <= 10; ++i)
            rig.controller->mediaSetVolume(i / 20.0);
        rig.controller->mediaSetVolume(qQNaN());
        rig.drive();
        QCOMPARE(rig.io->requests.mid(before),
            QStringList { "POST http://10.0.0.20/orvex/el/php_command_startstop.php?volev&val=50" });
        rig.controller->choose("uuid:Other");
        QVERIFY(!rig.controller->mediaState().canControl);
        const qsizetype sent = rig.io->requests.size();
        rig.controller->mediaPlay();
        QCOMPARE(rig.io->requests.size(), sent);
    }
};

QTEST_GUILESS_MAIN(TestController)
#include "test_controller.moc"
