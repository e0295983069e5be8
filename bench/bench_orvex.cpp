// Benchmarks that print figures (no pass or fail). Run inside the private
// network: scripts/orvex-net --devices 60 -- build/bench/bench_orvex
//
//   search     search against 1, 10 and 50 simulated devices: time from the send
//              to the end minus the 1000 ms of silence, per device
//   launch     program start to ready (pages enabled after the first refresh)
//   command    a click to the banner showing the device's reply
//   refresh    a refresh of a device with 10,000 stations, beyond the timer
//   web        time from the WEB click to the page loaded, and peak RSS
//   ctl        orvexctl: the wall time of "volume ADDRESS 30" and of "list" with 50 boxes
//   discovery  boxes found on a weak network: one box at its random timing, 30
//              boxes with datagrams lost each way, a slow decoy beside a good
//              box; beside an earlier build's orvexctl when ORVEX_OLD_BUILD
//              names its build directory
//   hostile    broken and hostile boxes: the longest time the window did not
//              answer, how long the actions took and the peak RSS for each,
//              and the worst-order station sort;
//              hostile pages of a box in the WEB page: the longest time the
//              window did not answer, peak RSS, and what reached standard error
#include "../tests/busy_watch.h"
#include "../tests/hostile_pages.h"
#include "../tests/sim_fixture.h"
#include "../tests/worst_order.h"
#include "app/error_box.h"
#include "app/main_f.h"
#include "app/style.h"
#include "discovery/device_search.h"
#include "median.h"
#include "net/http_client.h"
#include "platform/netinfo.h"
#include "session/device_session.h"
#include "webview/engine_gate.h"
#include "webview/web_engine.h"
#include "webview/web_view.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QTimer>
#include <QUdpSocket>

#include <boost/asio/io_context.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <numeric>

namespace {

// Returns the text after VmHWM:, the resident high-water mark, such as "123456 kB"; empty when the
// line is not found.
QString peakRss()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return QString::fromLatin1(line.mid(6).trimmed());
    }
    return {};
}

// Proportional set size in kB of a process and every process below it (the
// browser engine's renderer and helpers), from /proc.
qint64 pssOfTree(qint64 pid)
{
    qint64 total = 0;
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (rollup.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : rollup.readAll().split('\n')) {
            if (line.startsWith("Pss:"))
                total += line.mid(4).trimmed().split(' ').value(0).toLongLong();
        }
    }
    const QDir proc(QStringLiteral("/proc"));
    // Scans every numeric /proc entry at each level of the recursion, adding the trees of those
    // whose parent is pid.
    for (const QString &entry : proc.entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 child = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The parent's pid is the second field after the command in parentheses.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.value(1).toLongLong() == pid)
            total += pssOfTree(child);
    }
    return total;
}

// Builds count simulated devices named Box 0 to Box count-1, each given its index and the same
// extra settings.
QJsonArray manyDevices(int count, const QJsonObject &more = {})
{
    QJsonArray devices;
    for (int i = 0; i < count; ++i)
        devices.append(SimFixture::device(QStringLiteral("Box %1").arg(i), i, 0, more));
    return devices;
}

// Ready means the tab control is enabled and the search timer has stopped; events are processed in
// 1 ms slices, giving up after ms.
bool waitReady(Tmain &window, int ms)
{
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("TabControl1"));
    QElapsedTimer clock;
    clock.start();
    while (!(tabs->isEnabled() && !window.searchTimer().isEnabled())) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void benchSearch()
{
    // For each device count: five searches on one io_context, each from the first send until the
    // ended handler stops the context.
    for (int count : { 1, 10, 50 }) {
        SimFixture sim(manyDevices(count));
        if (!sim.ok()) {
            std::printf("search: the simulator did not start for %d devices\n", count);
            continue;
        }
        QList<double> perDevice;
        boost::asio::io_context io;
        SsdpEndpoint endpoint(io); // one endpoint for the whole run, as in the program
        const SearchLimits limits;
        for (int run = 0; run < 5; ++run) {
            int found = 0;
            QElapsedTimer clock;
            clock.start();
            qint64 endedNs = 0;
            DeviceSearch::Handlers handlers;
            handlers.found = [&found](const Box &, DeviceSearch::Phase) { ++found; };
            handlers.ended = [&](const SearchReport &, std::exception_ptr) {
                endedNs = clock.nsecsElapsed();
                io.stop();
            };
            handlers.over = [](bool) {};
            auto search = DeviceSearch::start(io, endpointTransport(io, endpoint), {}, handlers);
            // The previous run's io.stop() leaves the context stopped, so it must be restarted
            // before run() can do any work again.
            io.restart();
            io.run();
            search->stop();
            // Beyond the second of silence after the first send.
            const double ms = double(endedNs) / 1e6 - double(limits.silence.count());
            // A run that missed a device is printed and left out of the median.
            if (found == count)
                perDevice << ms / count;
            else
                std::printf("search: %d of %d devices found\n", found, count);
        }
        std::printf("search  %2d devices, %zu adapter(s): median %.3f ms per device beyond the second of silence (goal "
                    "<= 2 ms)\n",
            count, platform::searchAddresses().size(), median(perDevice));
    }
}

