// The selected box as a desktop media player: the window on a private session
// bus, driven by the desktop's own clients (playerctl, gdbus, dbus-monitor)
// against the simulator.
#include "app/volume_slider.h"
#include "window_driver.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>

class TestMpris : public QObject, public WindowDriver
{
    Q_OBJECT

    // Runs a client while the window keeps answering the bus; its output.
    QString client(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
    {
        // Polls instead of calling waitForFinished: the window lives in this same process and must
        // keep answering the client's bus calls, which a blocking wait would stall. After 10 s the
        // loop gives up, and the client may still be running.
        QProcess process;
        process.start(program, arguments);
        QElapsedTimer clock;
        clock.start();
        while (process.state() != QProcess::NotRunning && clock.elapsed() < 10000)
            QTest::qWait(10);
        if (exitCode)
            *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        // Standard error is appended after standard output, so a gdbus error name such as
        // NotSupported is found with contains().
        return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
    }
    QString playerctl(const QStringList &arguments, int *exitCode = nullptr)
    {
        // "-p orvexmanager" limits playerctl to the player whose bus name ends in orvexmanager,
        // the name initTestCase checks.
        return client(QStringLiteral("playerctl"),
            QStringList { QStringLiteral("-p"), QStringLiteral("orvexmanager") } + arguments, exitCode);
    }

    // One simulator serves every case, so each case sees the box state the cases before it left.
    std::unique_ptr<SimFixture> m_sim;

private slots:
    void initTestCase()
    {
        // The window needs a session bus to register on; without one, every case would fail far
        // less clearly.
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        collectErrors();
        m_sim = std::make_unique<SimFixture>(devices(
            { SimFixture::device("Living Room", 0, 20, state(35, 60, 3)), SimFixture::device("Kitchen", 1, 200) }));
        QVERIFY(m_sim->ok());
        startWindow();
        QVERIFY(waitReady());
        // The first window takes the plain name; secondWindowAndQuit shows that a later one gets a
        // suffix instead.
        QCOMPARE(m_window->mediaPlayer().serviceName(), QStringLiteral("org.mpris.MediaPlayer2.orvexmanager"));
    }
    // The window goes here, before m_sim, which is destroyed only with the test object.
    void cleanupTestCase() { m_window.reset(); }
    // Each case compares m_errors with an empty list, so the list is emptied first to hold only
    // that case's errors.
    void init() { m_errors.clear(); }

    void interfaces()
    {
        const QString text = client(QStringLiteral("gdbus"),
            { "introspect", "--session", "--dest", "org.mpris.MediaPlayer2.orvexmanager", "--object-path",
                "/org/mpris/MediaPlayer2" });
        // These are substrings of gdbus's introspection text, matched anywhere in any order; the
        // two spaces in "in  x" follow that tool's formatting.
        const QStringList expected { "interface org.mpris.MediaPlayer2 {", "Raise();", "Quit();", "readonly b CanQuit",
            "readonly b CanRaise", "readonly b HasTrackList", "readonly s Identity", "readonly s DesktopEntry",
            "readonly as SupportedUriSchemes", "readonly as SupportedMimeTypes",
            "interface org.mpris.MediaPlayer2.Player {", "Next();", "Previous();", "Pause();", "PlayPause();",
            "Stop();", "Play();", "Seek(in  x Offset);", "SetPosition(in  o TrackId,", "OpenUri(in  s Uri);",
            "Seeked(x Position);", "readonly s PlaybackStatus", "readwrite d Rate", "readonly a{sv} Metadata",
            "readwrite d Volume", "readonly x Position", "readonly d MinimumRate", "readonly d MaximumRate",
            "readonly b CanGoNext", "readonly b CanGoPrevious", "readonly b CanPlay", "readonly b CanPause",
            "readonly b CanSeek", "readonly b CanControl" };
        for (const QString &line : expected)
            QVERIFY2(text.contains(line), qPrintable(line + "\n" + text));
        // Reads one property of the root interface; gdbus prints the reply as text, for example
        // (<'Orvex Manager'>,).
        const auto property = [this](const char *name) {
            return client(QStringLiteral("gdbus"),
                { "call", "--session", "--dest", "org.mpris.MediaPlayer2.orvexmanager", "--object-path",
                    "/org/mpris/MediaPlayer2", "--method", "org.freedesktop.DBus.Properties.Get",
                    "org.mpris.MediaPlayer2", name });
        };
        QCOMPARE(property("Identity"), QStringLiteral("(<'Orvex Manager'>,)"));
        QCOMPARE(property("DesktopEntry"), QStringLiteral("(<'com.orvex.Manager'>,)"));
        // "@as []" is gdbus's text for an empty typed string array: no URI scheme is offered.
        QCOMPARE(property("SupportedUriSchemes"), QStringLiteral("(<@as []>,)"));
        int code = 0;
        const QString refused = client(QStringLiteral("gdbus"),
            { "call", "--session", "--dest", "org.mpris.MediaPlayer2.orvexmanager", "--object-path",
                "/org/mpris/MediaPlayer2", "--method", "org.mpris.MediaPlayer2.Player.OpenUri", "http://x/" },
            &code);
        // OpenUri must fail both ways: a nonzero exit and the NotSupported error name.
        QVERIFY(code != 0);
        QVERIFY2(refused.contains("NotSupported"), qPrintable(refused));
    }

    // The volume goes out as the slider's own request, and the slider follows.
    void volume()
    {
        // Marks the request log so that requestLines returns only the requests sent after this
        // point.
        const qsizetype before = m_sim->httpCount();
        // MPRIS volume runs from 0 to 1 and the slider from 0 to 100: 0.3 becomes 30 and is sent
        // as val=30.
        playerctl({ "volume", "0.3" });
        QTRY_COMPARE(get<VolumeSlider>("airvol")->realValue(), 30.0);
        settle();
        QCOMPARE(m_sim->requestLines(before),
            QList<QByteArray> { "POST /orvex/el/php_command_startstop.php?volev&val=30 HTTP/1.0" });
        // playerctl prints the volume with six decimals, so 0.3 reads back as 0.300000.
        QCOMPARE(playerctl({ "volume" }), QStringLiteral("0.300000"));
        // Values outside are clamped.
        playerctl({ "volume", "1.7" });
        QTRY_COMPARE(get<VolumeSlider>("airvol")->realValue(), 100.0);
        settle();
        // The log since before also holds the first request, so only the last line is compared.
        QCOMPARE(m_sim->requestLines(before).last(),
            QByteArray("POST /orvex/el/php_command_startstop.php?volev&val=100 HTTP/1.0"));
        QCOMPARE(m_errors, QStringList());
    }

    // Next and Previous choose stations as the list does, and the list follows.
    void stations()
    {
        // The titles are taken before the change, so the metadata below is checked against the
        // list as it stood.
        const QStringList rowsNow = rows("webradio");
        const int start = m_window->lastRadioIndex();
        QCOMPARE(get<StationCombo>("webradio")->row(), start);
        const qsizetype before = m_sim->httpCount();
        playerctl({ "next" });
        QTRY_COMPARE(m_window->lastRadioIndex(), start + 1);
        settle();
        // The station list sits one index below the combo row and lastRadioIndex: row start + 1 is
        // stations().at(start), whose address the request and xesam:url carry.
        const QString url = m_window->stations().at(start).IP;
        // The address goes out before the index, and the order is compared.
        QCOMPARE(m_sim->requestLines(before),
            (QList<QByteArray> {
                "POST /orvex/el/php_command_startstop.php?wraddr&wraddre=" + url.toLatin1() + " HTTP/1.0",
                "POST /orvex/el/php_command_startstop.php?orvexindex&index=" + QByteArray::number(start + 1)
                    + " HTTP/1.0" }));
        QCOMPARE(get<StationCombo>("webradio")->row(), start + 1);
        QCOMPARE(playerctl({ "metadata", "title" }), rowsNow.at(start + 1));
        QCOMPARE(playerctl({ "metadata", "artist" }), QStringLiteral("Living Room"));
        QCOMPARE(playerctl({ "metadata", "xesam:url" }), url);
        playerctl({ "previous" });
        QTRY_COMPARE(m_window->lastRadioIndex(), start);
        QCOMPARE(get<StationCombo>("webradio")->row(), start);
        QCOMPARE(m_errors, QStringList());
    }

    void playAndStop()
    {
        // Depends on no earlier case having started playback.
        QCOMPARE(playerctl({ "status" }), QStringLiteral("Stopped"));
        qsizetype before = m_sim->httpCount();
        playerctl({ "play" });
        QTRY_COMPARE(playerctl({ "status" }), QStringLiteral("Playing"));
        QCOMPARE(m_sim->requestLines(before),
            (QList<QByteArray> { "POST /orvex/dlnastop.php?sto&ip=10.77.0.20&port=49152 HTTP/1.0",
                "POST /orvex/el/php_command_startstop.php?startair HTTP/1.0" }));
        before = m_sim->httpCount();
        playerctl({ "stop" });
        // QTRY polls because the status changes only once the box's reply has been handled.
        QTRY_COMPARE(playerctl({ "status" }), QStringLiteral("Stopped"));
        QCOMPARE(m_sim->requestLines(before),
            QList<QByteArray> { "POST /orvex/el/php_command_startstop.php?stopair HTTP/1.0" });
        QCOMPARE(m_errors, QStringList());
    }

    // A key on the slider: one PropertiesChanged, with the new volume alone.
    void sliderMoveAnnounced()
    {
        QProcess monitor;
        monitor.start(QStringLiteral("dbus-monitor"),
            { "--session", "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged'" });
        QVERIFY(monitor.waitForStarted());
        // Gives dbus-monitor time to install its match rule before the key is pressed.
        QTest::qWait(500);
        auto *airvol = get<VolumeSlider>("airvol");
        const double volume = airvol->realValue();
        airvol->setFocus();
        // One Left step lowers the slider by 1: from the 100 the volume case left, to 99,
        // announced as 0.99.
        QTest::keyClick(airvol, Qt::Key_Left);
        settle();
        // Lets the signal reach the monitor before it is stopped.
        QTest::qWait(500);
        monitor.terminate();
        monitor.waitForFinished();
        const QString text = QString::fromUtf8(monitor.readAllStandardOutput());
        QCOMPARE(text.count("member=PropertiesChanged"), 1);
        QVERIFY2(text.contains("string \"Volume\""), qPrintable(text));
        QVERIFY2(text.contains("double " + QString::number((volume - 1) / 100)), qPrintable(text));
        // A single dict entry means Volume was the only property announced.
        QCOMPARE(text.count("dict entry("), 1);
    }

    // Without a loaded box a call is refused with an error.
    void refusedWithoutBox()
    {
        // Another box chosen: until its pages are loaded no box is.
        m_window->controller().choose(m_window->boxes().at(1).identity);
        // Checked at once, before any event runs, so the window really is without a loaded box
        // when the call below arrives.
        QVERIFY(!m_window->controller().pagesLoaded());
        int code = 0;
        const QString text = client(QStringLiteral("gdbus"),
            { "call", "--session", "--dest", "org.mpris.MediaPlayer2.orvexmanager", "--object-path",
                "/org/mpris/MediaPlayer2", "--method", "org.mpris.MediaPlayer2.Player.Play" },
            &code);
        QVERIFY(code != 0);
        // The refusal carries the application's own error name, not a generic D-Bus failure.
        QVERIFY2(text.contains("com.orvex.Manager.Error.NoBox"), qPrintable(text));
        // Refusing calls does not unregister the player.
        QVERIFY(playerctl({ "--list-all" }).split(u'\n').contains(QStringLiteral("orvexmanager")));
    }

    // A second window at once takes a name of its own; Quit ends the program.
    void secondWindowAndQuit()
    {
        QProcess second;
        second.setProcessChannelMode(QProcess::MergedChannels);
        // The built program runs as a separate process on this test's session bus, while this
        // process's window still holds the plain name.
        second.start(QStringLiteral(ORVEX_MANAGER_PATH), {});
        QVERIFY(second.waitForStarted());
        // The second instance's name ends in its process id.
        const QString name = QStringLiteral("org.mpris.MediaPlayer2.orvexmanager.instance%1").arg(second.processId());
        // Startup of a separate process may take up to 15 s.
        QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(name), 15000);
        client(QStringLiteral("gdbus"),
            { "call", "--session", "--dest", name, "--object-path", "/org/mpris/MediaPlayer2", "--method",
                "org.mpris.MediaPlayer2.Quit" });
        // The event loop of the call above may already have seen it end.
        QTRY_VERIFY2_WITH_TIMEOUT(second.state() == QProcess::NotRunning, second.readAll().constData(), 10000);
        // Quit must end the program normally with status 0, not kill it.
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
    }
};

// The generated main creates the application and runs the private slots in declaration order,
// which the shared window and simulator rely on.
QTEST_MAIN(TestMpris)
#include "test_mpris.moc"
