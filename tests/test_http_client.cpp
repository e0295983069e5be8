// The command channel's client against a raw loopback listener: exact request
// bytes, reply reading, failures, cookies and connection handling. Runs in the
// private network so that port 80 is free.
#include "base/failure.h"
#include "control/endpoints.h"
#include "net/http_client.h"
#include "net/named_get.h"
#include "raw_server.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

// Runs the call and returns the message of the Failure it throws, or "<no failure>" when it
// returns normally; exceptions of any other type pass through, so a test sees them as errors
// rather than as a compared message.
QString failureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const Failure &f) {
        return f.message();
    }
    return QStringLiteral("<no failure>");
}

// Each call that does not test its own deadline gets a fresh one, ActionBudget from now, so
// earlier calls never use up a later call's time.
Deadline soon()
{
    return deadlineIn(ActionBudget);
}

// Accept and Agent are the exact header lines the client sends on every request; the byte-for-byte
// tests splice them in, so a change to either shows up in postBytes and getBytesWithPort at once.
const std::string Accept = "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n";
const std::string Agent = "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n";

} // namespace

// Each private slot is one test; a slot ending in _data fills rows for the slot of the same name,
// which QTest runs once per row.
class TestHttpClient : public QObject
{
    Q_OBJECT

private slots:
    void postBytes()
    {
        // Port 80 lets the URL carry no port, so the Host line comes out bare; the second Response
        // field set to true makes the server close after replying.
        RawServer server([](const auto &) { return RawServer::Response { okReply("OK\r\n"), true }; }, 80);
        QVERIFY(server.ok());
        HttpClient client;
        client.post(QStringLiteral("http://127.0.0.1/orvex/el/php_command_startstop.php?volev&val=35"), soon());
        // A POST goes out as HTTP/1.0 with an empty form body, "Content-Length: 0", a keep-alive
        // header and, on port 80, a Host line without a port; the headers come in a fixed order,
        // so any reordering fails here.
        QCOMPARE(server.requests().at(0).bytes,
            "POST /orvex/el/php_command_startstop.php?volev&val=35 HTTP/1.0\r\n"
            "Connection: keep-alive\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\n"
            "Content-Length: 0\r\n"
            "Host: 127.0.0.1\r\n"
                + Accept + "Accept-Encoding: identity\r\n" + Agent + "\r\n");
    }

    void getBytesWithPort()
    {
        // No port is given to the server, so the URL takes whichever port it reports, and without
        // the close flag the connection stays open.
        RawServer server([](const auto &) { return RawServer::Response { okReply("<root/>") }; });
        HttpClient client;
        const QString url = QStringLiteral("http://127.0.0.1:%1/description.xml").arg(server.port());
        QCOMPARE(client.get(url, soon()), QByteArray("<root/>"));
        // A GET, unlike a POST, goes out as HTTP/1.1 with no Connection, Content-Type or
        // Content-Length lines, and its Host line carries the port because it is not 80.
        QCOMPARE(server.requests().at(0).bytes,
            "GET /description.xml HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n" + Accept
                + "Accept-Encoding: identity\r\n" + Agent + "\r\n");
    }

    void targetIsNotEscaped()
    {
        RawServer server([](const auto &) { return RawServer::Response { okReply("OK"), true }; }, 80);
        HttpClient client;
        // The path and query go out as given: a space stays a space, "#frag" and what follows are
        // left off, and a non-ASCII character is not percent-encoded.
        client.post(QStringLiteral("http://127.0.0.1/orvex/x.php?wraddr&wraddre=http://s/a b.mp3"), soon());
        client.post(QStringLiteral("http://127.0.0.1/orvex/x.php?wraddr&wraddre=http://s/a#frag"), soon());
        client.post(QStringLiteral("http://127.0.0.1/orvex/x.php?wraddr&wraddre=http://s/Café"), soon());
        const auto requests = server.requests();
        QVERIFY(requests.at(0).bytes.starts_with("POST /orvex/x.php?wraddr&wraddre=http://s/a b.mp3 HTTP/1.0\r\n"));
        QVERIFY(requests.at(1).bytes.starts_with("POST /orvex/x.php?wraddr&wraddre=http://s/a HTTP/1.0\r\n"));
        // Worked: "Café" leaves as "Caf?", a single '?' standing where the é was.
        QVERIFY(requests.at(2).bytes.starts_with("POST /orvex/x.php?wraddr&wraddre=http://s/Caf? HTTP/1.0\r\n"));
    }