// Runs this executable again in child mode and reads the line it prints; with
// `errors`, what it wrote to standard error too.
QByteArray child(const QString &mode, const QString &dir, qint64 *elapsedMs = nullptr, QByteArray *errors = nullptr)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child sees this variable in main and goes to runChild with the mode instead of running
    // the benchmarks.
    env.insert(QStringLiteral("ORVEX_BENCH_CHILD"), mode);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir);
    // Unless the caller wants standard error, the child's goes straight to this process's.
    if (!errors)
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(QCoreApplication::applicationFilePath(), {});
    QByteArray out;
    // Reads until the child has ended and nothing is left to read, waking every 50 ms at most.
    while (process.state() != QProcess::NotRunning || process.bytesAvailable()) {
        process.waitForReadyRead(50);
        out += process.readAllStandardOutput();
        if (errors)
            *errors += process.readAllStandardError();
        // Records the time to the first complete line, and only when the caller passed -1, so
        // later lines leave it alone.
        if (out.contains('\n') && elapsedMs && *elapsedMs < 0)
            *elapsedMs = clock.elapsed();
        // After 60 s the child is killed and whatever it wrote so far is returned.
        if (clock.elapsed() > 60000) {
            process.kill();
            break;
        }
    }
    process.waitForFinished(5000);
    // The whole standard output comes back trimmed; callers expect one line.
    return out.trimmed();
}

// Window shown to ready, a prompt box alone, and with another renderer (no
// Orvex web application) answering first, which the window passes over.
void benchLaunch()
{
    QJsonObject renderer = SimFixture::device(QStringLiteral("Television"), 1, 0);
    // The television is a renderer without the Orvex web application, which the window has to pass
    // over.
    renderer.insert(QStringLiteral("orvexApp"), false);
    const QJsonArray withRenderer { renderer, SimFixture::device(QStringLiteral("Box 0"), 0, 100) };
    const struct
    {
        const char *what;
        QJsonArray devices;
    } cases[] = { { "a prompt box", manyDevices(1) }, { "a renderer first", withRenderer } };
    for (const auto &c : cases) {
        SimFixture sim(c.devices);
        // One directory serves all five runs of a case, so whatever a run leaves in its working
        // directory is there for the next.
        QTemporaryDir dir;
        QList<double> times;
        for (int run = 0; run < 5; ++run) {
            qint64 elapsed = -1;
            const QByteArray line = child(QStringLiteral("launch"), dir.path(), &elapsed);
            // Only runs that printed "ready" count; their time runs from the child's start, so it
            // includes process and Qt start-up.
            if (line == "ready")
                times << double(elapsed);
        }
        std::printf("launch  to ready, %s: median %.0f ms over %lld runs (floor 3000 ms, goal <= 3050 ms)\n", c.what,
            median(times), static_cast<long long>(times.size()));
    }
}

// A box behind a network that drops multicast: from Enter in the address
// field on ADV to the box loaded in the pages.
void benchTyped()
{
    const struct
    {
        const char *what;
        // Both cases turn multicast off; the second turns unicast off too, so the box answers no
        // search at all.
        QJsonObject ssdp;
    } cases[] = { { "answering the search sent to it", QJsonObject { { QStringLiteral("multicast"), false } } },
        { "answering no search at all",
            QJsonObject { { QStringLiteral("multicast"), false }, { QStringLiteral("unicast"), false } } } };
    for (const auto &c : cases) {
        QJsonObject device = SimFixture::device(QStringLiteral("Box 0"), 0, 0);
        device.insert(QStringLiteral("ssdp"), c.ssdp);
        SimFixture sim(QJsonArray { device });
        QList<double> times;
        for (int run = 0; run < 5; ++run) {
            QTemporaryDir dir; // no address remembered from the run before
            const QByteArray line = child(QStringLiteral("typed"), dir.path());
            bool ok = false;
            // The child prints the milliseconds alone; a run that failed prints nothing, does not
            // parse and is left out.
            const double ms = line.toDouble(&ok);
            if (ok)
                times << ms;
        }
        std::printf("address typed, Enter to the box loaded, a box %s: median %.0f ms over %lld runs\n", c.what,
            median(times), static_cast<long long>(times.size()));
    }
}

