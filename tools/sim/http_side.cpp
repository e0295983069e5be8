// The HTTP side of a simulated box: the connections on port 80 and on the
// renderer port, the web application's commands, state files and pages, and
// the delivery of each reply with its faults.

#include "device.h"
#include "faults.h"
#include "sim_log.h"

#include <QJsonArray>
#include <QNetworkDatagram>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

#include <cstdio>

namespace {

// One accepted connection: reads requests, answers each, keeps HTTP/1.1
// connections open until they have been idle for the box's idle time.
class Connection : public QObject
{
public:
    // Parenting the connection to its socket ties their lifetimes together: when the socket is
    // deleted after the peer disconnects, the connection and its idle timer are deleted with it.
    Connection(Device *device, QTcpSocket *socket, bool renderer)
        : QObject(socket)
        , m_device(device)
        , m_socket(socket)
        , m_renderer(renderer)
    {
        connect(socket, &QTcpSocket::readyRead, this, &Connection::readRequests);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        m_idle.setSingleShot(true);
        // The idle timer only disconnects the socket; deletion follows through the disconnected
        // signal connected above.
        connect(&m_idle, &QTimer::timeout, socket, [socket] { socket->disconnectFromHost(); });
        // Started on accept, so a peer that connects and never sends a request is dropped after
        // idleCloseMs.
        m_idle.start(device->idleCloseMs());
    }

private:
    void readRequests()
    {
        // Bytes can arrive split or with several requests together, so they collect in m_buffer
        // and each loop pass takes off one complete request.
        m_buffer += m_socket->readAll();
        for (;;) {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // The request length is the head, plus the blank line's four bytes, plus the body
            // length from Content-Length; it stays at the head alone when that header is absent.
            qsizetype length = end + 4;
            const QByteArray head = m_buffer.left(end);
            // The header is only looked for after a CRLF, in lowercase, so it never matches inside
            // the request line. The 17 below is the length of this search text.
            const auto cl = head.toLower().indexOf("\r\ncontent-length:");
            if (cl >= 0) {
                const qsizetype lineEnd = head.indexOf("\r\n", cl + 2);
                // A value that does not parse as a number adds nothing. For example,
                // "Content-Length: 12" after a 60-byte head gives a request length of 60 + 4 + 12
                // = 76.
                length += head.mid(cl + 17, lineEnd < 0 ? -1 : lineEnd - cl - 17).trimmed().toInt();
            }
            // The body is not all here yet; the next readyRead resumes with the same buffer.
            if (m_buffer.size() < length)
                return;
            HttpRequest request;
            request.raw = m_buffer.left(length);
            m_buffer.remove(0, length);
            const qsizetype lineEnd = head.indexOf("\r\n");
            // Missing request-line parts come back empty from value(), so a bare "GET" gives an
            // empty target and version.
            const QList<QByteArray> parts = (lineEnd < 0 ? head : head.left(lineEnd)).split(' ');
            request.method = parts.value(0);
            request.target = parts.value(1);
            request.version = parts.value(2);
            const auto q = request.target.indexOf('?');
            request.path = q < 0 ? request.target : request.target.left(q);
            request.query = q < 0 ? QByteArray() : request.target.mid(q + 1);
            // The idle period restarts when each request arrives, not when its reply has finished
            // sending, so a long delay or drip counts against it.
            m_idle.start(m_device->idleCloseMs());
            // A false answer means the reply closes the connection, or none will come. Stopping
            // the timer stops the idle disconnect; with noReply this leaves the socket open
            // indefinitely.
            if (!m_device->answer(m_socket, request, m_renderer)) {
                m_idle.stop();
                return;
            }
        }
    }