    void replies_data()
    {
        // Each row gives the raw reply, the body expected back and the failure message expected;
        // an empty message means the call must succeed.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        QTest::newRow("content-length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello")
                                        << QByteArray("hello") << "";
        QTest::newRow("chunked") << QByteArray(
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nhel\r\n2\r\nlo\r\n0\r\n\r\n")
                                 << QByteArray("hello") << "";
        QTest::newRow("until close") << QByteArray("HTTP/1.0 200 OK\r\n\r\nhello") << QByteArray("hello") << "";
        QTest::newRow("100 skipped") << QByteArray(
            "HTTP/1.1 100 Continue\r\nX: y\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
                                     << QByteArray("ok") << "";
        QTest::newRow("204") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << QByteArray() << "";
        // A body shorter than its Content-Length, 4 of 100 bytes, fails as a closed connection,
        // and no partial body is returned.
        QTest::newRow("content cut short") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalf")
                                           << QByteArray() << "Connection Closed Gracefully.";
        // When a non-2xx reply is also cut short, its status line is the failure reported, not the
        // close.
        QTest::newRow("content cut short of a 404")
            << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 100\r\n\r\nhalf") << QByteArray()
            << "HTTP/1.1 404 Not Found";
        // A close inside the header block, once the status line is whole, is expected to end the
        // call without failure and with an empty body.
        QTest::newRow("closed in headers after the status line")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Le") << QByteArray() << "";
        QTest::newRow("closed before the status line")
            << QByteArray() << QByteArray() << "Connection Closed Gracefully.";
        // By contrast, a close before the status line is complete ("HTTP/1.1 20") fails as a
        // closed connection.
        QTest::newRow("closed inside the status line")
            << QByteArray("HTTP/1.1 20") << QByteArray() << "Connection Closed Gracefully.";
        QTest::newRow("closed inside chunked body")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhe") << QByteArray()
            << "Connection Closed Gracefully.";
        QTest::newRow("404") << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!") << QByteArray()
                             << "HTTP/1.1 404 Not Found";
        // A redirect is reported as a failure with its status line; its Location is not fetched.
        QTest::newRow("302 not followed")
            << QByteArray("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1/else\r\nContent-Length: 0\r\n\r\n")
            << QByteArray() << "HTTP/1.1 302 Found";
        QTest::newRow("500 odd reason") << QByteArray("HTTP/1.0 500 Oops here\r\n\r\n") << QByteArray()
                                        << "HTTP/1.0 500 Oops here";
    }
    void replies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        // The lambda captures the row's reply by reference and gives it to every request, closing
        // afterwards, which is what lets the "until close" row end its body.
        RawServer server([&](const auto &) { return RawServer::Response { reply.toStdString(), true }; }, 80);
        HttpClient client;
        QByteArray got;
        // got keeps its empty value when post throws, so a failing row also checks that no partial
        // body reached the caller.
        const QString message
            = failureOf([&] { got = client.post(QStringLiteral("http://127.0.0.1/orvex/x"), soon()); });
        QCOMPARE(message, failure.isEmpty() ? QStringLiteral("<no failure>") : failure);
        QCOMPARE(got, body);
    }

    void refusedConnection()
    {
        // Nothing is expected to listen on loopback port 9, so the connect is refused; the failure
        // text is the socket error number and its text, separated by CR LF.
        HttpClient client;
        QCOMPARE(failureOf([&] { client.post(QStringLiteral("http://127.0.0.1:9/orvex/x"), soon()); }),
            QStringLiteral("Socket Error # 111\r\nConnection refused"));
    }

    void silentDeviceTimesOut()
    {
        // The third field makes the server take the request and never answer.
        RawServer server([](const auto &) { return RawServer::Response { {}, false, true }; });
        // The dripping test names 300 ms the per-read bound; the check below needs the silent read
        // to fail within 3 s, far short of the 5000 ms value.
        HttpClient client({ milliseconds(5000), milliseconds(300) });
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(failureOf([&] { client.get(QStringLiteral("http://127.0.0.1:%1/x").arg(server.port()), soon()); }),
            QStringLiteral("Socket Error # 110\r\nConnection timed out"));
        QVERIFY(clock.elapsed() < 3000);
    }

    void oversizeReplies()
    {
        // The reply depends on the path: /big announces a 20,000,000-byte body, above the 16 MiB
        // (16,777,216-byte) cap, and any other path gets one 70,000-byte header line, above the 64
        // KiB (65,536-byte) header cap.
        RawServer server([](const RawServer::Request &r) {
            if (r.bytes.find("/big") != std::string::npos)
                return RawServer::Response { "HTTP/1.1 200 OK\r\nContent-Length: 20000000\r\n\r\n", true };
            return RawServer::Response { "HTTP/1.1 200 OK\r\nX: " + std::string(70000, 'a') + "\r\n\r\n", true };
        });
        HttpClient client;
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
        // The size failure, not a close failure, is expected even though the server closes right
        // after the headers, so the announced length is checked before any body is read.
        QCOMPARE(failureOf([&] { client.get(base + QStringLiteral("/big"), soon()); }),
            QStringLiteral("The reply is larger than 16 MiB."));
        QCOMPARE(failureOf([&] { client.get(base + QStringLiteral("/head"), soon()); }),
            QStringLiteral("The reply's header block is larger than 64 KiB."));
    }

    void everyPostOnANewConnection()
    {
        // The server asks for keep-alive and never closes, yet the two POSTs must arrive on two
        // connections, as the connection ids compared below show.
        RawServer server(
            [](const auto &) { return RawServer::Response { okReply("OK", "Connection: keep-alive\r\n") }; }, 80);
        HttpClient client;
        client.post(QStringLiteral("http://127.0.0.1/a"), soon());
        client.post(QStringLiteral("http://127.0.0.1/b"), soon());
        const auto requests = server.requests();
        QCOMPARE(requests.size(), size_t(2));
        QVERIFY(requests.at(0).connection != requests.at(1).connection);
    }

    void getsShareAConnection()
    {
        // GETs to a server that keeps the connection open reuse it: both requests carry the same
        // connection id.
        RawServer server([](const auto &) { return RawServer::Response { okReply("OK") }; });
        HttpClient client;
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
        client.get(base + QStringLiteral("/a"), soon());
        client.get(base + QStringLiteral("/b"), soon());
        const auto requests = server.requests();
        QCOMPARE(requests.at(0).connection, requests.at(1).connection);
    }

    // Devices close idle connections; the next GET must not fail for it.
    void getAfterDeviceClosedIdleConnection()
    {
        RawServer server([](const auto &) { return RawServer::Response { okReply("OK") }; });
        HttpClient client;
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
        client.get(base + QStringLiteral("/a"), soon());
        // After the first GET the server closes its idle connections, and the 100 ms wait lets
        // that close reach the client; the next GET must then open a second connection and
        // succeed, as the count of 2 shows.
        server.closeIdle();
        QTest::qWait(100);
        QCOMPARE(client.get(base + QStringLiteral("/b"), soon()), QByteArray("OK"));
        QCOMPARE(server.connections(), 2);
    }

    // The device drops the kept-alive connection just as the request arrives:
    // sent once more on a new connection.
    void getRepeatedWhenReusedConnectionDropsRequest()
    {
        // served counts requests on connection 0 only; the second of them, /b sent over the reused
        // connection, is answered by a close with no reply bytes.
        int served = 0;
        RawServer server([&](const RawServer::Request &r) {
            if (r.connection == 0 && ++served == 2)
                return RawServer::Response { {}, true };
            return RawServer::Response { okReply("OK") };
        });
        HttpClient client;
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
        client.get(base + QStringLiteral("/a"), soon());
        QCOMPARE(client.get(base + QStringLiteral("/b"), soon()), QByteArray("OK"));
        const auto requests = server.requests();
        // Worked: /a on connection 0, /b on connection 0 dropped, then /b again on connection 1,
        // three requests in all, with the repeat last.
        QCOMPARE(requests.size(), size_t(3));
        QVERIFY(requests.at(2).bytes.starts_with("GET /b "));
        QCOMPARE(requests.at(2).connection, 1);
    }

    void postIsNeverRepeated()
    {
        // Every request is closed without a reply; unlike the GET case, the POST fails at once and
        // the server records a single request.
        RawServer server([](const auto &) { return RawServer::Response { {}, true }; }, 80);
        HttpClient client;
        QCOMPARE(failureOf([&] { client.post(QStringLiteral("http://127.0.0.1/x"), soon()); }),
            QStringLiteral("Connection Closed Gracefully."));
        QCOMPARE(server.requests().size(), size_t(1));
    }

    // Each client has its own store; a cookie goes back only where it belongs,
    // and cookies of failing replies are kept too.
    void cookies()
    {
        // Three replies: /setpost sets p=1 for /orvex, /fail is a 404 that sets f=2 for /, and any
        // other path gets a plain OK; all close after replying.
        RawServer server(
            [](const RawServer::Request &r) {
                if (r.bytes.find("/setpost") != std::string::npos)
                    return RawServer::Response { okReply("OK", "Set-Cookie: p=1; Path=/orvex\r\n"), true };
                if (r.bytes.find("/fail") != std::string::npos)
                    return RawServer::Response {
                        "HTTP/1.1 404 Not Found\r\nSet-Cookie: f=2; Path=/\r\nContent-Length: 0\r\n\r\n", true
                    };
                return RawServer::Response { okReply("OK"), true };
            },
            80);
        // ht and hdown are two separate clients, so a cookie one of them receives must never
        // appear in the other's requests.
        HttpClient ht, hdown;
        ht.post(QStringLiteral("http://127.0.0.1/orvex/setpost"), soon());
        ht.post(QStringLiteral("http://127.0.0.1/orvex/next"), soon());
        ht.post(QStringLiteral("http://127.0.0.1/other/path"), soon());
        hdown.get(QStringLiteral("http://127.0.0.1/orvex/file"), soon());
        failureOf([&] { hdown.get(QStringLiteral("http://127.0.0.1/fail"), soon()); });
        hdown.get(QStringLiteral("http://127.0.0.1/orvex/again"), soon());
        const auto r = server.requests();
        // Index by index: 0 is /orvex/setpost before any cookie; 1 is /orvex/next, inside p=1's
        // path; 2 is /other/path, outside it; 3 is hdown's first request; 4 is hdown's /fail; 5 is
        // /orvex/again, which carries f=2 from the 404 and not ht's p=1.
        QCOMPARE(r.size(), size_t(6));
        QVERIFY(r[0].bytes.find("Cookie:") == std::string::npos);
        QVERIFY(r[1].bytes.find("\r\nCookie: p=1\r\n") != std::string::npos);
        QVERIFY(r[2].bytes.find("Cookie:") == std::string::npos);
        QVERIFY(r[3].bytes.find("Cookie:") == std::string::npos);
        QVERIFY(r[5].bytes.find("\r\nCookie: f=2\r\n") != std::string::npos);
        QVERIFY(r[5].bytes.find("p=1") == std::string::npos);
    }

    void readerTakesBuffers()
    {
        // parse reads a whole reply from one buffer with no socket; the Connection: close header
        // shows up as keepAlive false.
        const HttpReply reply
            = ReplyReader::parse("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok");
        QCOMPARE(reply.status, 200u);
        QCOMPARE(reply.statusLine, QByteArray("HTTP/1.1 200 OK"));
        QCOMPARE(reply.body, QByteArray("ok"));
        QVERIFY(!reply.keepAlive);
    }

    void badUrls()
    {
        HttpClient client;
        // Both an empty string and a string that is not a URL fail with the text quoted in single
        // quotes.
        QCOMPARE(failureOf([&] { client.get(QString(), soon()); }), QStringLiteral("Invalid URL: ''"));
        QCOMPARE(failureOf([&] { client.get(QStringLiteral("X- x"), soon()); }), QStringLiteral("Invalid URL: 'X- x'"));
    }

    // Replies that browsers read, read the same way.
    void tolerantReplies_data()
    {
        // Same columns as replies, but the rows go straight to ReplyReader::parse with no server
        // in between.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        QTest::newRow("no reason phrase")
            << QByteArray("HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok") << QByteArray("ok") << "";
        QTest::newRow("404 without reason keeps its line")
            << QByteArray("HTTP/1.1 404\r\nContent-Length: 0\r\n\r\n") << QByteArray() << "HTTP/1.1 404";
        QTest::newRow("bare LF") << QByteArray("HTTP/1.1 200 OK\nContent-Length: 2\n\nok") << QByteArray("ok") << "";
        QTest::newRow("header line without a colon")
            << QByteArray("HTTP/1.1 200 OK\r\nGarbage here\r\nContent-Length: 2\r\n\r\nok") << QByteArray("ok") << "";
        QTest::newRow("folded and malformed names ignored")
            << QByteArray("HTTP/1.1 200 OK\r\n  folded: x\r\nBad Name: y\r\nContent-Length: 2\r\n\r\nok")
            << QByteArray("ok") << "";
        // "1;ext=1" is a chunk of size 1 whose extension is skipped, so the body is "ok" followed
        // by "!".
        QTest::newRow("LF-only chunk lines")
            << QByteArray("HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n2\nok\n1;ext=1\n!\n0\n\n")
            << QByteArray("ok!") << "";
        // With both framings present, the chunked one decides: the 100-byte Content-Length is
        // ignored and no close is waited for.
        QTest::newRow("chunked wins over Content-Length") << QByteArray(
            "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n")
                                                          << QByteArray("ok") << "";
        QTest::newRow("line break before the status line")
            << QByteArray("\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok") << QByteArray("ok") << "";
        QTest::newRow("trailer read") << QByteArray(
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\nX: y\r\n\r\n")
                                      << QByteArray("ok") << "";
        // A reply that does not start with an HTTP status line fails in parsing instead of being
        // read as a body.
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << QByteArray()
                                  << "Invalid HTTP reply: bad status line";
        // Twenty digits of chunk size still parse as 2, so the size is read by value and not by a
        // fixed number of digits.
        QTest::newRow("chunk size with leading zeros") << QByteArray(
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n00000000000000000002\r\nok\r\n0\r\n\r\n")
                                                       << QByteArray("ok") << "";
        QTest::newRow("bad chunk size") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n")
                                        << QByteArray() << "Invalid HTTP reply: bad chunk size";
    }
    void tolerantReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        QString message = QStringLiteral("<no failure>");
        HttpReply parsed;
        try {
            parsed = ReplyReader::parse(reply);
            // parse does not fail on a non-2xx status itself; the test turns it into the
            // status-line message the client reports, so the expected texts match those of
            // replies.
            if (parsed.status < 200 || parsed.status >= 300)
                message = QString::fromLatin1(parsed.statusLine);
        } catch (const Failure &f) {
            message = f.message();
        }
        QCOMPARE(message, failure.isEmpty() ? QStringLiteral("<no failure>") : failure);
        // The body is compared only for rows expected to succeed, since parsed keeps its default
        // value after a throw.
        if (failure.isEmpty())
            QCOMPARE(parsed.body, body);
    }

    // Endless framing fails at its own limit, having taken a bounded number of
    // bytes: the reader never holds more than that.
    void readerLimits_data()
    {
        // Each row starts the reader with start, then feeds repeat up to 100,000 times; the reader
        // must throw the row's failure before fed passes maxBytes.
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("repeat"); // fed for ever after the start
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("maxBytes"); // fed at most before the failure
        const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        // Worked: the line "1;x=" grows by 4,096 bytes per feed and passes the 4 KiB chunk-line
        // limit within two feeds, far below the 64 KiB allowed.
        QTest::newRow("chunk-size line without an end")
            << chunked + "1;x=" << QByteArray(4096, 'a') << "The reply's chunk line is longer than 4 KiB." << 64 * 1024;
        // Each trailer line is 16 bytes, so the 64 KiB trailer limit is passed after about 4,096
        // feeds, some 64 KiB of input, under the 256 KiB allowed.
        QTest::newRow("endless trailer") << chunked + "0\r\n"
                                         << QByteArray("X-Trailer: yes\r\n")
                                         << "The reply's trailer is larger than 64 KiB." << 256 * 1024;
        // Each interim reply is 25 bytes, so after eight of them, 200 bytes, the ninth fails, far
        // below the 64 KiB allowed.
        QTest::newRow("1,000 interim replies") << QByteArray() << QByteArray("HTTP/1.1 100 Continue\r\n\r\n")
                                               << "Invalid HTTP reply: more than 8 interim replies" << 64 * 1024;
        QTest::newRow("endless header") << QByteArray("HTTP/1.1 200 OK\r\n") << QByteArray("X: y\r\n")
                                        << "The reply's header block is larger than 64 KiB." << 256 * 1024;
        // Each feed adds 65,536 body bytes; 16 MiB is 256 such feeds, and maxBytes leaves 2 MiB of
        // slack over the cap.
        QTest::newRow("endless body") << QByteArray("HTTP/1.0 200 OK\r\n\r\n") << QByteArray(65536, 'b')
                                      << "The reply is larger than 16 MiB." << 18 * 1024 * 1024;
        // Each repeat is a 0x1000 = 4,096-byte chunk plus its 6-byte size line and 2-byte CR LF,
        // 4,104 bytes in all; the 16 MiB cap is reached after 4,096 chunks.
        QTest::newRow("endless chunks") << chunked << QByteArray("1000\r\n") + QByteArray(4096, 'c') + "\r\n"
                                        << "The reply is larger than 16 MiB." << 18 * 1024 * 1024;
    }
    void readerLimits()
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, repeat);
        QFETCH(QString, failure);
        QFETCH(int, maxBytes);
        // The reader is fed directly with no socket, so the limits are tested on the bytes alone.
        ReplyReader reader(false);
        qsizetype fed = 0;
        QString message;
        try {
            reader.feed(std::string_view(start.constData(), std::size_t(start.size())));
            // fed grows only after feed returns, so it counts the bytes accepted before the
            // failing call and not those of that call.
            fed += start.size();
            for (int i = 0; i < 100000; ++i) {
                reader.feed(std::string_view(repeat.constData(), std::size_t(repeat.size())));
                fed += repeat.size();
            }
        } catch (const Failure &f) {
            message = f.message();
        }
        // If the loop ends without a throw, message stays empty and this comparison fails, so an
        // unbounded reader cannot pass by running out of rounds.
        QCOMPARE(message, failure);
        QVERIFY2(fed <= maxBytes, qPrintable(QString::number(fed)));
    }

