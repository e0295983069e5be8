/*
 * Runs one bounded HTTP GET on an asio context for a URL that a datagram named. getFromSender
 * makes a shared GetOperation and starts it: the URL is parsed, the host is resolved unless it is
 * a dotted IPv4 literal, the address is checked against the sender and isOtherHost, then the
 * operation connects, writes the request and feeds each received piece to a ReplyReader. Each
 * asynchronous handler holds a shared_ptr to the operation, so it lives until its last handler
 * returns. One steady_timer is re-armed before each wait. Every path ends in end(), which sets
 * m_ended once, cancels the waits and posts the done handler; handlers that arrive later see
 * m_ended and return.
 */
#include "net/named_get.h"
#include "base/device_text.h"
#include "base/failure.h"
#include "net/http_request.h"
#include "net/reply_reader.h"
#include "platform/socket_failure.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <array>
#include <atomic>

namespace asio = boost::asio;
using boost::system::error_code;
using tcp = asio::ip::tcp;

// Works in two stages: a range test on the address bits, then a comparison with every address of
// this computer's interfaces; true only when both pass.
bool isOtherHost(const asio::ip::address_v4 &address)
{
    const auto bits = address.to_uint();
    if (address.is_loopback() || (bits >> 24) == 0 || (bits >> 16) == 0xA9FE || address.is_multicast()
        || address == asio::ip::address_v4::broadcast())
        return false;
    // Built from the same host-order integer, so isEqual compares like with like; an address held
    // by any local interface counts as this computer.
    const QHostAddress host(bits);
    const auto own = QNetworkInterface::allAddresses();
    return std::none_of(own.begin(), own.end(), [&host](const QHostAddress &a) { return a.isEqual(host); });
}

namespace {

// Counts async_resolve calls whose handler has not yet run. It is raised before the call and
// lowered first thing in the handler, before the m_ended check, so a lookup that returns after a
// cancel still lowers it. It is atomic because it may be read from a thread other than the
// context's.
std::atomic<int> lookups = 0;

} // namespace

int namedLookupsUnderWay()
{
    return lookups;
}

namespace {

// One GET: the name looked up when it is one, the address checked, the
// connection, the request, the reply read as it comes. Ends once, by its
// handler.
class GetOperation : public NamedGet, public std::enable_shared_from_this<GetOperation>
{
public:
    // Only stores its arguments; nothing runs until start(), which needs the object to be owned by
    // a shared_ptr already because every handler captures shared_from_this(). Only the body limit
    // comes from maxBytes; the other reply limits keep the values ReplyLimits starts with.
    GetOperation(asio::io_context &io, Deadline deadline, std::size_t maxBytes, QString sender,
        std::function<void(const GetResult &)> done, const NamedGetBounds &bounds)
        : m_io(io)
        , m_socket(io)
        , m_resolver(io)
        , m_timer(io)
        , m_deadline(deadline)
        , m_sender(std::move(sender))
        , m_done(std::move(done))
        , m_bounds(bounds)
    {
        m_limits.maxBody = maxBytes;
    }

    void start(const QString &urlText)
    {
        try {
            m_url = parseRequestUrl(urlText);
        } catch (const Failure &f) {
            // Never inside the call that started it.
            asio::post(m_io, [self = shared_from_this(), message = f.message()] { self->fail(message); });
            return;
        }
        // false means the request is not treated as HTTP/1.0, so the reader's keep-alive follows
        // the absence of Connection: close. The reader is made before the branch because both
        // paths end in read() and complete().
        m_reader = std::make_unique<ReplyReader>(false, m_limits);
        error_code ec;
        const auto literal = asio::ip::make_address_v4(m_url.host.toStdString(), ec);
        if (!ec) {
            asio::post(m_io, [self = shared_from_this(), literal] { self->checked(literal); });
            return;
        }
        // Only the overall deadline bounds the lookup; the connect and idle bounds start later.
        expire(m_deadline);
        ++lookups;
        m_resolver.async_resolve(tcp::v4(), m_url.host.toStdString(), std::string(),
            [self = shared_from_this()](error_code e, const tcp::resolver::results_type &results) {
                --lookups;
                if (self->m_ended)
                    return;
                // An empty result list with no error code still fails. Otherwise only the first
                // IPv4 result is used.
                if (e || results.empty()) {
                    self->fail(
                        Failure::tr("Host not found: %1 (%2)")
                            .arg(quoted(QString::fromLatin1(self->m_url.host)), QString::fromStdString(e.message())));
                    return;
                }
                self->checked(results.begin()->endpoint().address().to_v4());
            });
    }

    // Once ended there is nothing to do. Otherwise the result carries both the cancel message and
    // the cancelled flag, and end() posts it like any other result.
    void cancel() override
    {
        if (m_ended)
            return;
        GetResult result;
        result.failure = Failure::cancelled().message();
        result.cancelled = true;
        end(result);
    }

private:
    void checked(const asio::ip::address_v4 &address)
    {
        if (m_ended)
            return;
        // The comparison with the sender is textual, so m_sender must be in the dotted form that
        // to_string gives. An empty sender skips only that test, never isOtherHost.
        const QString dotted = QString::fromStdString(address.to_string());
        // A datagram is a claim: what it names is fetched only from its sender.
        if (!m_sender.isEmpty() && dotted != m_sender) {
            fail(Failure::tr("The LOCATION names %1, another host than the one that sent it")
                     .arg(quoted(QString::fromLatin1(m_url.host))));
            return;
        }
        if (!isOtherHost(address)) {
            fail(Failure::tr("%1 is not the address of a device on the network").arg(dotted));
            return;
        }
        // From here the timer allows the connect bound, cut short by the overall deadline.
        expire(within(m_deadline, m_bounds.connect));
        // The port comes from the URL, 80 when it names none.
        m_socket.async_connect(tcp::endpoint(address, m_url.port), [self = shared_from_this()](error_code e) {
            if (self->m_ended)
                return;
            if (e) {
                self->failWith(e);
                return;
            }
            self->send();
        });
    }