void benchCommandAndRefresh()
{
    QStringList descs, urls;
    for (int i = 0; i < 10000; ++i) {
        // 7919 shares no factor with 10000, so each number from 0 to 9999 appears once, scrambled:
        // i = 1 gives "Station 07919", i = 2 gives "Station 05838".
        descs << QStringLiteral("Station %1").arg((i * 7919) % 10000, 5, 10, QLatin1Char('0'));
        urls << QStringLiteral("http://stream.example/%1.mp3").arg(i);
    }
    QJsonObject state { { QStringLiteral("vol"), 20 }, { QStringLiteral("dvol"), 100 },
        { QStringLiteral("descs"), QJsonArray::fromStringList(descs) },
        { QStringLiteral("urls"), QJsonArray::fromStringList(urls) } };
    QJsonArray devices = manyDevices(1);
    // The big box sits beside Box 0 so that the child can switch between the two and time the
    // refresh of each.
    devices.append(SimFixture::device(QStringLiteral("Big"), 1, 200, { { QStringLiteral("state"), state } }));
    SimFixture sim(devices);
    QTemporaryDir dir;
    const QByteArray line = child(QStringLiteral("command-refresh"), dir.path());
    std::printf("%s\n", line.constData());
}

void benchWeb()
{
    SimFixture sim(manyDevices(1));
    QTemporaryDir dir;
    const QByteArray line = child(QStringLiteral("web"), dir.path());
    std::printf("%s\n", line.constData());
}

// The wall time of orvexctl runs, from the start of the process to its end.
double orvexctlMs(const QStringList &arguments, QByteArray *out = nullptr)
{
    // The time covers the whole process, its start-up included; a non-zero exit code gives -1
    // instead.
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(ORVEXCTL_PATH), arguments);
    process.waitForFinished(30000);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (out)
        *out = process.readAllStandardOutput();
    return process.exitCode() == 0 ? ms : -1;
}

void benchCtl()
{
    {
        SimFixture sim(manyDevices(1));
        QList<double> times;
        for (int run = 0; run < 20; ++run)
            times << orvexctlMs({ QStringLiteral("volume"), QStringLiteral("10.77.0.20"), QStringLiteral("30") });
        std::printf("ctl     volume ADDRESS 30: median %.1f ms, slowest %.1f ms over 20 runs (goal < 30 ms)\n",
            median(times), *std::max_element(times.begin(), times.end()));
    }
    SimFixture sim(manyDevices(50));
    QList<double> times;
    QByteArray out;
    // Only the last run's output is kept; its line count is the number of boxes listed.
    for (int run = 0; run < 5; ++run)
        times << orvexctlMs({ QStringLiteral("list") }, &out);
    std::printf("ctl     list with 50 boxes: median %.0f ms over 5 runs (%lld boxes listed; 1000 ms of it is the "
                "search's silence)\n",
        median(times), static_cast<long long>(out.count('\n')));
    std::fflush(stdout);
}

