// The search datagram, reply headers, the LOCATION rule, max-age,
// announcements and their gate, the description reader, the renderer port,
// the search on a context of its own with a scripted transport, and the search
// socket in the private network when the host's address changes.
#include "base/failure.h"
#include "discovery/announcements.h"
#include "discovery/description.h"
#include "discovery/device_search.h"
#include "discovery/found_box.h"
#include "discovery/ssdp.h"
#include "platform/netinfo.h"
#include "sim_fixture.h"

#include <QElapsedTimer>
#include <QTest>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

namespace asio = boost::asio;

namespace {

// A read of the scripted transport: its body or failure comes after a delay.
class ScriptedGet : public NamedGet, public std::enable_shared_from_this<ScriptedGet>
{
public:
    ScriptedGet(asio::io_context &io, GetResult result, std::function<void(const GetResult &)> done)
        : m_timer(io)
        , m_result(std::move(result))
        , m_done(std::move(done))
    {
    }
    void start(milliseconds delay)
    {
        m_timer.expires_after(delay);
        m_timer.async_wait([self = shared_from_this()](boost::system::error_code e) {
            if (!e)
                self->end(self->m_result);
        });
    }
    void cancel() override
    {
        m_timer.cancel();
        GetResult cancelled;
        cancelled.failure = QStringLiteral("Cancelled");
        cancelled.cancelled = true;
        end(cancelled);
    }

private:
    void end(const GetResult &result)
    {
        if (auto done = std::exchange(m_done, nullptr))
            done(result);
    }
    asio::steady_timer m_timer;
    GetResult m_result;
    std::function<void(const GetResult &)> m_done;
};

// A search against a script of datagrams, each step one datagram: "A" a
// reply from 10.0.0.A, "A/x" one whose LOCATION path is /x, "A!" an oversize
// one, "A0" an empty one, "." a pause longer than the search's silence, "~" a
// short pause; "*A" a reply from A for ever after (a flood); "A@L" a reply
// that came in on the adapter L. Its descriptions name the box by source and
// path; the LOCATIONs whose source or path is listed in `failing` fail; a
// probe of an address answers `probe`.
struct ScriptedTransport : SearchTransport
{
    ScriptedTransport(asio::io_context &io, const QString &script, const QString &failing)
        : io(io)
        , pauses(io)
        , steps(script.split(u' ', Qt::SkipEmptyParts))
        , failing(failing.split(u' ', Qt::SkipEmptyParts))
    {
    }

    void send(bool multicast, const QStringList &asked) override
    {
        sends.append(Clock::now());
        multicasts.append(multicast);
        askedSeen = asked;
    }
    void receive(SsdpEndpoint::Received handler) override
    {
        waiting = std::move(handler);
        deliver();
    }
    void cancelReceive() override
    {
        waiting = nullptr;
        pauses.cancel();
    }
    std::shared_ptr<NamedGet> fetch(const QString &url, Deadline deadline, std::size_t maxBytes, const QString &sender,
        std::function<void(const GetResult &)> done) override
    {
        reads.append(deadline);
        senders.append(sender);
        bounds.append(maxBytes);
        GetResult result;
        const QString path = url.section(u'/', 3).section(u'.', 0, 0);
        if (url.endsWith(QLatin1String("/orvex/vol")))
            result.body = probe;
        else if (failing.contains(sender) || failing.contains(path))
            result.failure = QStringLiteral("broken ") + sender + u'/' + path;
        else if (path == u"bad")
            result.body = "<root><device>";
        else
            result.body = "<root><device><friendlyName>" + (sender + u'/' + path).toUtf8()
                + "</friendlyName></device><URLBase>http://" + sender.toUtf8() + ":1400/</URLBase></root>";
        auto get = std::make_shared<ScriptedGet>(io, result, std::move(done));
        get->start(slow.value(sender, milliseconds(1)));
        return get;
    }

    // The next step, once a receive waits.
    void deliver()
    {
        if (!waiting || steps.isEmpty())
            return;
        QString step = steps.first();
        if (step == u'.' || step == u'~') {
            steps.removeFirst();
            pauses.expires_after(step == u'.' ? pause : milliseconds(30));
            pauses.async_wait([this](boost::system::error_code e) {
                if (!e)
                    deliver();
            });
            return;
        }
        if (step.startsWith(u'*'))
            step = step.mid(1);
        else
            steps.removeFirst();
        Datagram d;
        d.port = 1900;
        d.address = QStringLiteral("10.0.0.") + step.left(1);
        d.local = step.section(u'@', 1);
        d.oversize = step.endsWith(u'!');
        const QString path = step.contains(u'/') ? step.section(u'/', 1).section(u'@', 0, 0) : QStringLiteral("d");
        if (!step.endsWith(u'0'))
            d.bytes = "HTTP/1.1 200 OK\r\nLOCATION: http://" + d.address.toLatin1() + ":1400/" + path.toLatin1()
                + ".xml\r\n\r\n";
        asio::post(io, [this, d] {
            if (auto handler = std::exchange(waiting, nullptr))
                handler(d, nullptr);
        });
    }

    asio::io_context &io;
    asio::steady_timer pauses;
    QStringList steps;
    QStringList failing;
    milliseconds pause { 300 };
    QHash<QString, milliseconds> slow; // descriptions of these sources take this long
    QByteArray probe = "35";
    SsdpEndpoint::Received waiting;
    QList<Clock::time_point> sends;
    QList<bool> multicasts;
    QStringList askedSeen;
    QList<Deadline> reads;
    QStringList senders;
    QList<std::size_t> bounds;
};

// A scripted search run on a context of its own to its end: what it found in
// the search and late, and its report.
struct ScriptedSearch
{
    explicit ScriptedSearch(const QString &script, const QString &failing = QString())
        : transport(std::make_shared<ScriptedTransport>(io, script, failing))
    {
        limits.resends = {};
        limits.silence = milliseconds(100);
        limits.duration = milliseconds(300);
        limits.descriptionRead = milliseconds(50);
        limits.lateWindow = milliseconds(150);
        limits.locationsPerSource = 2;
        limits.parallelReads = 1;
    }