    // A byte dripped just inside the per-read bound still ends at the action's deadline.
    void drippingReplyEndsAtTheDeadline()
    {
        RawServer server([](const auto &) {
            // The fourth field drips the reply a byte every 100 ms, inside the client's 300 ms
            // per-read bound, so no single read ever times out.
            return RawServer::Response { okReply(std::string(200, 'd')), true, false, 100 };
        });
        HttpClient client({ milliseconds(1000), milliseconds(300) });
        QElapsedTimer clock;
        clock.start();
        // The action's 1 s deadline, not a per-read timeout, is what must end this call, and it is
        // reported as a timeout.
        const QString message = failureOf([&] {
            client.get(QStringLiteral("http://127.0.0.1:%1/x").arg(server.port()), deadlineIn(milliseconds(1000)));
        });
        QCOMPARE(message, QStringLiteral("Socket Error # 110\r\nConnection timed out"));
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed()))); // the whole reply takes 25 s
    }

    // A reset is never the end of a reply, whatever it came after: a volume
    // file cut to "10" must not become volume 10.
    void resetIsAFailure_data()
    {
        QTest::addColumn<QByteArray>("reply");
        // Each row is a reply the server cuts with a reset right after sending it; the "10" in
        // each looks like a complete value and must not be returned.
        QTest::newRow("inside an announced body") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n10");
        QTest::newRow("a body delimited by the close") << QByteArray("HTTP/1.0 200 OK\r\n\r\n10");
        QTest::newRow("inside a chunked body")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\n10");
        QTest::newRow("after the status line") << QByteArray("HTTP/1.1 200 OK\r\n");
    }
    void resetIsAFailure()
    {
        QFETCH(QByteArray, reply);
        RawServer server([&](const auto &) {
            // The fifth field makes the server reset the connection instead of closing it; the
            // close flag is false and nothing is dripped.
            return RawServer::Response { reply.toStdString(), false, false, 0, true };
        });
        HttpClient client;
        // body stays "untouched" only if get throws before returning, so the check below proves no
        // part of a cut reply reached the caller.
        QByteArray body = "untouched";
        const QString message = failureOf(
            [&] { body = client.get(QStringLiteral("http://127.0.0.1:%1/orvex/vol").arg(server.port()), soon()); });
        QCOMPARE(message, QStringLiteral("Socket Error # 104\r\nConnection reset by peer"));
        QCOMPARE(body, QByteArray("untouched"));
    }

    // Limits chosen as large as they go saturate instead of wrapping round to
    // small numbers.
    void limitsSaturate()
    {
        // Every limit at the largest value its type holds; maxTotal must then be exactly SIZE_MAX.
        const ReplyLimits huge { SIZE_MAX, SIZE_MAX, SIZE_MAX, INT_MAX };
        QCOMPARE(huge.maxTotal(), SIZE_MAX);
        // Worked: adding the 64-byte limits to SIZE_MAX − 10 already passes SIZE_MAX, so a
        // wrapping sum would come out small; maxTotal must give SIZE_MAX instead.
        const ReplyLimits hugeBody { 64, SIZE_MAX - 10, 64, 8 };
        QCOMPARE(hugeBody.maxTotal(), SIZE_MAX);
        // A full parse with the huge limits shows they do not make a small reply fail.
        const HttpReply reply = ReplyReader::parse(
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n", false, huge);
        QCOMPARE(reply.body, QByteArray("ok"));
    }

    void cookiesOfAReplyCutInItsBody()
    {
        int served = 0;
        // The first request gets a chunked reply that sets c=1 and closes after 2 of 5 announced
        // chunk bytes; every later request gets OK.
        RawServer server([&](const auto &) {
            if (served++ == 0)
                return RawServer::Response {
                    "HTTP/1.1 200 OK\r\nSet-Cookie: c=1; Path=/\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", true
                };
            return RawServer::Response { okReply("OK"), true };
        });
        HttpClient client;
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
        // The first GET fails as a closed connection, yet the cookie from its header block is
        // kept: the next GET carries it.
        QCOMPARE(failureOf([&] { client.get(base + QStringLiteral("/a"), soon()); }),
            QStringLiteral("Connection Closed Gracefully."));
        client.get(base + QStringLiteral("/b"), soon());
        QVERIFY(server.requests().at(1).bytes.find("\r\nCookie: c=1\r\n") != std::string::npos);
    }

    void failingGetKeepsItsConnection()
    {
        // /missing gets a 404 with its full 2-byte body and the connection left open; any other
        // path gets OK.
        RawServer server([](const RawServer::Request &r) {
            if (r.bytes.find("/missing") != std::string::npos)
                return RawServer::Response { "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno" };
            return RawServer::Response { okReply("OK") };
        });
        HttpClient client;
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
        QCOMPARE(failureOf([&] { client.get(base + QStringLiteral("/missing"), soon()); }),
            QStringLiteral("HTTP/1.1 404 Not Found"));
        // After the 404, whose announced body was sent in full, the next GET goes over the same
        // connection: one connection in all.
        QCOMPARE(client.get(base + QStringLiteral("/there"), soon()), QByteArray("OK"));
        QCOMPARE(server.connections(), 1);
    }

    // A LOCATION is fetched only from the address that sent it, and only when
    // that is another single host: another host, by address or by a name
    // that resolves elsewhere, and this computer or no single host even as
    // the sender, are refused before any connection.
    void namedAddressesRefused_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("failure");
        const QString noDevice = "%1 is not the address of a device on the network";
        const QString other = "The LOCATION names %1, another host than the one that sent it";
        QTest::newRow("loopback") << "127.0.0.1"
                                  << "127.0.0.1" << noDevice.arg("127.0.0.1");
        QTest::newRow("loopback by name") << "localhost"
                                          << "127.0.0.1" << noDevice.arg("127.0.0.1");
        QTest::newRow("unspecified") << "0.0.0.0"
                                     << "0.0.0.0" << noDevice.arg("0.0.0.0");
        QTest::newRow("multicast") << "239.255.255.250"
                                   << "239.255.255.250" << noDevice.arg("239.255.255.250");
        QTest::newRow("broadcast") << "255.255.255.255"
                                   << "255.255.255.255" << noDevice.arg("255.255.255.255");
        // This computer's own address in the private network: a service
        // listening there is not for a device to point the program at.
        QTest::newRow("this computer on the LAN") << "10.77.0.1"
                                                  << "10.77.0.1" << noDevice.arg("10.77.0.1");
        QTest::newRow("0.0.0.0/8") << "0.1.2.3"
                                   << "0.1.2.3" << noDevice.arg("0.1.2.3");
        QTest::newRow("link-local") << "169.254.10.20"
                                    << "169.254.10.20" << noDevice.arg("169.254.10.20");
        QTest::newRow("another address") << "127.0.0.1"
                                         << "10.77.0.20" << other.arg("127.0.0.1");
        QTest::newRow("a name of another address") << "localhost"
                                                   << "10.77.0.20" << other.arg("localhost");
    }
    void namedAddressesRefused()
    {
        QFETCH(QString, host);
        QFETCH(QString, sender);
        QFETCH(QString, failure);
        // The server answers on loopback, so any connection it counts would come from the refused
        // fetch.
        RawServer server([](const auto &) { return RawServer::Response { okReply("<root/>") }; });
        HttpClient client;
        // The asynchronous GET of what a datagram names, run here to its end.
        boost::asio::io_context io;
        GetResult result;
        // The GET is started on io and run until no work is left; the handler stores the result
        // for the checks below.
        getFromSender(io, QStringLiteral("http://%1:%2/d.xml").arg(host).arg(server.port()), soon(), 1024, sender,
            [&result](const GetResult &r) { result = r; });
        io.run();
        QCOMPARE(result.failure, failure);
        // The 100 ms wait gives a stray connection time to reach the server before the counts are
        // checked.
        QTest::qWait(100);
        QCOMPARE(server.connections(), 0);
        QVERIFY(server.requests().empty());
        // The same address in a file request of the program's own is fetched.
        QCOMPARE(
            client.get(QStringLiteral("http://127.0.0.1:%1/d.xml").arg(server.port()), soon()), QByteArray("<root/>"));
    }

    // Each call takes its action's stop: a stop ends the wait under way at
    // once, and a stop that comes as a call ends never reaches the next call
    // of another action on the same client.
    void stopEndsTheWaitOfItsActionOnly()
    {
        RawServer server([](const RawServer::Request &r) {
            if (r.bytes.find("/silent") != std::string::npos)
                return RawServer::Response { {}, false, true };
            return RawServer::Response { okReply("fine") };
        });
        HttpClient client;
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
        // first is stopped from another thread after 200 ms while the GET waits on a server that
        // never answers.
        std::stop_source first;
        std::thread stopper([&first] {
            std::this_thread::sleep_for(milliseconds(200));
            first.request_stop();
        });
        QElapsedTimer clock;
        clock.start();
        // The call must fail with "Cancelled" within 300 ms of the start, so it ends about as soon
        // as the stop comes.
        QCOMPARE(
            failureOf([&] { client.get(base + "/silent", soon(), first.get_token()); }), QStringLiteral("Cancelled"));
        QVERIFY2(clock.elapsed() < 300, qPrintable(QString::number(clock.elapsed())));
        stopper.join();
        // The next action's call goes through on the same client.
        std::stop_source second;
        // A fresh stop source on the same client succeeds: the first action's stop leaves nothing
        // behind.
        QCOMPARE(client.get(base + "/fine", soon(), second.get_token()), QByteArray("fine"));
        // A stop asked while a call ends lands on that call or on nothing.
        for (int i = 0; i < 50; ++i) {
            // Each round stops a token from another thread while the GET may be running or already
            // done; either outcome is allowed, but a failure must be of kind Cancelled.
            std::stop_source racing;
            std::thread late([&racing] { racing.request_stop(); });
            try {
                client.get(base + "/fine", soon(), racing.get_token());
            } catch (const Failure &f) {
                QCOMPARE(f.kind(), Failure::Kind::Cancelled);
            }
            late.join();
            // The next call, on a token never stopped, must succeed every round: a stop that came
            // after its call ended never carries over to this one.
            QCOMPARE(client.get(base + "/fine", soon(), second.get_token()), QByteArray("fine"));
        }
    }

    // The actions' requests go to the addresses boxes sent from: a URL that
    // names a host by name is refused before any lookup or connection.
    void actionsTakeAddressesOnly()
    {
        HttpClient client;
        // The messages name the host as written in the URL, and no server is needed since nothing
        // is looked up.
        QCOMPARE(failureOf([&] { client.get(QStringLiteral("http://localhost/orvex/vol"), soon()); }),
            QStringLiteral("localhost is not an IPv4 address"));
        QCOMPARE(failureOf([&] { client.post(QStringLiteral("http://box.example/orvex/x"), soon()); }),
            QStringLiteral("box.example is not an IPv4 address"));
    }

    void descriptionBound()
    {
        // The 2000-byte body is within the 65,536 first limit but over the 1024 second one; the {}
        // passes an empty stop token.
        RawServer server([](const auto &) { return RawServer::Response { okReply(std::string(2000, 'x')) }; });
        HttpClient client;
        try {
            client.get(QStringLiteral("http://127.0.0.1:%1/d.xml").arg(server.port()), soon(), {},
                ReplyLimits { 65536, 1024 });
            QFAIL("no failure");
        } catch (const Failure &f) {
            // 1024 bytes is reported as "1 KiB", and the Failure carries the TooLarge kind.
            QCOMPARE(f.message(), QStringLiteral("The reply is larger than 1 KiB."));
            QCOMPARE(f.kind(), Failure::Kind::TooLarge);
        }
    }

    void controlCharactersAreNeverSent_data()
    {
        QTest::addColumn<QString>("url");
        // Each row puts a control character into a different part of the URL; since targets are
        // sent unescaped, CR LF in the query would otherwise start a new header line.
        QTest::newRow("CR LF in the query")
            << "http://127.0.0.1/orvex/dlnastop.php?sto&ip=1&port=49152\r\nX-Injected: yes";
        QTest::newRow("tab in the path") << "http://127.0.0.1/or\tvex";
        QTest::newRow("DEL") << "http://127.0.0.1/orvex\x7f";
        QTest::newRow("LF in the host") << "http://127.0.0.1\n/orvex";
    }
    void controlCharactersAreNeverSent()
    {
        QFETCH(QString, url);
        RawServer server([](const auto &) { return RawServer::Response { okReply("OK"), true }; }, 80);
        HttpClient client;
        // Only the tail of the message is checked, and the server must have recorded no request,
        // so the refusal comes before any bytes are written.
        QVERIFY(failureOf([&] {
            client.post(url, soon());
        }).contains("was not sent: its address holds a control character"));
        QVERIFY(server.requests().empty());
    }

    // A station address goes into the query with exactly the characters that
    // would break it encoded; everything that worked before is unchanged.
    void stationAddressesInTheQuery_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("sent");
        // Each row is a station address and how it appears after "wraddre=" or "fil=": characters
        // that would end or split the query value, or that are not printable ASCII, are
        // percent-encoded, while ':', '/', '?', '=' and an existing "%20" stay.
        QTest::newRow("plain") << "http://stream.example/a.mp3?x=1"
                               << "http://stream.example/a.mp3?x=1";
        QTest::newRow("percent kept") << "http://s/a%20b.mp3"
                                      << "http://s/a%20b.mp3";
        QTest::newRow("space") << "http://s/a b.mp3"
                               << "http://s/a%20b.mp3";
        QTest::newRow("hash") << "http://s/a#b"
                              << "http://s/a%23b";
        QTest::newRow("ampersand") << "http://s/?id=1&fmt=mp3"
                                   << "http://s/?id=1%26fmt=mp3";
        QTest::newRow("plus") << "http://s/a+b"
                              << "http://s/a%2Bb";
        // Worked: é is the two UTF-8 bytes C3 A9, each written as %XX; the character beyond the
        // BMP becomes its four UTF-8 bytes.
        QTest::newRow("non-ASCII") << "http://s/Café"
                                   << "http://s/Caf%C3%A9";
        QTest::newRow("beyond the BMP") << "http://s/\U0001F3B5"
                                        << "http://s/%F0%9F%8E%B5";
        QTest::newRow("control") << "http://s/a\tb"
                                 << "http://s/a%09b";
    }
    void stationAddressesInTheQuery()
    {
        QFETCH(QString, station);
        QFETCH(QString, sent);
        // The same encoding serves two endpoints, the web-radio start command and the DLNA
        // playlist, each with the station as its last query value.
        QCOMPARE(endpoints::webRadioAddress(station), "/orvex/el/php_command_startstop.php?wraddr&wraddre=" + sent);
        QCOMPARE(endpoints::dlnaPlaylist("10.0.0.2", "1400", station),
            "/orvex/dlnaplaylist.php?filep&ip=10.0.0.2&port=1400&fil=" + sent);
    }

    // The renderer port comes from the box's description: it goes into the
    // DLNA queries encoded as a station address is, digits as they are.
    void rendererPortInTheQuery_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("sent");
        // The port is taken as text, not as a number, so anything in it is encoded like a station
        // address and an empty port stays empty.
        QTest::newRow("digits") << "49152"
                                << "49152";
        QTest::newRow("hash") << "1400#x"
                              << "1400%23x";
        QTest::newRow("ampersand") << "1400&fil=evil"
                                   << "1400%26fil=evil";
        QTest::newRow("blank") << "14 00"
                               << "14%2000";
        QTest::newRow("empty") << ""
                               << "";
    }
    void rendererPortInTheQuery()
    {
        QFETCH(QString, port);
        QFETCH(QString, sent);
        // Four DLNA endpoints carry the port; in dlnaVolume and dlnaPlaylist more fields follow
        // it, so an unencoded '&' there would let the port add query fields of its own.
        QCOMPARE(endpoints::dlnaStop("10.0.0.2", port), "/orvex/dlnastop.php?sto&ip=10.0.0.2&port=" + sent);
        QCOMPARE(endpoints::dlnaPlay("10.0.0.2", port), "/orvex/dlnaplay.php?pla&ip=10.0.0.2&port=" + sent);
        QCOMPARE(endpoints::dlnaVolume("10.0.0.2", port, "30"),
            "/orvex/dlnavolume.php?vol&ip=10.0.0.2&port=" + sent + "&volv=30");
        QCOMPARE(endpoints::dlnaPlaylist("10.0.0.2", port, "http://s/a"),
            "/orvex/dlnaplaylist.php?filep&ip=10.0.0.2&port=" + sent + "&fil=http://s/a");
    }
};

// Runs the tests without a GUI application; QTest::qWait still runs the event loop for the pauses
// above.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_http_client.moc"