// The boxes that the window's search lists, late answers included: the
// session's search, then the late window (MX and half a second after the last
// send) and a description read. `named` is when the box of that name was
// listed, after the search began.
int windowFinds(const QString &name = QString(), qint64 *named = nullptr)
{
    DeviceSession session;
    QElapsedTimer clock;
    clock.start();
    if (named)
        *named = -1;
    // Keeps the first time the named box is found; later finds of the same name leave it.
    QObject::connect(&session, &DeviceSession::boxFound, [&](const QString &identity) {
        if (named && session.boxes().find(identity)->name == name && *named < 0)
            *named = clock.elapsed();
    });
    bool ended = false;
    QObject::connect(session.search(), &JobHandle::finished, [&ended](const JobResult &) { ended = true; });
    // Waits for both the search's end and 4.5 s, so answers that come after the search ended are
    // counted too.
    while (!ended || clock.elapsed() < 4500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return session.boxes().size();
}

// The boxes that `orvexctl list` of a build lists, and how long it took.
int ctlFinds(const QString &orvexctl, double *ms = nullptr, const QString &name = QString(), bool *named = nullptr)
{
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(orvexctl, { QStringLiteral("list") });
    process.waitForFinished(30000);
    if (ms)
        *ms = double(clock.elapsed());
    const QByteArray out = process.readAllStandardOutput();
    // The name counts as listed when it appears followed by a tab anywhere in the output.
    if (named)
        *named = out.contains(name.toUtf8() + '\t');
    return int(out.count('\n'));
}

double mean(const QList<double> &values)
{
    // An empty list gives -1, which is what the earlier-build column shows when ORVEX_OLD_BUILD is
    // not set.
    return values.isEmpty() ? -1 : std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

void benchDiscovery()
{
    const QString old = qEnvironmentVariable("ORVEX_OLD_BUILD");
    // Without ORVEX_OLD_BUILD the earlier build is not run and its figures print as -1 or "not
    // measured".
    const QString oldCtl = old.isEmpty() ? QString() : old + QStringLiteral("/ctl/orvexctl");
    {
        SimFixture sim(QJsonArray { SimFixture::device(QStringLiteral("Random"), 0, -1) });
        int window = 0, ctl = 0, before = 0;
        for (int run = 0; run < 20; ++run) {
            // A search counts when it lists exactly the one box, no more and no fewer.
            window += windowFinds() == 1;
            ctl += ctlFinds(QStringLiteral(ORVEXCTL_PATH)) == 1;
            if (!oldCtl.isEmpty())
                before += ctlFinds(oldCtl) == 1;
        }
        std::printf("discovery one box at its random timing (0-3 s): listed in %d of 20 searches by the window, %d of "
                    "20 by orvexctl list; the earlier build: %d of 20\n",
            window, ctl, oldCtl.isEmpty() ? -1 : before);
        std::fflush(stdout);
    }
    for (const int loss : { 10, 20 }) {
        QJsonArray boxes;
        for (int i = 0; i < 30; ++i)
            boxes.append(SimFixture::device(QStringLiteral("Lossy %1").arg(i), i, -1,
                { { QStringLiteral("ssdp"), QJsonObject { { QStringLiteral("dropPercent"), loss } } } }));
        SimFixture sim(boxes);
        QList<double> window, ctl, before;
        for (int run = 0; run < 10; ++run) {
            window << windowFinds();
            ctl << ctlFinds(QStringLiteral(ORVEXCTL_PATH));
            if (!oldCtl.isEmpty())
                before << ctlFinds(oldCtl);
        }
        std::printf("discovery 30 boxes, %d %% of the datagrams lost each way: mean found over 10 searches %.1f by "
                    "the window, %.1f by orvexctl list (lowest %.0f); the earlier build's orvexctl list: %.1f\n",
            loss, mean(window), mean(ctl), *std::min_element(ctl.begin(), ctl.end()), mean(before));
        std::fflush(stdout);
    }
    {
        QJsonArray boxes;
        // The decoy gives three extra LOCATIONs and a description delayed 2800 ms, beside the good
        // box Real.
        boxes.append(SimFixture::device(QStringLiteral("Decoy"), 0, 20,
            { { QStringLiteral("ssdp"), QJsonObject { { QStringLiteral("extraLocations"), 3 } } },
                { QStringLiteral("description"), QJsonObject { { QStringLiteral("delayMs"), 2800 } } } }));
        boxes.append(SimFixture::device(QStringLiteral("Real"), 1, 100));
        SimFixture sim(boxes);
        QList<double> listedAt;
        for (int run = 0; run < 3; ++run) {
            qint64 at = -1;
            windowFinds(QStringLiteral("Real"), &at);
            // A run in which Real was never listed adds -1 to the median.
            listedAt << double(at);
        }
        QString earlier = QStringLiteral("not measured");
        if (!oldCtl.isEmpty()) {
            double ms = 0;
            bool named = false;
            ctlFinds(oldCtl, &ms, QStringLiteral("Real"), &named);
            earlier = QStringLiteral("%1 after %2 s")
                          .arg(QLatin1String(named ? "listed" : "not listed"))
                          .arg(ms / 1000, 0, 'f', 1);
        }
        std::printf("discovery a decoy with four LOCATIONs of 2.8 s each beside a good box: the good box listed "
                    "%.0f ms after the search began (median of 3); the earlier build's orvexctl list: %s\n",
            median(listedAt), qPrintable(earlier));
        std::fflush(stdout);
    }
}

QString hex(const QByteArray &bytes)
{
    // The simulator's rawHex and repeatHex settings take their bytes as hex text.
    return QString::fromLatin1(bytes.toHex());
}

// Each case: the boxes, with one good box among them where a bad one could hide it.
QList<std::pair<QString, QJsonArray>> hostileCases()
{
    // The one good box is shared by every case built with `with`, placed after the bad one.
    const QJsonObject good = SimFixture::device(QStringLiteral("Good"), 1, 300);
    auto with = [&](const QJsonObject &bad) {
        return QJsonArray { SimFixture::device(QStringLiteral("Bad"), 0, 20, bad), good };
    };
    auto fault = [](const char *path, const QJsonObject &f) {
        return QJsonObject { { QStringLiteral("faults"), QJsonObject { { QLatin1String(path), f } } } };
    };
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Builds a bad box whose answer at path is the start bytes followed by the repeated block.
    auto endless = [&](const char *path, const QByteArray &start, const QByteArray &repeat) {
        return with(
            fault(path, { { QStringLiteral("rawHex"), hex(start) }, { QStringLiteral("repeatHex"), hex(repeat) } }));
    };
    auto withStations = [](const QStringList &descs, const QStringList &urls) {
        const QJsonObject state { { QStringLiteral("descs"), QJsonArray::fromStringList(descs) },
            { QStringLiteral("urls"), QJsonArray::fromStringList(urls) } };
        return QJsonArray { SimFixture::device(QStringLiteral("Big"), 0, 20, { { QStringLiteral("state"), state } }) };
    };
    QJsonObject slowFiles; // the refresh's eleven requests, each after 9.5 s of silence
    for (const char *path : { "/orvex/desc.txt", "/orvex/url.txt", "/orvex/dvol", "/orvex/vol", "/orvex/orvex_index",
             "/orvex/dlna_index", "/orvex/dlnavolume.php", "/orvex/el/php_command_startstop.php" })
        slowFiles.insert(QLatin1String(path), QJsonObject { { QStringLiteral("delayMs"), 9500 } });
    QStringList descs, urls;
    for (const QString &text : worstStationOrder(10000)) {
        descs << text;
        urls << QStringLiteral("http://stream.example/") + text;
    }
    QStringList many;
    for (int i = 0; i < 30000; ++i)
        many << QString::number(i);
    QStringList longNames, longUrls;
    for (int i = 0; i < 10000; ++i) {
        // Each name is its number followed by 1600 'n' characters, so "0" becomes 1601 characters
        // long.
        longNames << QString::number(i) + QString(1600, u'n');
        longUrls << QStringLiteral("u%1").arg(i);
    }
    QJsonArray flood { SimFixture::device(QStringLiteral("Flood"), 0, 20,
                           { { QStringLiteral("ssdp"), QJsonObject { { QStringLiteral("flood"), 10000 } } } }),
        good };
    QJsonArray responders;
    // 200 boxes given 0, 5, 10 up to 995 as their third argument.
    for (int i = 0; i < 200; ++i)
        responders.append(SimFixture::device(QStringLiteral("Box %1").arg(i), i, 5 * i));
    // The position in this list is the index passed to the child as hostile:N; the child does not
    // read it, since the parent's simulator already serves that case.
    return {
        { QStringLiteral("description dripping a byte a second"),
            with({ { QStringLiteral("description"), QJsonObject { { QStringLiteral("dripMs"), 1000 } } } }) },
        { QStringLiteral("desc.txt dripping during the refresh"),
            QJsonArray { SimFixture::device(
                QStringLiteral("Bad"), 0, 20, fault("/orvex/desc.txt", { { QStringLiteral("dripMs"), 300 } })) } },
        { QStringLiteral("every request answered after 9.5 s"),
            QJsonArray { SimFixture::device(QStringLiteral("Bad"), 0, 20,
                { { QStringLiteral("faults"), slowFiles }, { QStringLiteral("idleCloseMs"), 60000 } }) } },
        { QStringLiteral("endless chunk-size line"),
            endless("/orvex/desc.txt", chunked + "1;x=", QByteArray(4096, 'a')) },
        { QStringLiteral("endless chunked trailer"),
            endless("/orvex/desc.txt", chunked + "0\r\n", QByteArray("X-Trailer: yes\r\n").repeated(256)) },
        { QStringLiteral("endless 100 Continue"),
            endless("/orvex/desc.txt", QByteArray(), QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(100)) },
        { QStringLiteral("15 MB friendlyName"),
            with({ { QStringLiteral("description"), QJsonObject { { QStringLiteral("padNameBytes"), 15000000 } } } }) },
        { QStringLiteral("10,000 stations in the worst order"), withStations(descs, urls) },
        { QStringLiteral("30,000 stations"), withStations(many, many) },
        { QStringLiteral("10,000 stations of 1,600 characters"), withStations(longNames, longUrls) },
        { QStringLiteral("a reply line of 16 MB"),
            QJsonArray { SimFixture::device(QStringLiteral("Bad"), 0, 20,
                fault("/orvex/el/php_command_startstop.php", { { QStringLiteral("hugeBodyBytes"), 16000000 } })) } },
        { QStringLiteral("300,000-level nested description"),
            with({ { QStringLiteral("description"), QJsonObject { { QStringLiteral("nestDepth"), 300000 } } } }) },
        { QStringLiteral("a volume file of 16 MB"),
            QJsonArray { SimFixture::device(QStringLiteral("Bad"), 0, 20,
                fault("/orvex/vol", { { QStringLiteral("hugeBodyBytes"), 16000000 } })) } },
        { QStringLiteral("LOCATION at this computer's address"),
            with({ { QStringLiteral("ssdp"),
                QJsonObject {
                    { QStringLiteral("location"), QStringLiteral("http://10.77.0.1:8089/private/admin") } } } }) },
        { QStringLiteral("volume reply reset after 2 of 3 bytes"),
            QJsonArray { SimFixture::device(QStringLiteral("Bad"), 0, 20,
                fault("/orvex/vol",
                    { { QStringLiteral("body"), QStringLiteral("100") },
                        { QStringLiteral("resetAfterBytes"), 2 } })) } },
        { QStringLiteral("10,000 junk datagrams"), flood },
        { QStringLiteral("200 responders"), responders },
    };
}

void benchHostile()
{
    // The sort is timed in this process, without a window; the list is rebuilt each run, so every
    // sort starts from the same order.
    const QStringList texts = worstStationOrder(10000);
    QList<double> sorts;
    for (int run = 0; run < 5; ++run) {
        StationList list = StationList::fromLines(texts, texts);
        QElapsedTimer clock;
        clock.start();
        list.sortByLocale();
        sorts << double(clock.nsecsElapsed()) / 1e6;
    }
    std::printf("hostile worst-order sort of 10,000 stations: median %.0f ms\n", median(sorts));
    std::fflush(stdout);
    const auto cases = hostileCases();
    for (int i = 0; i < cases.size(); ++i) {
        // Each case gets its own simulator, which lives while its one child runs against it.
        SimFixture sim(cases[i].second);
        QTemporaryDir dir;
        const QByteArray line = child(QStringLiteral("hostile:%1").arg(i), dir.path());
        std::printf("hostile %-40s %s\n", qPrintable(cases[i].first), line.constData());
        std::fflush(stdout);
    }
}

// A click on the WEB header of a ready window, as the user makes it: the view
// its first click makes, once the page has loaded; nothing when it did not.
DeviceWebView *clickWeb(Tmain &window)
{
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("TabControl1"));
    // The click signal makes the view; setting the current index shows the tab, as a real click
    // would.
    emit tabs->tabBar()->tabBarClicked(4);
    tabs->setCurrentIndex(4);
    auto *view = window.findChild<DeviceWebView *>(QStringLiteral("webb1"));
    if (!view)
        return nullptr;
    // The spy is made after the click, so it waits for a loadFinished still to come, up to 10 s.
    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    return finished.wait(10000) ? view : nullptr;
}

// The hostile pages of hostile_pages.h, each in the WEB page of the window.
constexpr quint16 PageLoopbackPort = 8099;
// Sixteen pages, each run in its own child by benchHostilePages.
const char *const HostilePages[] = { "scheme.html", "local.html", "away.html", "console.html", "dialogs.html",
    "cookies.html", "webrtc.html", "leave.html", "download.html", "upload.html", "hang.html", "copy.html", "names.html",
    "sdp.html", "sockets.html", "hog.html" };

void benchHostilePages()
{
    // The hostile pages are served as faults of the Living Room box; Other is a second box beside
    // it.
    SimFixture sim(QJsonArray { SimFixture::device(QStringLiteral("Living Room"), 0, 20,
                                    { { QStringLiteral("faults"), hostilePages(PageLoopbackPort) } }),
        SimFixture::device(QStringLiteral("Other"), 1, 60) });
    for (const char *page : HostilePages) {
        QTemporaryDir dir;
        QByteArray errors;
        // The child's standard error is captured, and the line reports its size and whether any
        // ESC byte reached it.
        const QByteArray line = child(QStringLiteral("page:") + QLatin1String(page), dir.path(), nullptr, &errors);
        std::printf("hostile page %-14s %s; standard error %lld bytes, %s\n", page, line.constData(),
            static_cast<long long>(errors.size()), errors.contains('\x1b') ? "with ESC" : "no ESC");
        std::fflush(stdout);
    }
}

// The window with one hostile page in its WEB page for 7 s: the longest time
// the event loop was held, the peak RSS, loopback requests and WebRTC packets
// that got out, dialogs that opened, and then how long the next WEB click takes
// to show the box's page again.
int runHostilePage(const QString &page)
{
    // Listens on the port the hostile pages were built with, so each page request that reaches
    // this computer's loopback counts as a hit.
    QTcpServer loopback;
    int hits = 0;
    loopback.listen(QHostAddress::LocalHost, PageLoopbackPort);
    QObject::connect(&loopback, &QTcpServer::newConnection, [&] {
        while (auto *socket = loopback.nextPendingConnection()) {
            ++hits;
            socket->deleteLater();
        }
    });
    // Sockets on the STUN and TURN ports catch any WebRTC traffic the page sends to this computer,
    // over UDP or TCP.
    QUdpSocket stun, turn;
    QTcpServer stunTcp, turnTcp;
    stun.bind(QHostAddress::LocalHost, StunPort);
    turn.bind(QHostAddress::LocalHost, TurnPort);
    stunTcp.listen(QHostAddress::LocalHost, StunPort);
    turnTcp.listen(QHostAddress::LocalHost, TurnPort);
    Tmain window;
    window.show();
    // A child that fails here prints nothing, so the parent's line for this page stays empty.
    if (!waitReady(window, 20000))
        return 1;
    DeviceWebView *view = clickWeb(window);
    if (!view)
        return 1;
    BusyWatch watch;
    view->load(QUrl(QStringLiteral("http://10.77.0.20/orvex/") + page));
    int dialogs = 0;
    // For 7 s the events are processed in 5 ms slices; dialogs becomes 1 when any visible
    // top-level QDialog is seen at any slice.
    while (watch.clock.elapsed() < 7000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        for (QWidget *w : QApplication::topLevelWidgets())
            dialogs = std::max(dialogs, int(w->isVisible() && qobject_cast<QDialog *>(w)));
    }
    int webrtc = 0;
    for (QUdpSocket *socket : { &stun, &turn }) {
        while (socket->hasPendingDatagrams()) {
            socket->receiveDatagram();
            ++webrtc;
        }
    }
    for (QTcpServer *server : { &stunTcp, &turnTcp }) {
        // A timeout of 0 only takes connections already waiting, each counted as one packet.
        while (server->waitForNewConnection(0)) {
            delete server->nextPendingConnection();
            ++webrtc;
        }
    }
    const qint64 unanswering = watch.busiest();
    const QString title = view->title().left(40);
    const qint64 rendererPeak = view->rendererPeakBytes();
    // Without an engine gate the tunnel counts print as -1.
    const int tunnels = engineGate() ? engineGate()->tunnels() : -1;
    QSignalSpy shown(view, &QWebEngineView::loadFinished);
    QElapsedTimer again;
    again.start();
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("TabControl1"));
    // The tab is already current, so only the click signal is emitted; the spy times the box's
    // page shown again.
    emit tabs->tabBar()->tabBarClicked(4);
    const bool back = shown.wait(10000);
    // Printed without a line end; the parent trims and prints the line with the case's name.
    std::printf("window unanswering at most %lld ms, peak RSS %s, renderer peak %lld MB, %d tunnel(s) through the "
                "gate, title '%s', %d loopback request(s), %d WebRTC packet(s) to this computer, %d dialog(s); the "
                "next WEB click shows the box's page %s (%d tunnel(s) left)",
        static_cast<long long>(unanswering), qPrintable(peakRss()), static_cast<long long>(rendererPeak >> 20), tunnels,
        qPrintable(title), hits, webrtc, dialogs,
        back ? qPrintable(QStringLiteral("after %1 ms").arg(again.elapsed())) : "not within 10 s",
        engineGate() ? engineGate()->tunnels() : -1);
    return 0;
}