    SearchReport run(Deadline action = deadlineIn(ActionBudget), DeviceSearch::End end = DeviceSearch::End::AtSilence,
        const QStringList &asked = {}, bool multicast = true)
    {
        DeviceSearch::Request request;
        request.deadline = action;
        request.end = end;
        request.asked = asked;
        request.multicast = multicast;
        DeviceSearch::Handlers handlers;
        handlers.found = [this](const Box &box, DeviceSearch::Phase phase) {
            (phase == DeviceSearch::Phase::Late ? late : rows) << box.name;
            boxes << box;
            if (onFound)
                onFound(box);
        };
        handlers.ended = [this](const SearchReport &r, std::exception_ptr failure) {
            report = r;
            endedAt = Clock::now();
            if (failure) {
                try {
                    std::rethrow_exception(failure);
                } catch (const Failure &f) {
                    this->failure = f.message();
                }
            }
        };
        handlers.over = [this](bool complete) {
            this->complete = complete;
            io.stop();
        };
        search = DeviceSearch::start(io, transport, request, handlers, limits);
        io.run();
        return report;
    }

    asio::io_context io;
    std::shared_ptr<ScriptedTransport> transport;
    SearchLimits limits;
    std::shared_ptr<DeviceSearch> search;
    std::function<void(const Box &)> onFound;
    QStringList rows; // "10.0.0.A/path", as the descriptions name them
    QStringList late;
    QList<Box> boxes;
    SearchReport report;
    QString failure;
    bool complete = false;
    Clock::time_point endedAt {};
};

Announcement announced(AnnouncementKind kind, const QString &source, const QString &location)
{
    Announcement announcement;
    announcement.kind = kind;
    announcement.source = source;
    announcement.location = location;
    return announcement;
}

// The names that one search of the program's finds on the endpoint, with
// everything that answers within MX.
QStringList namesFound(asio::io_context &io, SsdpEndpoint &endpoint, SearchReport *report = nullptr,
    const SearchLimits &limits = {}, QHash<QString, qint64> *listedAt = nullptr)
{
    QStringList names;
    QElapsedTimer clock;
    clock.start();
    DeviceSearch::Request request;
    request.end = DeviceSearch::End::AfterLateWindow;
    DeviceSearch::Handlers handlers;
    handlers.found = [&](const Box &box, DeviceSearch::Phase) {
        names << box.name;
        if (listedAt)
            listedAt->insert(box.name, clock.elapsed());
    };
    handlers.ended = [&](const SearchReport &r, std::exception_ptr) {
        if (report)
            *report = r;
    };
    handlers.over = [&io](bool) { io.stop(); };
    auto search = DeviceSearch::start(io, endpointTransport(io, endpoint), request, handlers, limits);
    io.restart();
    io.run();
    return names;
}

QString skipsOf(const SearchReport &report)
{
    QStringList messages;
    for (const Skip &skip : report.skips)
        messages << skip.message;
    return messages.join(QStringLiteral(" | "));
}

} // namespace

class TestDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void searchRequestBytes()
    {
        const QByteArray request = ssdpSearchRequest();
        QCOMPARE(request.size(), 178);
        QCOMPARE(request,
            QByteArray("M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: 3\r\n"
                       "ST: urn:schemas-upnp-org:device:MediaRenderer:1\r\n"
                       "USER-AGENT: OS/version UPnP/1.1 product/version\r\n\r\n"));
    }

    void datagramText()
    {
        QCOMPARE(decodeDatagram(QByteArray("AB\x7F\x80\xFFz")), QStringLiteral("AB\x7F\uFFFD\uFFFDz"));
    }

    // The search asked of one host carries its address in the HOST line,
    // and nothing else changes.
    void unicastRequestBytes()
    {
        QByteArray expected = ssdpSearchRequest();
        expected.replace("HOST: 239.255.255.250:1900", "HOST: 10.77.0.30:1900");
        QCOMPARE(ssdpSearchRequest(QStringLiteral("10.77.0.30")), expected);
    }

    void location_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("address");
        const QString url = QStringLiteral("http://192.168.1.20:49152/description.xml");
        const QString ok = QStringLiteral("HTTP/1.1 200 OK\r\n");
        QTest::newRow("usual reply") << ok + "CACHE-CONTROL: max-age=1800\r\nLOCATION: " + url
                + "\r\nST: urn:schemas-upnp-org:device:MediaRenderer:1\r\n\r\n"
                                     << url;
        QTest::newRow("no blank") << ok + "LOCATION:" + url + "\r\n" << url;
        QTest::newRow("blanks and tabs trimmed") << ok + "LOCATION: \t" + url + " \t\r\n" << url;
        // Header names in any letter case, as in HTTP (GNOME's and Kodi's renderers).
        QTest::newRow("Location:") << ok + "Location: " + url + "\r\n" << url;
        QTest::newRow("location:") << ok + "location: " + url << url;
        QTest::newRow("upper line wins") << ok + "LOCATION: http://a/1\r\nLocation: http://b/2\r\n"
                                         << "http://a/1";
        QTest::newRow("another header that ends in LOCATION does not count") << ok + "X-LOCATION: x\r\nLOCATION: " + url
                + "\r\n" << url;
        QTest::newRow("the value as it stands") << ok + "LOCATION: location:" + url << "location:" + url;
        QTest::newRow("LF only") << "HTTP/1.1 200 OK\nLOCATION: " + url + "\nST: x\n" << url;
        QTest::newRow("CR only") << "HTTP/1.1 200 OK\rLOCATION: " + url + "\rST: x\r" << url;
        QTest::newRow("not on the status line") << "LOCATION: " + url << "";
        QTest::newRow("none") << ok + "\r\n"
                              << "";
    }
    void location()
    {
        QFETCH(QString, reply);
        QFETCH(QString, address);
        QCOMPARE(locationFromReply(reply), address);
    }

    // How long a box counts as there: its CACHE-CONTROL, held within a minute
    // and a day.
    void maxAge_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<int>("seconds");
        QTest::newRow("usual") << "CACHE-CONTROL: max-age=1800" << 1800;
        QTest::newRow("blanks and case") << "cache-control:  MAX-AGE = 900" << 900;
        QTest::newRow("too short") << "CACHE-CONTROL: max-age=5" << 60;
        QTest::newRow("too long") << "CACHE-CONTROL: max-age=99999999999" << 86400;
        QTest::newRow("none") << "SERVER: x" << 1800;
        QTest::newRow("garbage") << "CACHE-CONTROL: max-age=soon" << 1800;
    }
    void maxAge()
    {
        QFETCH(QString, header);
        QFETCH(int, seconds);
        QCOMPARE(maxAgeOf("HTTP/1.1 200 OK\r\n" + header + "\r\n\r\n").count(), seconds);
    }

    // The renderer port is the port of the description's base, read as a URL:
    // its URLBase, or its LOCATION when it has none.
    void port_data()
    {
        QTest::addColumn<QString>("urlBase");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("port");
        const QString location = QStringLiteral("http://192.168.1.20:49152/description.xml");
        QTest::newRow("usual") << "http://192.168.1.20:49152/" << location << "49152";
        QTest::newRow("no slash") << "http://192.168.1.20:49152" << location << "49152";
        QTest::newRow("upper scheme") << "HTTP://192.168.1.20:8080/" << location << "8080";
        QTest::newRow("no port") << "http://192.168.1.20/" << location << "";
        QTest::newRow("a path") << "http://192.168.1.20:8080/upnp/" << location << "8080";
        QTest::newRow("another host") << "http://192.168.1.21:8080/" << location << "8080";
        QTest::newRow("https") << "https://192.168.1.20:443/" << location << "443";
        QTest::newRow("a host name") << "http://receiver.local:52323/" << location << "52323";
        QTest::newRow("no URLBase: the LOCATION's") << "" << location << "49152";
        QTest::newRow("no URLBase, a LOCATION without port") << ""
                                                             << "http://192.168.1.20/d.xml"
                                                             << "";
        QTest::newRow("no URL at all: the LOCATION's") << "garbage" << location << "49152";
        QTest::newRow("a port no host has: the LOCATION's") << "http://192.168.1.20:99999/" << location << "49152";
        QTest::newRow("neither names a port") << "garbage"
                                              << "http://192.168.1.20/d.xml"
                                              << "";
    }
    void port()
    {
        QFETCH(QString, urlBase);
        QFETCH(QString, location);
        QFETCH(QString, port);
        QCOMPARE(rendererPort(urlBase, location), port);
    }

    void description_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("urlBase");
        QTest::addColumn<QString>("failure"); // empty when it reads
        const QByteArray ns = "<root xmlns=\"urn:schemas-upnp-org:device-1-0\">";
        QTest::newRow("namespaced") << ns
                + "<URLBase>http://h:1/</URLBase><device><friendlyName>Living Room</friendlyName></device></root>"
                                    << "Living Room"
                                    << "http://h:1/"
                                    << "";
        QTest::newRow("no namespace") << QByteArray(
            "<root><device><friendlyName>K</friendlyName></device><URLBase>u</URLBase></root>")
                                      << "K"
                                      << "u"
                                      << "";
        QTest::newRow("prefixed") << QByteArray(
            "<u:root xmlns:u=\"urn:schemas-upnp-org:device-1-0\"><u:URLBase>u</u:URLBase>"
            "<u:device><u:friendlyName>P</u:friendlyName></u:device></u:root>")
                                  << "P"
                                  << "u"
                                  << "";
        QTest::newRow("namespace differs in case only")
            << QByteArray("<root xmlns=\"urn:a\"><device "
                          "xmlns=\"URN:A\"><friendlyName>C</friendlyName></device><URLBase>u</URLBase></root>")
            << "C"
            << "u"
            << "";
        QTest::newRow("child in another namespace is not found")
            << QByteArray("<root xmlns=\"urn:a\"><device "
                          "xmlns=\"urn:b\"><friendlyName>C</friendlyName></device><URLBase>u</URLBase></root>")
            << ""
            << ""
            << "The device description has no 'device' element.";
        QTest::newRow("no friendlyName gives an empty name") << ns + "<device/><URLBase>u</URLBase></root>"
                                                             << ""
                                                             << "u"
                                                             << "";
        QTest::newRow("CDATA") << ns
                + "<device><friendlyName><![CDATA[A & B]]></friendlyName></device><URLBase>u</URLBase></root>"
                               << "A & B"
                               << "u"
                               << "";
        QTest::newRow("comment beside text fails")
            << ns + "<device><friendlyName>A<!-- c --></friendlyName></device><URLBase>u</URLBase></root>"
            << ""
            << ""
            << "The element 'friendlyName' of the device description holds more than one text.";
        QTest::newRow("nested device is not found")
            << ns + "<x><device><friendlyName>N</friendlyName></device></x><URLBase>u</URLBase></root>"
            << ""
            << ""
            << "The device description has no 'device' element.";
        QTest::newRow("no URLBase (UPnP 1.1)") << ns + "<device><friendlyName>N</friendlyName></device></root>"
                                               << "N"
                                               << ""
                                               << "";
        QTest::newRow("empty URLBase") << ns + "<device><friendlyName>N</friendlyName></device><URLBase/></root>"
                                       << "N"
                                       << ""
                                       << "";
        QTest::newRow("prefix declared on the child") << QByteArray(
            "<root xmlns=\"urn:a\"><x:device xmlns:x=\"urn:a\"><x:friendlyName>D</x:friendlyName></x:device>"
            "<URLBase>u</URLBase></root>") << "D"
                                                      << "u"
                                                      << "";
        QTest::newRow("only the first device counts")
            << ns + "<device/><device><friendlyName>2</friendlyName></device><URLBase>u</URLBase></root>"
            << ""
            << "u"
            << "";
        QTest::newRow("entities in the text")
            << ns + "<device><friendlyName>A &amp; B &lt;C&gt;</friendlyName></device><URLBase>u</URLBase></root>"
            << "A & B <C>"
            << "u"
            << "";
        QTest::newRow("child element in the name fails")
            << ns + "<device><friendlyName>A<b>x</b></friendlyName></device><URLBase>u</URLBase></root>"
            << ""
            << ""
            << "The element 'friendlyName' of the device description holds more than one text.";
        QTest::newRow("64 levels read") << ns + "<device><friendlyName>N</friendlyName></device>"
                + QByteArray("<a>").repeated(63) + QByteArray("</a>").repeated(63) + "<URLBase>u</URLBase></root>"
                                        << "N"
                                        << "u"
                                        << "";
        QTest::newRow("65 levels refused") << ns + "<device><friendlyName>N</friendlyName></device>"
                + QByteArray("<a>").repeated(64) + QByteArray("</a>").repeated(64) + "<URLBase>u</URLBase></root>"
                                           << ""
                                           << ""
                                           << "The device description nests its elements deeper than 64 levels.";
        QTest::newRow("300,000 levels refused at once")
            << ns + QByteArray("<a>").repeated(300000) << ""
            << ""
            << "The device description nests its elements deeper than 64 levels.";
        QTest::newRow("URLBase inside device is not found")
            << ns + "<device><friendlyName>N</friendlyName><URLBase>u</URLBase></device></root>"
            << "N"
            << ""
            << "";
    }

    // A box is its UDN: that of the first device, trimmed; without one its
    // LOCATION is its identity.
    void identity()
    {
        const QString location = QStringLiteral("http://10.0.0.4:1400/d.xml");
        const auto box = [&](const QByteArray &device) {
            return boxFromDescription("<root xmlns=\"urn:schemas-upnp-org:device-1-0\"><device>" + device
                    + "</device><device><UDN>uuid:second</UDN></device></root>",
                location, QStringLiteral("10.0.0.4"));
        };
        QCOMPARE(box("<friendlyName>K</friendlyName><UDN>\n  uuid:abc \n</UDN>").identity, QStringLiteral("uuid:abc"));
        QCOMPARE(box("<friendlyName>K</friendlyName>").identity, location);
        QCOMPARE(box("<UDN>" + QByteArray(400, 'u') + "</UDN>").identity.size(), MaxNameLength);
        const Box read = box("<friendlyName>" + QByteArray(300, 'n') + "</friendlyName><UDN>uuid:x</UDN>");
        QCOMPARE(read.name, QString(256, u'n'));
        QCOMPARE(read.address, QStringLiteral("10.0.0.4"));
        QCOMPARE(read.port, QStringLiteral("1400")); // the LOCATION's, without a URLBase
        QCOMPARE(read.location, location);
        QCOMPARE(read.kind, Box::Kind::Unknown);
        // The probe of a typed address: one number, the box under its address.
        QVERIFY(probeAnswered(" 35\n"));
        QVERIFY(!probeAnswered("<html>"));
        const Box probed = probedBox(QStringLiteral("10.0.0.9"));
        QCOMPARE(probed.name, QStringLiteral("10.0.0.9"));
        QCOMPARE(probed.port, QString());
        QCOMPARE(probed.kind, Box::Kind::Orvex);
        QCOMPARE(probed.heard, Box::Heard::Typed);
    }
    void description()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, name);
        QFETCH(QString, urlBase);
        QFETCH(QString, failure);
        try {
            const auto fields = readDescription(xml);
            QVERIFY2(failure.isEmpty(), "read a description that should fail");
            QCOMPARE(fields.friendlyName, name);
            QCOMPARE(fields.urlBase, urlBase);
        } catch (const Failure &f) {
            QCOMPARE(f.message(), failure);
        }
    }

    void malformedXmlFails()
    {
        try {
            readDescription("<root><device>");
            QFAIL("no failure");
        } catch (const Failure &f) {
            QVERIFY2(f.message().startsWith(QStringLiteral("The device description is not valid XML: ")),
                qPrintable(f.message()));
        }
    }

    void searchLoop_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("failing"); // the sources or paths whose reads fail
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<int>("discarded");
        QTest::addColumn<QString>("message");
        QTest::newRow("silence ends the search") << "1 2 . 3"
                                                 << "" << QStringList { "10.0.0.1/d", "10.0.0.2/d" } << 0 << 0 << "";
        QTest::newRow("a box answering again is listed once")
            << "1 1 2 1"
            << "" << QStringList { "10.0.0.1/d", "10.0.0.2/d" } << 0 << 2 << "";
        QTest::newRow("a few LOCATIONs per source")
            << "1/a 1/b 1/c 2"
            << "" << QStringList { "10.0.0.1/a", "10.0.0.1/b", "10.0.0.2/d" } << 0 << 1 << "";
        QTest::newRow("a box that offers two LOCATIONs is two rows")
            << "1/a 1/b"
            << "" << QStringList { "10.0.0.1/a", "10.0.0.1/b" } << 0 << 0 << "";
        QTest::newRow("empty datagram skipped") << "10 1"
                                                << "" << QStringList { "10.0.0.1/d" } << 0 << 0 << "";
        QTest::newRow("oversize reported")
            << "1! 2"
            << "" << QStringList { "10.0.0.2/d" } << 1 << 0 << "10.0.0.1 sent a reply larger than 8192 bytes";
        // One LOCATION that fails keeps no other of the same host from being
        // read; the failures count against the host's cap all the same.
        QTest::newRow("a failure belongs to its LOCATION")
            << "3/a ~ 3/b 2"
            << "a" << QStringList { "10.0.0.3/b", "10.0.0.2/d" } << 1 << 0 << "broken 10.0.0.3/a";
        QTest::newRow("failures count against the cap")
            << "3/a 3/b 3/c 2"
            << "10.0.0.3" << QStringList { "10.0.0.2/d" } << 2 << 1 << "broken 10.0.0.3/a | broken 10.0.0.3/b";
        QTest::newRow("a description that cannot be read")
            << "4/bad 2"
            << "" << QStringList { "10.0.0.2/d" } << 1 << 0 << "10.0.0.4: The device description is not valid XML";
        QTest::newRow("a flood of repeats does not hold up the silence")
            << "2 *5"
            << "" << QStringList { "10.0.0.2/d", "10.0.0.5/d" } << 0 << -1 << "";
        QTest::newRow("a box on two adapters is listed once")
            << "1@a 1@b 2@b"
            << "" << QStringList { "10.0.0.1/d", "10.0.0.2/d" } << 0 << 1 << "";
    }
    void searchLoop()
    {
        QFETCH(QString, script);
        QFETCH(QString, failing);
        QFETCH(QStringList, rows);
        QFETCH(int, skipped);
        QFETCH(int, discarded);
        QFETCH(QString, message);
        ScriptedSearch search(script, failing);
        const Deadline latestEnd = deadlineIn(search.limits.duration);
        const SearchReport report = search.run();
        QCOMPARE(search.rows, rows);
        QCOMPARE(report.skipped, skipped);
        if (message.isEmpty())
            QVERIFY2(report.skips.isEmpty(), qPrintable(skipsOf(report)));
        else
            QVERIFY2(skipsOf(report).startsWith(message), qPrintable(skipsOf(report)));
        if (discarded >= 0)
            QCOMPARE(report.discarded, discarded);
        else
            QVERIFY(report.discarded > 100); // the flood went on until the silence
        // Every description read ends within the search's bound, and a
        // description is fetched from the address that sent it.
        for (const Deadline until : search.transport->reads)
            QVERIFY(until <= latestEnd + milliseconds(50));
        for (const QString &sender : search.transport->senders)
            QVERIFY(rows.join(u' ').contains(sender) || message.contains(sender));
        QVERIFY(search.complete);
    }

    // The search ends by the action's deadline when that comes before its own
    // bound: what the action has left is all it gets.
    void searchEndsByTheActionsDeadline()
    {
        ScriptedSearch search("*5");
        search.limits.duration = milliseconds(10000);
        search.limits.silence = milliseconds(5000);
        const Deadline action = deadlineIn(milliseconds(200));
        const SearchReport report = search.run(action);
        QVERIFY(search.endedAt < action + milliseconds(100));
        QVERIFY(report.cut);
        for (const Deadline until : search.transport->reads)
            QVERIFY(until <= action);
    }

    // The search goes out three times, a few hundred milliseconds apart; its
    // silence counts from the first send and from each new LOCATION, not
    // from the re-sends or the repeats.
    void searchIsSentThreeTimes_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("endsAfterMs"); // at the earliest
        QTest::newRow("nothing answers") << "." << 1000;
        QTest::newRow("every box answers the first send, and again") << "1 2 . 1 2 . 1 2" << 1000;
        QTest::newRow("a new LOCATION after the last send") << ". . 1" << 1600;
    }
    void searchIsSentThreeTimes()
    {
        QFETCH(QString, script);
        QFETCH(int, endsAfterMs);
        ScriptedSearch search(script);
        search.limits = SearchLimits {};
        search.limits.parallelReads = 1;
        search.limits.lateWindow = milliseconds(100);
        const Clock::time_point start = Clock::now();
        search.run();
        const qint64 took = std::chrono::duration_cast<milliseconds>(search.endedAt - start).count();
        const auto &sends = search.transport->sends;
        QCOMPARE(sends.size(), 3);
        const auto after = [&](int i) { return std::chrono::duration_cast<milliseconds>(sends[i] - sends[0]).count(); };
        QVERIFY2(after(1) >= 150 && after(1) < 300, qPrintable(QString::number(after(1))));
        QVERIFY2(after(2) >= 400 && after(2) < 500, qPrintable(QString::number(after(2))));
        QVERIFY2(took >= endsAfterMs && took < endsAfterMs + 300, qPrintable(QString::number(took)));
    }

    // Descriptions are read beside the search: a slow one holds back only
    // its own source, whose LOCATIONs are read one at a time.
    void slowResponderHidesNobody()
    {
        ScriptedSearch search("9/a 9/b 9/c 1 2 .");
        search.limits.parallelReads = 8;
        search.limits.duration = milliseconds(3000);
        search.limits.descriptionRead = milliseconds(3000);
        search.limits.locationsPerSource = 4;
        search.transport->slow.insert(QStringLiteral("10.0.0.9"), milliseconds(400));
        QElapsedTimer clock;
        clock.start();
        QHash<QString, qint64> listedAt;
        search.onFound = [&](const Box &box) { listedAt.insert(box.name, clock.elapsed()); };
        search.run();
        QCOMPARE(listedAt.size(), 5);
        QVERIFY2(listedAt.value("10.0.0.1/d") < 200, qPrintable(QString::number(listedAt.value("10.0.0.1/d"))));
        QVERIFY2(listedAt.value("10.0.0.2/d") < 200, qPrintable(QString::number(listedAt.value("10.0.0.2/d"))));
        // The slow source's three, one after the other.
        QVERIFY2(listedAt.value("10.0.0.9/c") >= 1200, qPrintable(QString::number(listedAt.value("10.0.0.9/c"))));
    }

    // A stop ends the search in its silence at once, "Cancelled"; finish()
    // ends it as its silence would, with what it found.
    void stopAndFinish()
    {
        ScriptedSearch search(".");
        search.limits.silence = milliseconds(5000);
        search.limits.duration = milliseconds(10000);
        asio::steady_timer stopper(search.io);
        stopper.expires_after(milliseconds(100));
        stopper.async_wait([&search](boost::system::error_code) { search.search->stop(); });
        QElapsedTimer clock;
        clock.start();
        search.run();
        QCOMPARE(search.failure, QStringLiteral("Cancelled"));
        QVERIFY(!search.complete);
        QVERIFY2(clock.elapsed() < 200, qPrintable(QString::number(clock.elapsed())));

        ScriptedSearch wanted("1 2 .");
        wanted.limits.lateWindow = milliseconds(5000);
        wanted.limits.duration = milliseconds(10000);
        wanted.onFound = [&wanted](const Box &box) {
            if (box.name == u"10.0.0.2/d")
                asio::post(wanted.io, [&wanted] { wanted.search->finish(); });
        };
        clock.restart();
        wanted.run(deadlineIn(ActionBudget), DeviceSearch::End::AfterLateWindow);
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(wanted.rows, (QStringList { "10.0.0.1/d", "10.0.0.2/d" }));
        QCOMPARE(wanted.failure, QString());
    }

    // What comes after the search has said what it found, within MX of the
    // last send, is still read, as late; a LOCATION read in the search is not
    // read again.
    void lateReplies()
    {
        ScriptedSearch search("1 . 2 1 3");
        search.limits.lateWindow = milliseconds(600);
        QElapsedTimer clock;
        clock.start();
        search.run();
        QCOMPARE(search.rows, QStringList { "10.0.0.1/d" });
        QCOMPARE(search.late, (QStringList { "10.0.0.2/d", "10.0.0.3/d" }));
        QVERIFY(search.complete);
        QVERIFY(clock.elapsed() < 1000);
    }

    // An address asked directly gets the search datagram of its own; when it
    // sends no LOCATION within a second, its Orvex web application is asked,
    // and a number there lists it under its address. A box that answers
    // the search is not probed.
    void askedAddresses_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QByteArray>("probe");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("probed");
        QTest::newRow("answers the search")
            << "7 ." << QByteArray("35") << QStringList { "10.0.0.7/d" } << QStringList();
        QTest::newRow("silent, an Orvex box")
            << "." << QByteArray("35") << QStringList { "10.0.0.7" } << QStringList { "10.0.0.7" };
        QTest::newRow("silent, something else")
            << "." << QByteArray("<html>") << QStringList() << QStringList { "10.0.0.7" };
    }
    void askedAddresses()
    {
        QFETCH(QString, script);
        QFETCH(QByteArray, probe);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, probed);
        ScriptedSearch search(script);
        search.limits = SearchLimits {};
        search.limits.lateWindow = milliseconds(100);
        search.transport->probe = probe;
        search.transport->pause = milliseconds(1500);
        QElapsedTimer clock;
        clock.start();
        const SearchReport report
            = search.run(deadlineIn(ActionBudget), DeviceSearch::End::AtSilence, { "10.0.0.7" }, false);
        QCOMPARE(search.rows, rows);
        QCOMPARE(search.transport->askedSeen, QStringList { "10.0.0.7" });
        QVERIFY(!search.transport->multicasts.contains(true));
        QStringList probes;
        for (qsizetype i = 0; i < search.transport->bounds.size(); ++i) {
            if (search.transport->bounds[i] == MaxProbeBytes)
                probes << search.transport->senders[i];
        }
        QCOMPARE(probes, probed);
        if (!rows.isEmpty())
            QCOMPARE(search.boxes.first().heard, Box::Heard::Typed);
        if (rows.isEmpty())
            QVERIFY2(skipsOf(report).contains("has no Orvex web application"), qPrintable(skipsOf(report)));
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
    }

    // Each search binds to the address it works out: after the host's address
    // changed (a DHCP renewal, another Wi-Fi), the next search on the same
    // endpoint goes out from the new address and finds the box again.
    void searchAfterTheAddressChanged()
    {
        if (qEnvironmentVariable("ORVEX_DEVICE_NETNS").isEmpty())
            QSKIP("needs the private network of scripts/orvex-net");
        SimFixture sim(QJsonArray { SimFixture::device("Box", 0, 20) });
        QVERIFY(sim.ok());
        asio::io_context io;
        SsdpEndpoint endpoint(io);
        SearchLimits quick;
        quick.lateWindow = milliseconds(600);
        const auto search = [&] { return namesFound(io, endpoint, nullptr, quick); };
        const auto ip = [](const QString &arguments) {
            return QProcess::execute(QStringLiteral("ip"), arguments.split(u' ')) == 0;
        };
        QCOMPARE(search(), QStringList { "Box" });
        // The new address takes over from the old one, as a renewal does.
        QFile promote(QStringLiteral("/proc/sys/net/ipv4/conf/orvex0/promote_secondaries"));
        QVERIFY(promote.open(QIODevice::WriteOnly) && promote.write("1") == 1);
        promote.close();
        QVERIFY(ip("addr add 10.77.0.2/24 dev orvex0"));
        QVERIFY(ip("addr del 10.77.0.1/24 dev orvex0"));
        QVERIFY(ip("route replace default via 10.77.0.254 dev orvex0"));
        QCOMPARE(QString::fromStdString(platform::firstIPv4Address()), QStringLiteral("10.77.0.2"));
        QCOMPARE(search(), QStringList { "Box" });
        const auto searches = sim.log("ssdp");
        QCOMPARE(searches.size(), 6); // three sends each
        QVERIFY2(searches.last().peer.startsWith("10.77.0.2:"), qPrintable(searches.last().peer));
        QVERIFY(ip("addr add 10.77.0.1/24 dev orvex0"));
        QVERIFY(ip("addr del 10.77.0.2/24 dev orvex0"));
        QVERIFY(ip("route replace default via 10.77.0.254 dev orvex0"));
    }

    // The search against simulated boxes in the private network.
    void searchWithBoxes_data()
    {
        QTest::addColumn<QJsonArray>("boxes");
        QTest::addColumn<int>("searches");
        QTest::addColumn<int>("atLeast"); // rows found in each search
        QTest::addColumn<QString>("skip"); // the skip message, when one is expected
        QTest::addColumn<QString>("prompt"); // a box listed within a second of the search's start
        QJsonArray random;
        random.append(SimFixture::device("Random", 0, -1));
        QTest::newRow("one box at its random timing within MX") << random << 3 << 1 << ""
                                                                << "";
        QJsonArray thrice;
        thrice.append(SimFixture::device("Thrice", 0, 20, { { "ssdp", QJsonObject { { "duplicate", true } } } }));
        QTest::newRow("a box that answers every send, twice") << thrice << 1 << 1 << ""
                                                              << "Thrice";
        QJsonArray lossy;
        for (int i = 0; i < 30; ++i)
            lossy.append(SimFixture::device(
                QStringLiteral("Lossy %1").arg(i), i, -1, { { "ssdp", QJsonObject { { "dropPercent", 10 } } } }));
        QTest::newRow("30 boxes, 10 % of the datagrams lost each way") << lossy << 1 << 27 << ""
                                                                       << "";
        QJsonArray decoy;
        decoy.append(SimFixture::device("Decoy", 0, 20,
            { { "ssdp", QJsonObject { { "extraLocations", 3 } } },
                { "description", QJsonObject { { "delayMs", 2800 } } } }));
        decoy.append(SimFixture::device("Real", 1, 100));
        QTest::newRow("a slow decoy beside a good box") << decoy << 1 << 1 << ""
                                                        << "Real";
        QJsonArray elsewhere;
        elsewhere.append(SimFixture::device("Pointer", 0, 20,
            { { "ssdp", QJsonObject { { "location", "http://10.77.0.21:49153/description.xml" } } } }));
        elsewhere.append(SimFixture::device("Silent", 1, 20, { { "ssdp", QJsonObject { { "silent", true } } } }));
        QTest::newRow("a LOCATION naming another host")
            << elsewhere << 1 << 0
            << "10.77.0.20: The LOCATION names 10.77.0.21, another host than the one that sent it"
            << "";
        // What other renderers send: "Location:", no URLBase, several
        // LOCATIONs of one host of which the first is broken.
        QJsonArray renderers;
        renderers.append(SimFixture::device("Rygel", 0, 20,
            { { "ssdp", QJsonObject { { "mixedCaseLocation", true } } },
                { "description", QJsonObject { { "noUrlBase", true } } } }));
        renderers.append(SimFixture::device(
            "Pair", 1, 20, { { "ssdp", QJsonObject { { "extraLocations", 1 }, { "brokenFirstLocation", true } } } }));
        QTest::newRow("other renderers' ways") << renderers << 1 << 2 << "10.77.0.21: HTTP/1.1 404 Not Found"
                                               << "Rygel";
    }
    void searchWithBoxes()
    {
        QFETCH(QJsonArray, boxes);
        QFETCH(int, searches);
        QFETCH(int, atLeast);
        QFETCH(QString, skip);
        QFETCH(QString, prompt);
        SimFixture sim(boxes);
        QVERIFY(sim.ok());
        asio::io_context io;
        SsdpEndpoint endpoint(io);
        for (int i = 0; i < searches; ++i) {
            QHash<QString, qint64> listedAt;
            SearchReport report;
            SearchLimits limits;
            limits.duration = milliseconds(4000); // the decoy's reads need no more to show
            namesFound(io, endpoint, &report, limits, &listedAt);
            QVERIFY2(listedAt.size() >= atLeast, qPrintable(QString::number(listedAt.size())));
            QVERIFY(listedAt.size() <= boxes.size());
            if (!prompt.isEmpty()) // within its own reply and description time
                QVERIFY2(listedAt.value(prompt, 99999) < 1000, qPrintable(QString::number(listedAt.value(prompt, -1))));
            if (!skip.isEmpty())
                QCOMPARE(skipsOf(report), skip);
        }
        if (skip.contains(u"another host")) // nothing was asked of the host it named
            QVERIFY(std::none_of(sim.log("http").cbegin(), sim.log("http").cend(),
                [](const LogEntry &e) { return e.device == u"Silent"; }));
    }

    void announcement_data()
    {
        QTest::addColumn<QString>("datagram");
        QTest::addColumn<int>("kind");
        const auto notify = [](const QString &type, const QString &subtype) {
            return QStringLiteral("NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\n"
                                  "LOCATION: http://10.0.0.5:1400/d.xml\r\nNT: %1\r\nNTS: %2\r\n\r\n")
                .arg(type, subtype);
        };
        const QString renderer = QStringLiteral("urn:schemas-upnp-org:device:MediaRenderer:");
        const int alive = int(AnnouncementKind::RendererAlive);
        const int byebye = int(AnnouncementKind::RendererByebye);
        const int other = int(AnnouncementKind::Other);
        QTest::newRow("renderer 1 alive") << notify(renderer + u'1', "ssdp:alive") << alive;
        QTest::newRow("renderer 2 alive") << notify(renderer + u'2', "ssdp:alive") << alive;
        QTest::newRow("renderer 3 alive") << notify(renderer + u'3', "ssdp:alive") << alive;
        QTest::newRow("renderer 4") << notify(renderer + u'4', "ssdp:alive") << other;
        QTest::newRow("byebye") << notify(renderer + u'1', "ssdp:byebye") << byebye;
        QTest::newRow("update") << notify(renderer + u'1', "ssdp:update") << other;
        QTest::newRow("media server") << notify("urn:schemas-upnp-org:device:MediaServer:1", "ssdp:alive") << other;
        QTest::newRow("header names in any case, bare LF")
            << QStringLiteral("NOTIFY * HTTP/1.1\nnt:  %1\nNts:ssdp:alive\nlocation: http://x/\n\n")
                   .arg(renderer + u'1')
            << alive;
        QTest::newRow("no NTS") << QStringLiteral("NOTIFY * HTTP/1.1\r\nNT: %1\r\n\r\n").arg(renderer + u'1') << other;
        QTest::newRow("search request") << QString::fromLatin1(ssdpSearchRequest()) << other;
        QTest::newRow("search reply")
            << QStringLiteral("HTTP/1.1 200 OK\r\nNT: %1\r\nNTS: ssdp:alive\r\n\r\n").arg(renderer + u'1') << other;
        QTest::newRow("empty") << QString() << other;
    }

    void announcement()
    {
        QFETCH(QString, datagram);
        QFETCH(int, kind);
        QCOMPARE(int(announcementKind(datagram)), kind);
    }

    // What an announcement says of its box: its LOCATION, the UDN of its USN
    // (a byebye names its box by it), and how long it counts as there.
    void announcementFields()
    {
        const Announcement byebye
            = announcementOf(QStringLiteral("NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\n"
                                            "NT: urn:schemas-upnp-org:device:MediaRenderer:1\r\nNTS: ssdp:byebye\r\n"
                                            "USN: uuid:abc-1::urn:schemas-upnp-org:device:MediaRenderer:1\r\n\r\n"),
                QStringLiteral("10.0.0.5"));
        QCOMPARE(byebye.kind, AnnouncementKind::RendererByebye);
        QCOMPARE(byebye.udn, QStringLiteral("uuid:abc-1"));
        QCOMPARE(byebye.location, QString());
        QCOMPARE(byebye.source, QStringLiteral("10.0.0.5"));
        const Announcement alive = announcementOf(
            QStringLiteral("NOTIFY * HTTP/1.1\r\nCache-Control: max-age=120\r\nLocation: http://10.0.0.5/d.xml\r\n"
                           "NT: urn:schemas-upnp-org:device:MediaRenderer:1\r\nNTS: ssdp:alive\r\n\r\n"),
            QStringLiteral("10.0.0.5"));
        QCOMPARE(alive.location, QStringLiteral("http://10.0.0.5/d.xml"));
        QCOMPARE(alive.maxAge.count(), 120);
    }

    // Bursts count once, each source is capped per minute, and a LOCATION
    // that names another host than its sender never counts.
    void announcementGate()
    {
        using namespace std::chrono_literals;
        const auto alive = [](const QString &source, const QString &location) {
            return announced(AnnouncementKind::RendererAlive, source, location);
        };
        AnnouncementGate gate(2);
        const auto start = AnnouncementGate::Clock::now();
        QVERIFY(gate.admit(alive("10.0.0.1", "http://10.0.0.1/a"), start));
        QVERIFY(!gate.admit(alive("10.0.0.1", "http://10.0.0.1/a"), start)); // the burst's repeat
        QVERIFY(gate.admit(announced(AnnouncementKind::RendererByebye, "10.0.0.1", "http://10.0.0.1/a"), start));
        QVERIFY(!gate.admit(alive("10.0.0.1", "http://10.0.0.1/c"), start + 2s)); // the source's cap
        QVERIFY(!gate.admit(alive("10.0.0.2", QString()), start + 2s)); // no LOCATION
        // A byebye without a LOCATION names its box by its UDN.
        Announcement udnOnly = announced(AnnouncementKind::RendererByebye, "10.0.0.3", {});
        QVERIFY(!gate.admit(udnOnly, start + 2s));
        udnOnly.udn = QStringLiteral("uuid:abc");
        QVERIFY(gate.admit(udnOnly, start + 2s));
        QVERIFY(!gate.admit(udnOnly, start + 2s));
        for (int i = 0; i < 100; ++i) // no cap over all sources
            QVERIFY(gate.admit(
                alive(QStringLiteral("10.0.1.%1").arg(i), QStringLiteral("http://10.0.1.%1/").arg(i)), start + 3s));
        // A new minute starts every count anew.
        QVERIFY(gate.admit(alive("10.0.0.1", "http://10.0.0.1/c"), start + 61s));
        QVERIFY(locationMayNameSender("http://10.0.0.1:1400/d.xml", "10.0.0.1"));
        QVERIFY(!locationMayNameSender("http://10.78.1.50:8080/admin?reboot=1", "10.0.0.1"));
        QVERIFY(locationMayNameSender("http://box.local:1400/d.xml", "10.0.0.1")); // looked up when fetched
    }

    // The announced boxes waiting to be read, with fake times: a storm of
    // dead LOCATIONs from eight sources does not keep a real box that
    // announces itself in the middle from its read within the minute; the
    // storm's sources stop after their failures; rows are capped per source.
    void announcementQueue()
    {
        using namespace std::chrono_literals;
        AnnouncementQueue queue;
        const auto start = AnnouncementQueue::Clock::now();
        auto now = start;
        int storm = 0;
        bool realRead = false;
        QSet<QString> reading;
        for (int step = 0; step < 120 && !realRead; ++step, now += 500ms) { // a minute, every half second
            for (int s = 0; s < 8; ++s)
                queue.offer(announced(AnnouncementKind::RendererAlive, QStringLiteral("10.0.2.%1").arg(s),
                                QStringLiteral("http://10.0.2.%1/dead%2").arg(s).arg(storm++)),
                    now);
            if (step == 60)
                queue.offer(announced(AnnouncementKind::RendererAlive, "10.0.0.7", "http://10.0.0.7:1400/d.xml"), now);
            // Four reads a half second, each failing for the storm.
            for (int r = 0; r < 4; ++r) {
                const auto next = queue.take(reading, now);
                if (!next)
                    break;
                if (next->source == u"10.0.0.7")
                    realRead = true;
                else
                    queue.failed(next->source, now);
            }
        }
        QVERIFY(realRead);
        QVERIFY(now - start < 61s);
        // The storm's sources have had their failures: nothing of theirs waits.
        QVERIFY(queue.isEmpty());
        // Rows from one source are capped.
        for (int i = 0; i < 4; ++i) {
            QVERIFY(queue.mayAddRow("10.0.0.7"));
            queue.rowAdded("10.0.0.7");
        }
        QVERIFY(!queue.mayAddRow("10.0.0.7"));
        queue.offer(announced(AnnouncementKind::RendererAlive, "10.0.0.7", "http://10.0.0.7:1400/e.xml"), now);
        QVERIFY(queue.isEmpty());
        queue.restart(); // a new search
        QVERIFY(queue.mayAddRow("10.0.0.7"));

        // A source's first read goes before the later ones of sources read
        // already, however many of those wait (they fill the queue).
        const auto from = [](const QString &source, int i) {
            return announced(
                AnnouncementKind::RendererAlive, source, QStringLiteral("http://%1/w%2").arg(source).arg(i));
        };
        queue.offer(from("10.0.3.1", 0), now);
        QCOMPARE(queue.take({}, now)->source, QStringLiteral("10.0.3.1"));
        for (int i = 1; i < 80; ++i)
            queue.offer(from("10.0.3.1", i), now);
        queue.offer(from("10.0.0.9", 0), now);
        const auto first = queue.take({}, now);
        QVERIFY(first);
        QCOMPARE(first->source, QStringLiteral("10.0.0.9"));
    }
};

QTEST_GUILESS_MAIN(TestDiscovery)
#include "test_discovery.moc"
