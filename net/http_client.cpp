#include "net/http_client.h"
#include "base/blocking_run.h"
#include "base/device_text.h"
#include "base/failure.h"
#include "net/http_request.h"
#include "platform/socket_failure.h"

#include <QNetworkCookie>
#include <QUrl>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <algorithm>
#include <optional>

namespace asio = boost::asio;
using boost::system::error_code;
using tcp = asio::ip::tcp;

namespace {

Failure timedOut()
{
    return socketFailure(asio::error::timed_out);
}

// The box's address; a URL of the actions never names a host by name.
asio::ip::address_v4 addressOf(const QByteArray &host)
{
    error_code ec;
    const auto address = asio::ip::make_address_v4(host.toStdString(), ec);
    if (ec)
        throw Failure(Failure::tr("%1 is not an IPv4 address").arg(quoted(QString::fromLatin1(host))));
    return address;
}

QUrl cookieUrl(const RequestUrl &url)
{
    QUrl u;
    u.setScheme(QStringLiteral("http"));
    u.setHost(QString::fromLatin1(url.host));
    if (url.port != 80)
        u.setPort(url.port);
    u.setPath(QString::fromLatin1(url.path), QUrl::TolerantMode);
    return u;
}

} // namespace

// The client's context and its open connection, if any. Each operation is
// started and then run to completion inside the blocking call; the stream's
// expiry ends it at the deadline.
struct HttpClient::Connection
{
    asio::io_context io;
    boost::beast::tcp_stream stream { io };
    QByteArray host;
    quint16 port = 0;

    template <typename Start> OperationResult run(std::stop_token stop, Start &&start)
    {
        const OperationResult result = runOperation(
            io, stop, [this] { stream.cancel(); }, std::forward<Start>(start));
        if (result.cancelled)
            throw Failure::cancelled();
        return result;
    }
};

HttpClient::HttpClient()
    : HttpClient(Bounds {})
{
}

HttpClient::HttpClient(Bounds bounds)
    : m_bounds(bounds)
    , m_connection(std::make_unique<Connection>())
{
}

HttpClient::~HttpClient() = default;

void HttpClient::closeConnection()
{
    m_connection->stream.close();
}

QByteArray HttpClient::cookieHeaderFor(const RequestUrl &url) const
{
    QByteArray header;
    for (const auto &cookie : m_cookies.cookiesForUrl(cookieUrl(url))) {
        if (!header.isEmpty())
            header += "; ";
        header += cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
    }
    return header;
}

void HttpClient::storeCookies(const RequestUrl &url, const QList<QByteArray> &setCookies)
{
    QList<QNetworkCookie> cookies;
    for (const auto &line : setCookies)
        cookies += QNetworkCookie::parseCookies(line);
    if (!cookies.isEmpty())
        m_cookies.setCookiesFromUrl(cookies, cookieUrl(url));
}

void HttpClient::connectTo(const RequestUrl &url, Deadline deadline, std::stop_token stop)
{
    closeConnection();
    if (stop.stop_requested())
        throw Failure::cancelled();
    const auto address = addressOf(url.host);
    Connection &c = *m_connection;
    c.stream.expires_at(within(deadline, m_bounds.connect));
    const error_code ec = c.run(stop, [&](auto handler) {
                               c.stream.async_connect(tcp::endpoint(address, url.port), std::move(handler));
                           }).error;
    if (ec) {
        closeConnection();
        if (ec == boost::beast::error::timeout)
            throw timedOut();
        throw socketFailure(ec.value());
    }
    c.host = url.host;
    c.port = url.port;
}

// Home devices close idle connections after a few seconds; a connection whose
// peer has closed, or that holds bytes no request asked for, is not reused.
bool HttpClient::connectionStillOpen() const
{
    auto &socket = m_connection->stream.socket();
    error_code ec;
    if (socket.available(ec) > 0 || ec)
        return false;
    socket.non_blocking(true, ec);
    char byte;
    socket.receive(asio::buffer(&byte, 1), tcp::socket::message_peek, ec);
    error_code ignored;
    socket.non_blocking(false, ignored);
    return ec == asio::error::would_block;
}

HttpReply HttpClient::exchange(const RequestUrl &url, const QByteArray &request, bool http10, Deadline deadline,
    std::stop_token stop, const ReplyLimits &limits, Progress &progress)
{
    Connection &c = *m_connection;
    // A failed operation fails the request; with the time-out text when the
    // time ran out.
    const auto check = [&progress](error_code ec) {
        if (ec == boost::beast::error::timeout) {
            progress.timedOut = true;
            throw timedOut();
        }
        if (ec)
            throw socketFailure(ec.value());
    };
    c.stream.expires_at(within(deadline, m_bounds.idle));
    check(c.run(stop, [&](auto handler) {
               asio::async_write(
                   c.stream, asio::buffer(request.constData(), std::size_t(request.size())), std::move(handler));
           }).error);

    ReplyReader reader(http10, limits);
    try {
        char buffer[16384];
        for (;;) {
            c.stream.expires_at(within(deadline, m_bounds.idle));
            const auto read = c.run(
                stop, [&](auto handler) { c.stream.async_read_some(asio::buffer(buffer), std::move(handler)); });
            // A clean close may end a reply; a reset never does.
            if (read.error == asio::error::eof) {
                reader.closed();
                break;
            }
            check(read.error);
            progress.anyByte = true;
            if (reader.feed(std::string_view(buffer, read.bytes)))
                break;
        }
    } catch (...) {
        // Cookies of a reply that fails after its head are kept, as for any
        // other failing reply.
        storeCookies(url, reader.setCookies());
        throw;
    }
    return reader.take();
}

QByteArray HttpClient::finish(const RequestUrl &url, const HttpReply &reply)
{
    storeCookies(url, reply.setCookies);
    if (!reply.keepAlive)
        closeConnection();
    if (reply.status < 200 || reply.status >= 300)
        throw Failure(quoted(QString::fromLatin1(reply.statusLine)));
    return reply.body;
}

QByteArray HttpClient::post(const QString &urlText, Deadline deadline, std::stop_token stop)
{
    const RequestUrl url = parseRequestUrl(urlText);
    closeConnection(); // every POST goes out on a new connection
    connectTo(url, deadline, stop);
    HttpReply reply;
    try {
        Progress progress;
        reply = exchange(url, buildPostRequest(url, cookieHeaderFor(url)), true, deadline, stop, {}, progress);
    } catch (const Failure &) {
        closeConnection();
        throw;
    }
    return finish(url, reply);
}

QByteArray HttpClient::get(const QString &urlText, Deadline deadline, std::stop_token stop, const ReplyLimits &limits)
{
    const RequestUrl url = parseRequestUrl(urlText);
    const Connection &open = *m_connection;
    bool reused
        = open.stream.socket().is_open() && open.host == url.host && open.port == url.port && connectionStillOpen();
    if (!reused)
        connectTo(url, deadline, stop);
    const QByteArray request = buildGetRequest(url, cookieHeaderFor(url));
    HttpReply reply;
    for (;;) {
        Progress progress;
        try {
            reply = exchange(url, request, false, deadline, stop, limits, progress);
            break;
        } catch (const Failure &failure) {
            closeConnection();
            // A kept-alive connection may have been closed by the device just as
            // we sent: try once more on a fresh one if it was closed before any
            // byte of the reply came back.
            if (!reused || progress.anyByte || progress.timedOut || failure.kind() == Failure::Kind::Cancelled)
                throw;
            reused = false;
            connectTo(url, deadline, stop);
        }
    }
    // A reply read in full keeps its connection when it allows it, whatever
    // its status.
    return finish(url, reply);
}