// The window against one hostile case until the search and refresh are done:
// the longest time the window's event loop was held (the device work runs
// beside it), how long the actions took, and the peak RSS.
int runHostile(int)
{
    QStringList errors;
    // Error boxes are collected instead of shown; the first one, on one line, becomes the printed
    // outcome.
    errorbox::setTestHook([&errors](const QString &text) { errors << text; });
    BusyWatch watch;
    Tmain window(Tmain::Options { false });
    window.show();
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("TabControl1"));
    // The search starts 1000 ms after the show, the refresh 1000 ms after the search.
    qint64 actionsTook = 0, actionStarted = 0;
    // Runs until the window is ready or 60 s have passed, whichever comes first.
    while (watch.clock.elapsed() < 60000 && !(tabs->isEnabled() && !window.searchTimer().isEnabled())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Busy spans are measured from the polls, so each edge is only as exact as one 5 ms slice;
        // the spans are summed.
        if (window.busy() && actionStarted == 0)
            actionStarted = watch.clock.elapsed();
        if (!window.busy() && actionStarted > 0) {
            actionsTook += watch.clock.elapsed() - actionStarted;
            actionStarted = 0;
        }
    }
    const qint64 unanswering = watch.busiest();
    const auto rows = window.boxes().size();
    // Without an error, the outcome is the number of boxes listed; either way at most 90
    // characters are printed.
    QString outcome = errors.isEmpty() ? QStringLiteral("%1 box(es) listed").arg(rows) : errors.first().simplified();
    std::printf("window unanswering at most %lld ms, actions %lld ms, peak RSS %s; %s",
        static_cast<long long>(unanswering), static_cast<long long>(actionsTook), qPrintable(peakRss()),
        qPrintable(outcome.left(90)));
    return 0;
}