    Device *m_device;
    QTcpSocket *m_socket;
    bool m_renderer;
    QByteArray m_buffer;
    QTimer m_idle;
};

// Sends the bytes after the delay, all at once or one byte per drip interval.
void send(QObject *context, QTcpSocket *socket, const Delivery &delivery)
{
    // Every delivery step runs later from a timer, and the socket may be gone by then. The
    // QPointer becomes null once it is deleted, and every lambda checks it first.
    QPointer<QTcpSocket> guard(socket);
    auto finish = [guard, close = delivery.close, reset = delivery.reset] {
        if (!guard)
            return;
        if (reset) {
            // A zero linger makes the close a reset, once the bytes are out.
            guard->waitForBytesWritten(1000);
            // SO_LINGER on with a zero timeout makes the following abort send a TCP reset instead
            // of a normal FIN. The wait above gives the reply up to a second to leave first.
            const linger abort { 1, 0 };
            ::setsockopt(int(guard->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            guard->abort();
        } else if (close) {
            guard->disconnectFromHost();
        }
    };
    // A repeating reply never calls finish, so close and reset do not apply to it; the stream ends
    // only when the peer goes away.
    if (!delivery.repeat.isEmpty()) {
        // The bytes, then the repeated part for as long as the peer reads,
        // never more than 256 KiB ahead of it.
        QTimer::singleShot(
            delivery.delayMs, Qt::PreciseTimer, context, [guard, bytes = delivery.bytes, repeat = delivery.repeat] {
                if (!guard)
                    return;
                // Writes the repeated part until 256 KiB are queued. It is connected to
                // bytesWritten, so each drain the peer causes tops the queue up again.
                auto topUp = [guard, repeat] {
                    while (guard && guard->bytesToWrite() < 256 * 1024)
                        guard->write(repeat);
                };
                QObject::connect(guard, &QTcpSocket::bytesWritten, guard, topUp);
                guard->write(bytes);
                topUp();
            });
        return;
    }
    // Without a drip interval, the whole reply is written in one go after the delay, then closed
    // or reset as the delivery asks.
    if (delivery.dripMs <= 0) {
        QTimer::singleShot(delivery.delayMs, Qt::PreciseTimer, context, [guard, bytes = delivery.bytes, finish] {
            if (!guard)
                return;
            guard->write(bytes);
            finish();
        });
        return;
    }
    auto *drip = new QTimer(context);
    // The byte index is shared between timer ticks through a shared_ptr, because each tick runs
    // the same copied lambda.
    auto sent = std::make_shared<qsizetype>(0);
    QObject::connect(drip, &QTimer::timeout, context, [guard, drip, sent, bytes = delivery.bytes, finish] {
        // One extra tick after the last byte does the finish. For 5 bytes at 100 ms, the bytes go
        // out on ticks 1 to 5 and the close on tick 6, about 600 ms after the delay.
        if (!guard || *sent >= bytes.size()) {
            drip->deleteLater();
            drip->stop();
            if (guard)
                finish();
            return;
        }
        guard->write(bytes.mid((*sent)++, 1));
    });
    // The delay timer uses the drip timer as its context, so if the drip timer is deleted first,
    // the start never fires.
    QTimer::singleShot(delivery.delayMs, Qt::PreciseTimer, drip, [drip, ms = delivery.dripMs] { drip->start(ms); });
}

// Returns the value of name=… from a query string. With rest set, it returns everything after the
// '=', '&' characters included.
QByteArray param(const QByteArray &query, const QByteArray &name, bool rest = false)
{
    const QByteArray key = name + '=';
    // A key not at the start must follow a '&', so "val" does not match inside "interval=".
    qsizetype at = query.startsWith(key) ? 0 : query.indexOf('&' + key);
    if (at < 0)
        return {};
    // Skips the key, plus the leading '&' when there was one. For "volev&val=30" and "val",
    // indexOf gives 5, at becomes 5 + 4 + 1 = 10, and the result is "30".
    at += at == 0 && query.startsWith(key) ? key.size() : key.size() + 1;
    if (rest)
        return query.mid(at);
    const qsizetype end = query.indexOf('&', at);
    return query.mid(at, end < 0 ? -1 : end - at);
}

// Each line ends with CRLF, the last one too; an empty list gives an empty body.
QByteArray lines(const QStringList &list)
{
    QByteArray out;
    for (const auto &line : list)
        out += line.toUtf8() + "\r\n";
    return out;
}

} // namespace

Device::Device(const QJsonObject &config, const QString &statePath)
    : m_config(config)
    , m_statePath(statePath)
    , m_state(DeviceState::withDefaultStations())
{
    m_name = config.value(QStringLiteral("name")).toString(QStringLiteral("Orvex"));
    m_address = config.value(QStringLiteral("address")).toString(QStringLiteral("127.0.0.1"));
    m_rendererPort = quint16(config.value(QStringLiteral("rendererPort")).toInt(49152));
    m_httpPort = quint16(config.value(QStringLiteral("httpPort")).toInt(80));
    m_idleCloseMs = config.value(QStringLiteral("idleCloseMs")).toInt(3000);
    // The state is built in order: the default stations, then the config's state object, then the
    // state file at statePath, given the box's name.
    m_state.fromJson(config.value(QStringLiteral("state")).toObject());
    m_state.load(m_statePath, m_name);
}

// onAfterMs: the box comes on that long after the start (before it, nothing
// answers); offAfterMs: it goes off then, without a goodbye (connections are
// refused, searches go unanswered), as a box unplugged or given a new address.
bool Device::start(QString *error)
{
    // Port 0 lets the system pick a port. Search replies and announcements all leave from this
    // socket, so they carry the box's own address.
    if (!m_ssdpReply.bind(QHostAddress(m_address), 0)) {
        *error = QStringLiteral("%1: cannot bind the SSDP reply socket: %2").arg(m_name, m_ssdpReply.errorString());
        return false;
    }
    const int onAfter = m_config.value(QStringLiteral("onAfterMs")).toInt(0);
    const int offAfter = m_config.value(QStringLiteral("offAfterMs")).toInt(0);
    // The off timer is set whether or not the box starts on, so offAfterMs counts from start, not
    // from switching on.
    if (offAfter > 0)
        QTimer::singleShot(offAfter, this, [this] { setOn(false); });
    // Announcements are scheduled even while the box is still off; they do not check m_on.
    scheduleAnnouncements();
    // A box that comes on later listens for probes right away, but its HTTP ports stay closed
    // until setOn(true).
    if (onAfter > 0) {
        m_on = false;
        QTimer::singleShot(onAfter, this, [this] { setOn(true); });
        return listenForProbes(error);
    }
    // With short-circuit evaluation, probe ports are opened only if both HTTP servers listen.
    return listen(error) && listenForProbes(error);
}

// Turning on reports a listen failure on stderr only, since no caller is left to return it to.
void Device::setOn(bool on)
{
    m_on = on;
    QString error;
    if (on && !listen(&error))
        fprintf(stderr, "orvex-sim: %s\n", qPrintable(error));
    // Closing the servers stops new connections; connections already accepted keep running.
    if (!on) {
        m_http.close();
        m_description.close();
    }
}

bool Device::listen(QString *error)
{
    const QHostAddress address(m_address);
    for (auto [server, port, renderer] :
        { std::tuple { &m_http, m_httpPort, false }, std::tuple { &m_description, m_rendererPort, true } }) {
        if (!server->listen(address, port)) {
            *error = QStringLiteral("%1: cannot listen on %2:%3: %4")
                         .arg(m_name, m_address)
                         .arg(port)
                         .arg(server->errorString());
            return false;
        }
        // Drops any earlier handler first, so each server keeps exactly one newConnection handler,
        // however many times the box is switched on.
        disconnect(server, &QTcpServer::newConnection, this, nullptr);
        connect(server, &QTcpServer::newConnection, this, [this, listener = server, forRenderer = renderer] {
            while (auto *socket = listener->nextPendingConnection())
                new Connection(this, socket, forRenderer);
        });
    }
    return true;
}

// Ports where nothing of the program's should ever arrive (a page's WebRTC
// aimed at another box): every datagram and connection there is logged as
// "probe", with what came.
bool Device::listenForProbes(QString *error)
{
    const QHostAddress address(m_address);
    for (const QJsonValue &value : m_config.value(QStringLiteral("probePorts")).toArray()) {
        const quint16 port = quint16(value.toInt());
        // Each probe port gets both a TCP server and a UDP socket, parented to the device. On
        // failure, the port and any earlier ones stay open, and the function returns at the first
        // failure.
        auto *tcp = new QTcpServer(this);
        auto *udp = new QUdpSocket(this);
        if (!tcp->listen(address, port) || !udp->bind(address, port)) {
            *error = QStringLiteral("%1: cannot listen for probes on port %2").arg(m_name).arg(port);
            return false;
        }
        const QString local = m_address + u':' + QString::number(port);
        connect(tcp, &QTcpServer::newConnection, this, [this, tcp, local] {
            while (QTcpSocket *socket = tcp->nextPendingConnection()) {
                // A probe connection is only logged, then deleted without reading a byte.
                RequestLog::instance().write(QStringLiteral("probe"), m_name,
                    socket->peerAddress().toString() + u':' + QString::number(socket->peerPort()), local, "tcp");
                socket->deleteLater();
            }
        });
        connect(udp, &QUdpSocket::readyRead, this, [this, udp, local] {
            while (udp->hasPendingDatagrams()) {
                // Only the first 64 bytes of each datagram are logged.
                const QNetworkDatagram datagram = udp->receiveDatagram(65536);
                RequestLog::instance().write(QStringLiteral("probe"), m_name,
                    datagram.senderAddress().toString() + u':' + QString::number(datagram.senderPort()), local,
                    "udp " + datagram.data().left(64));
            }
        });
    }
    return true;
}

bool Device::answer(QTcpSocket *socket, const HttpRequest &request, bool renderer)
{
    // Every request is logged raw before any fault applies, including those that get no reply.
    RequestLog::instance().write(QStringLiteral("http"), m_name,
        socket->peerAddress().toString() + u':' + QString::number(socket->peerPort()),
        socket->localAddress().toString() + u':' + QString::number(socket->localPort()), request.raw);

    // The fault is picked per request from path, query, which port the request came on, and the
    // description config.
    const QJsonObject fault = faultFor(m_config.value(QStringLiteral("faults")).toObject(), request.path, request.query,
        renderer, m_config.value(QStringLiteral("description")).toObject());
    if (fault.value(QStringLiteral("noReply")).toBool())
        return false; // keep the connection and never answer
    if (fault.value(QStringLiteral("closeBeforeStatus")).toBool()) {
        socket->disconnectFromHost();
        return false;
    }
    HttpAnswer answer;
    // The renderer port serves only /description.xml.
    if (renderer) {
        // brokenFirstLocation: of the box's LOCATIONs the first answers 404.
        const bool broken
            = m_config.value(QStringLiteral("ssdp")).toObject().value(QStringLiteral("brokenFirstLocation")).toBool()
            && request.query.isEmpty();
        // With brokenFirstLocation, the plain path is answered 404. An extra location such as
        // "/description.xml?n=1" has a query and is still served.
        if (request.path == "/description.xml" && !broken) {
            answer.body = description();
            answer.contentType = "text/xml; charset=\"utf-8\"";
        } else {
            answer.status = 404;
        }
    } else {
        answer.status = handleWebApp(request, answer);
    }
    // Only HTTP/1.1 requests are treated as able to keep the connection.
    const Delivery delivery = deliver(answer, fault, request.version == "HTTP/1.1");
    send(this, socket, delivery);
    // A closing delivery tells the connection to stop parsing further requests.
    return !delivery.close;
}

int Device::handleWebApp(const HttpRequest &request, HttpAnswer &answer)
{
    // orvexApp false: another renderer with a web server of its own, no Orvex
    // web application.
    if (!m_config.value(QStringLiteral("orvexApp")).toBool(true))
        return 404;
    const QByteArray &path = request.path;
    const QByteArray &q = request.query;
    // Matches a command word as the whole query or its first '&'-separated item: "startair" and
    // "startair&x=1" match, "startairx" does not.
    auto first = [&q](const QByteArray &word) { return q == word || q.startsWith(word + '&'); };
    if (request.method == "GET") {
        if (path == "/orvex/desc.txt")
            answer.body = lines(m_state.descs);
        else if (path == "/orvex/url.txt")
            answer.body = lines(m_state.urls);
        else if (path == "/orvex/vol")
            answer.body = QByteArray::number(m_state.vol);
        else if (path == "/orvex/dvol")
            answer.body = QByteArray::number(m_state.dvol);
        else if (path == "/orvex/orvex_index")
            answer.body = QByteArray::number(m_state.orvexIndex);
        else if (path == "/orvex/dlna_index")
            answer.body = QByteArray::number(m_state.dlnaIndex);
        else if (path == "/orvex" || path == "/orvex/" || path == "/orvex/index.html") {
            answer.contentType = "text/html; charset=utf-8";
            // Each load of the index page sets a new random session cookie, in hex.
            answer.headers << "Set-Cookie: orvexsession="
                    + QByteArray::number(QRandomGenerator::global()->generate(), 16) + "; Path=/";
            answer.body = statusPage();
        } else if (path == "/orvex/about.html") {
            answer.contentType = "text/html; charset=utf-8";
            answer.body = "<!DOCTYPE html><html><head><title>About " + m_name.toHtmlEscaped().toUtf8()
                + "</title></head><body><h1>About</h1><p>Orvex simulator</p></body></html>";
        } else if (path == "/orvex/counter.html") {
            // A page that keeps a count in its local storage, one more per load.
            answer.contentType = "text/html; charset=utf-8";
            answer.body = "<!DOCTYPE html><html><head><title>counter</title></head><body><script>"
                          "var n = Number(localStorage.getItem('n') || 0) + 1; localStorage.setItem('n', n);"
                          "document.title = 'count ' + n;</script></body></html>";
        } else
            return 404;
        return 200;
    }
    // Any method but GET and POST, and any unknown path or command below, gives 404 and leaves the
    // state and the state file untouched.
    if (request.method != "POST")
        return 404;
    QByteArray text;
    if (path == "/orvex/el/php_command_startstop.php") {
        if (first("startair")) {
            m_state.player = QStringLiteral("orvex");
            text = "Orvex started";
        } else if (first("stopair")) {
            if (m_state.player == QLatin1String("orvex"))
                m_state.player = QStringLiteral("none");
            text = "Orvex stopped";
        } else if (first("volev")) {
            m_state.vol = param(q, "val").toInt();
            text = "Volume set to " + QByteArray::number(m_state.vol);
        } else if (first("wraddr")) {
            m_state.orvexStream = QString::fromUtf8(param(q, "wraddre", true));
            text = "Station set to " + m_state.orvexStream.toUtf8();
        } else if (first("orvexindex")) {
            m_state.orvexIndex = param(q, "index").toInt();
            text = "Orvex index " + QByteArray::number(m_state.orvexIndex);
        } else if (first("dlnaindex")) {
            m_state.dlnaIndex = param(q, "index").toInt();
            text = "DLNA index " + QByteArray::number(m_state.dlnaIndex);
        } else
            return 404;
    } else if (path == "/orvex/el/php_command_rebshutd.php") {
        if (first("reb"))
            text = "Rebooting device";
        else if (first("shut"))
            text = "Shutting down device";
        else
            return 404;
    } else if (path == "/orvex/dlnastop.php" && first("sto")) {
        // Stopping DLNA clears the player only if DLNA is what is playing; the same rule applies
        // to stopair above.
        if (m_state.player == QLatin1String("dlna"))
            m_state.player = QStringLiteral("none");
        text = "DLNA stopped";
    } else if (path == "/orvex/dlnaplay.php" && first("pla")) {
        m_state.player = QStringLiteral("dlna");
        text = "DLNA playing";
    } else if (path == "/orvex/dlnaplaylist.php" && first("filep")) {
        m_state.dlnaStream = QString::fromUtf8(param(q, "fil", true));
        text = "Playlist set to " + m_state.dlnaStream.toUtf8();
    } else if (path == "/orvex/dlnavolume.php" && first("vol")) {
        // The command word "vol" is matched first, then the value comes from "volv". For
        // "vol&volv=20", "&volv=" is at 3, so the value starts at 9 and is 20.
        m_state.dvol = param(q, "volv").toInt();
        text = "DLNA volume set to " + QByteArray::number(m_state.dvol);
    } else {
        return 404;
    }
    // Every accepted command answers its text, then a line "done".
    answer.body = text + "\r\ndone\r\n";
    // Saved after every accepted POST, including reboot and shutdown, which change nothing.
    m_state.save(m_statePath, m_name);
    return 200;
}

// Strings from the state and the name are HTML-escaped; numbers are written as they are. The cell
// ids let a page or test read each value.
QByteArray Device::statusPage() const
{
    const auto e = [](const QString &s) { return s.toHtmlEscaped().toUtf8(); };
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Orvex " + e(m_name)
        + "</title></head><body style=\"font-family:sans-serif;background:#101418;color:#e8e8e8\">"
          "<h1>"
        + e(m_name)
        + "</h1><table>"
          "<tr><td>Player</td><td id=\"player\">"
        + e(m_state.player)
        + "</td></tr>"
          "<tr><td>System volume</td><td id=\"vol\">"
        + QByteArray::number(m_state.vol)
        + "</td></tr>"
          "<tr><td>DLNA volume</td><td id=\"dvol\">"
        + QByteArray::number(m_state.dvol)
        + "</td></tr>"
          "<tr><td>Web radio</td><td id=\"orvex_stream\">"
        + e(m_state.orvexStream)
        + "</td></tr>"
          "<tr><td>DLNA stream</td><td id=\"dlna_stream\">"
        + e(m_state.dlnaStream)
        + "</td></tr>"
          "</table><p><a id=\"about\" href=\"/orvex/about.html\">About this box</a></p></body></html>";
}