    void send()
    {
        // Kept in a member because async_write reads from this buffer until its handler runs. An
        // empty cookie header argument is passed.
        m_request = buildGetRequest(m_url, QByteArray());
        // The idle bound covers the whole write.
        expire(within(m_deadline, m_bounds.idle));
        asio::async_write(m_socket, asio::buffer(m_request.constData(), std::size_t(m_request.size())),
            [self = shared_from_this()](error_code e, std::size_t) {
                if (self->m_ended)
                    return;
                if (e) {
                    self->failWith(e);
                    return;
                }
                self->read();
            });
    }

    void read()
    {
        // Each read re-arms the idle bound, so a device that keeps sending slowly is stopped only
        // by the overall deadline.
        expire(within(m_deadline, m_bounds.idle));
        m_socket.async_read_some(asio::buffer(m_buffer), [self = shared_from_this()](error_code e, std::size_t n) {
            if (self->m_ended)
                return;
            try {
                // A clean close may end a reply; a reset never does.
                if (e == asio::error::eof) {
                    // closed() decides whether what came so far is a whole reply and throws a
                    // Failure when it is not.
                    self->m_reader->closed();
                    self->complete();
                    return;
                }
                if (e) {
                    self->failWith(e);
                    return;
                }
                // feed returns true once the reply is complete. Bytes after it are not used, and
                // end() closes the socket.
                if (self->m_reader->feed(std::string_view(self->m_buffer.data(), n))) {
                    self->complete();
                    return;
                }
            } catch (const Failure &f) {
                // A Failure from the reader ends the operation here. The TooLarge kind is carried
                // into the result, so callers can tell an oversized reply from other errors.
                GetResult result;
                result.failure = f.message();
                result.tooLarge = f.kind() == Failure::Kind::TooLarge;
                self->end(result);
                return;
            }
            // The reply is not complete yet, so wait for more, which re-arms the idle timer.
            self->read();
        });
    }

    void complete()
    {
        // Any status outside 2xx becomes a failure whose text is the raw status line in quotes,
        // for example the line of a 404 reply, and the body is dropped.
        const HttpReply reply = m_reader->take();
        GetResult result;
        if (reply.status < 200 || reply.status >= 300)
            result.failure = quoted(QString::fromLatin1(reply.statusLine));
        else
            result.body = reply.body;
        end(result);
    }

    // The timer ends the wait under way: the time-out's text.
    void expire(Deadline at)
    {
        // Setting a new expiry on the one timer cancels the previous wait, whose handler then runs
        // with an error and does nothing. Only a wait that really expires reports the time-out.
        m_timer.expires_at(at);
        // A weak pointer, so a pending wait alone does not keep the operation alive.
        m_timer.async_wait([self = weak_from_this()](error_code e) {
            const auto op = self.lock();
            if (!e && op && !op->m_ended)
                op->fail(socketFailure(asio::error::timed_out).message());
        });
    }

    // Maps the asio code to the program's socket failure text by its numeric value.
    void failWith(error_code e) { fail(socketFailure(e.value()).message()); }

    void fail(const QString &message)
    {
        GetResult result;
        result.failure = message;
        end(result);
    }

    void end(const GetResult &result)
    {
        // The first of timer, handler or cancel() to get here wins; each later call returns, so
        // done runs only once.
        if (std::exchange(m_ended, true))
            return;
        error_code ignored;
        // Cancelling makes pending handlers run with errors, and each of them checks m_ended
        // first.
        m_timer.cancel();
        m_resolver.cancel();
        m_socket.close(ignored);
        // The handler may start the next read: it runs after this one has let go.
        asio::post(m_io, [done = std::move(m_done), result] { done(result); });
    }

    asio::io_context &m_io;
    tcp::socket m_socket;
    tcp::resolver m_resolver;
    asio::steady_timer m_timer;
    Deadline m_deadline;
    QString m_sender;
    std::function<void(const GetResult &)> m_done;
    NamedGetBounds m_bounds;
    ReplyLimits m_limits;
    RequestUrl m_url;
    QByteArray m_request;
    std::unique_ptr<ReplyReader> m_reader;
    // One 16 KiB receive buffer shared by every read; its bytes are fed to the reader before the
    // next read is issued.
    std::array<char, 16384> m_buffer {};
    // Set only by end(); cancel() and every handler test it before doing anything.
    bool m_ended = false;
};

} // namespace

// start() runs after make_shared so shared_from_this works. The returned pointer lets the caller
// cancel, while the handlers' own copies keep the operation alive until it ends.
std::shared_ptr<NamedGet> getFromSender(asio::io_context &io, const QString &url, Deadline deadline,
    std::size_t maxBytes, const QString &sender, std::function<void(const GetResult &)> done,
    const NamedGetBounds &bounds)
{
    auto operation = std::make_shared<GetOperation>(io, deadline, maxBytes, sender, std::move(done), bounds);
    operation->start(url);
    return operation;
}