int runChild(const QString &mode)
{
    // hostile:N and page:NAME come first since they install their own hooks or none; every other
    // mode gets the hook below.
    if (mode.startsWith(QLatin1String("hostile:")))
        return runHostile(mode.mid(8).toInt());
    if (mode.startsWith(QLatin1String("page:")))
        return runHostilePage(mode.mid(5));
    // Error-box texts go to standard error, which child() forwards to the parent's unless it is
    // capturing it.
    errorbox::setTestHook([](const QString &text) { std::fprintf(stderr, "error box: %s\n", qPrintable(text)); });
    if (mode == QLatin1String("launch")) {
        QElapsedTimer clock;
        clock.start();
        Tmain window;
        // The time to construct the window alone, kept apart from the time to ready.
        const qint64 created = clock.elapsed();
        window.show();
        if (!waitReady(window, 20000))
            return 1;
        // The breakdown goes to standard error so that standard output holds only the one line the
        // parent reads.
        std::fprintf(stderr, "window created after %lld ms, ready %lld ms after that\n",
            static_cast<long long>(created), static_cast<long long>(clock.elapsed() - created));
        std::printf("ready\n");
        std::fflush(stdout);
        return 0;
    }
    if (mode == QLatin1String("typed")) {
        Tmain window(Tmain::Options { false });
        window.show();
        if (!waitReady(window, 20000))
            return 1;
        auto *field = window.findChild<QLineEdit *>(QStringLiteral("boxaddr"));
        auto *stations = window.findChild<QComboBox *>(QStringLiteral("webradio"));
        field->setText(QStringLiteral("10.77.0.20"));
        QElapsedTimer clock;
        clock.start();
        emit field->returnPressed();
        // Waits until the station list has entries, no action is under way and the search timer
        // has stopped.
        while (stations->count() == 0 || window.busy() || window.searchTimer().isEnabled()) {
            if (clock.elapsed() > 20000)
                return 1;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        std::printf("%.0f\n", double(clock.nsecsElapsed()) / 1e6);
        std::fflush(stdout);
        return 0;
    }
    if (mode == QLatin1String("command-refresh")) {
        Tmain window(Tmain::Options { false });
        window.show();
        if (!waitReady(window, 20000))
            return 1;
        auto *button = window.findChild<QPushButton *>(QStringLiteral("Button5"));
        auto *banner = window.findChild<QLabel *>(QStringLiteral("infolab"));
        QList<double> clicks;
        for (int i = 0; i < 50; ++i) {
            banner->clear();
            QElapsedTimer clock;
            clock.start();
            // The loop below waits for busy() to drop, and any banner text but "Orvex stopped"
            // fails the mode with 1.
            button->click(); // the reply comes through the session
            while (window.busy())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            clicks << double(clock.nsecsElapsed()) / 1e6;
            if (banner->text() != QLatin1String("Orvex stopped"))
                return 1;
        }
        QList<double> refreshes;
        for (int i = 0; i < 5; ++i) {
            // Alternates between the boxes at indexes 1 and 0, so each choice is a real change
            // that sets off a refresh.
            window.controller().choose(window.boxes().at((i + 1) % 2).identity);
            QElapsedTimer clock;
            clock.start();
            if (!waitReady(window, 20000))
                return 1;
            // The 1000 ms the timer waits before the refresh is taken off, leaving only the
            // refresh's own time.
            refreshes << double(clock.nsecsElapsed()) / 1e6 - 1000.0;
        }
        std::printf("command click to banner: median %.2f ms over 50 (goal <= 5 ms)\n"
                    "refresh of 10,000 stations: median %.0f ms beyond the timer over 5 (goal <= 250 ms)",
            median(clicks), median(refreshes));
        return 0;
    }
    if (mode == QLatin1String("web")) {
        Tmain window;
        window.show();
        if (!waitReady(window, 20000))
            return 1;
        // Half a second of events runs before each PSS reading.
        QTest::qWait(500);
        const qint64 before = pssOfTree(QCoreApplication::applicationPid());
        auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("TabControl1"));
        QElapsedTimer clock;
        clock.start();
        DeviceWebView *view = clickWeb(window); // makes the view and starts the engine
        if (!view)
            return 1;
        const double first = double(clock.nsecsElapsed()) / 1e6;
        QSignalSpy finished(view, &QWebEngineView::loadFinished);
        QList<double> again;
        for (int i = 0; i < 5; ++i) {
            finished.clear();
            clock.restart();
            // Later clicks only emit the signal, the tab already being current; each must load the
            // page within 10 s.
            emit tabs->tabBar()->tabBarClicked(4);
            if (!finished.wait(10000))
                return 1;
            again << double(clock.nsecsElapsed()) / 1e6;
        }
        QTest::qWait(500);
        const qint64 after = pssOfTree(QCoreApplication::applicationPid());
        std::printf("web page load: first %.0f ms, then median %.0f ms (goal <= 300 ms); peak RSS of the program %s;\n"
                    "web PSS of the program with its renderer: %lld MB before the first WEB click, %lld MB after (goal "
                    "< 250 MB)",
            first, median(again), qPrintable(peakRss()), before / 1024, after / 1024);
        return 0;
    }
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    // Figures are wanted on machines without a display too.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Runs before the QApplication is constructed.
    configureWebEngine();
    QApplication app(argc, argv);
    applyStyle(app);
    const QString mode = qEnvironmentVariable("ORVEX_BENCH_CHILD");
    // A child started by child() runs its mode and returns its status without running any
    // benchmark.
    if (!mode.isEmpty())
        return runChild(mode);
    const QStringList which = app.arguments().mid(1);
    // With no arguments every benchmark runs; otherwise only those named.
    auto wanted = [&which](const char *name) { return which.isEmpty() || which.contains(QLatin1String(name)); };
    if (wanted("search"))
        benchSearch();
    if (wanted("launch"))
        benchLaunch();
    if (wanted("typed"))
        benchTyped();
    // command and refresh share one child, so naming either runs both.
    if (wanted("command") || wanted("refresh"))
        benchCommandAndRefresh();
    if (wanted("web"))
        benchWeb();
    if (wanted("ctl"))
        benchCtl();
    if (wanted("discovery"))
        benchDiscovery();
    if (wanted("hostile")) {
        benchHostile();
        benchHostilePages();
    }
    return 0;
}
