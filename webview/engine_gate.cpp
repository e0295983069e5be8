#include "webview/engine_gate.h"
#include "base/blocking_run.h"
#include "base/output_filter.h"
#include "platform/process.h"
#include "platform/standard_error.h"
#include "webview/device_page.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include <QUrl>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace asio = boost::asio;
using boost::system::error_code;
using tcp = asio::ip::tcp;

namespace {

// Greetings at once; a newer one pushes out the oldest, so that greetings
// left hanging (by any local process) never keep the engine out.
constexpr std::size_t MaxHandshakes = EngineGate::MaxHandshakes;

// What the tunnels share with the gate.
struct Shared
{
    std::mutex mutex;
    std::shared_ptr<const AllowedHost> allowed;
    EngineGate::Bounds bounds; // set before the gate starts

    bool allows(const QString &host)
    {
        const std::lock_guard lock(mutex);
        QUrl url;
        url.setScheme(QStringLiteral("http"));
        url.setHost(host);
        return allowed && !host.isEmpty() && allowed->allows(url, { u"http" });
    }
};

// One connection of the engine: the SOCKS 5 greeting and request (RFC 1928,
// no authentication, CONNECT only), then bytes both ways until either side
// ends, or nothing passes for a while.
class Tunnel : public std::enable_shared_from_this<Tunnel>
{
public:
    Tunnel(asio::io_context &io, tcp::socket client, std::shared_ptr<Shared> shared)
        : m_client(std::move(client))
        , m_upstream(io)
        , m_resolver(io)
        , m_deadline(io)
        , m_shared(std::move(shared))
    {
    }

    void start()
    {
        m_deadline.expires_after(m_shared->bounds.handshake);
        m_deadline.async_wait([self = weak_from_this()](error_code e) {
            if (const auto tunnel = self.lock(); tunnel && !e && !tunnel->m_relaying)
                tunnel->close();
        });
        read(2, [self = shared_from_this()] { self->greeting(); });
    }

    bool handshaking() const { return !m_relaying && !m_closed; }
    bool open() const { return !m_closed; }

    void close()
    {
        error_code ignored;
        m_closed = true;
        m_deadline.cancel();
        m_resolver.cancel();
        m_client.close(ignored);
        m_upstream.close(ignored);
    }

private:
    enum Reply : std::uint8_t { Succeeded = 0, NotAllowed = 2, HostUnreachable = 4, CommandNotSupported = 7 };

    template <typename Next> void read(std::size_t bytes, Next next)
    {
        asio::async_read(
            m_client, asio::buffer(m_head.data(), bytes), [self = shared_from_this(), next](error_code e, std::size_t) {
                if (e)
                    self->close();
                else
                    next();
            });
    }

    // VER NMETHODS, then the methods: only "no authentication" is offered back.
    void greeting()
    {
        if (m_head[0] != 5 || m_head[1] == 0) {
            close();
            return;
        }
        read(m_head[1], [self = shared_from_this()] {
            const std::size_t methods = self->m_head[1];
            const bool noAuthentication
                = std::find(self->m_head.begin(), self->m_head.begin() + methods, 0) != self->m_head.begin() + methods;
            static const std::uint8_t accepted[] { 5, 0 };
            static const std::uint8_t refused[] { 5, 0xFF };
            asio::async_write(self->m_client, asio::buffer(noAuthentication ? accepted : refused),
                [self, noAuthentication](error_code e, std::size_t) {
                    if (e || !noAuthentication)
                        self->close();
                    else
                        self->read(4, [self] { self->request(); });
                });
        });
    }

    // VER CMD RSV ATYP, then the address and the port.
    void request()
    {
        if (m_head[0] != 5 || m_head[1] != 1) {
            answer(CommandNotSupported);
            return;
        }
        switch (m_head[3]) {
        case 1: // IPv4
            read(6, [self = shared_from_this()] {
                const asio::ip::address_v4::bytes_type b { self->m_head[0], self->m_head[1], self->m_head[2],
                    self->m_head[3] };
                self->target(QString::fromStdString(asio::ip::address_v4(b).to_string()), 4);
            });
            return;
        case 3: // a name, one byte for its length
            read(1, [self = shared_from_this()] {
                const std::size_t length = self->m_head[0];
                self->read(length + 2, [self, length] {
                    self->target(
                        QString::fromLatin1(reinterpret_cast<const char *>(self->m_head.data()), qsizetype(length)),
                        length);
                });
            });
            return;
        default: // IPv6: the boxes have IPv4 addresses
            answer(NotAllowed);
        }
    }

    // The allowed host is an address: it is connected to as such, nothing is
    // looked up.
    void target(const QString &host, std::size_t portAt)
    {
        const auto port = std::uint16_t(m_head[portAt] << 8 | m_head[portAt + 1]);
        error_code ec;
        const auto address = asio::ip::make_address_v4(host.toStdString(), ec);
        if (ec || !m_shared->allows(host)) {
            answer(NotAllowed);
            return;
        }
        m_upstream.async_connect(tcp::endpoint(address, port), [self = shared_from_this()](error_code connected) {
            self->answer(connected ? HostUnreachable : Succeeded);
        });
    }

    void answer(Reply reply)
    {
        // VER REP RSV ATYP BND.ADDR BND.PORT: the bound address is of no use to the engine.
        m_reply = { 5, std::uint8_t(reply), 0, 1, 0, 0, 0, 0, 0, 0 };
        asio::async_write(
            m_client, asio::buffer(m_reply), [self = shared_from_this(), reply](error_code e, std::size_t) {
                if (e || reply != Succeeded || self->m_closed) {
                    self->close();
                    return;
                }
                self->m_relaying = true;
                self->idle();
                self->pump(self->m_client, self->m_upstream, self->m_toBox);
                self->pump(self->m_upstream, self->m_client, self->m_toEngine);
            });
    }

    void idle()
    {
        m_deadline.expires_after(m_shared->bounds.idle);
        m_deadline.async_wait([self = weak_from_this()](error_code e) {
            if (const auto tunnel = self.lock(); tunnel && !e)
                tunnel->close();
        });
    }

    // Bytes from one side to the other; when one side ends, the tunnel
    // ends: nothing waits on a half-closed connection.
    void pump(tcp::socket &from, tcp::socket &to, std::array<char, 16384> &buffer)
    {
        from.async_read_some(
            asio::buffer(buffer), [self = shared_from_this(), &from, &to, &buffer](error_code e, std::size_t bytes) {
                if (e || self->m_closed) {
                    self->close();
                    return;
                }
                self->idle();
                asio::async_write(to, asio::buffer(buffer.data(), bytes),
                    [self, &from, &to, &buffer](error_code written, std::size_t) {
                        if (written || self->m_closed)
                            self->close();
                        else
                            self->pump(from, to, buffer);
                    });
            });
    }

    tcp::socket m_client;
    tcp::socket m_upstream;
    tcp::resolver m_resolver;
    asio::steady_timer m_deadline;
    std::shared_ptr<Shared> m_shared;
    std::array<std::uint8_t, 258> m_head {}; // the longest part: a name of 255 and its port
    std::array<std::uint8_t, 10> m_reply {};
    std::array<char, 16384> m_toBox {};
    std::array<char, 16384> m_toEngine {};
    bool m_relaying = false;
    bool m_closed = false;
};

} // namespace

// The engine's output, read as it comes and passed on filtered.
class OutputReader
{
public:
    OutputReader(asio::io_context &io, int fd)
        : m_pipe(io, fd)
        , m_tick(io)
    {
        read();
        tick();
    }

    // What is still in the pipe at the end.
    void drain()
    {
        // The program itself still holds the pipe's other end: what is not
        // there now is not waited for.
        boost::system::error_code ec;
        m_pipe.non_blocking(true, ec);
        std::size_t n = 0;
        while (!ec && (n = m_pipe.read_some(asio::buffer(m_buffer), ec)) > 0)
            pass(m_filter.feed(std::string_view(m_buffer.data(), n)));
        pass(m_filter.finish());
    }

private:
    static void pass(const std::vector<std::string> &lines)
    {
        for (const std::string &line : lines)
            platform::writeRealStandardError(line);
    }
    void read()
    {
        m_pipe.async_read_some(asio::buffer(m_buffer), [this](error_code e, std::size_t n) {
            if (e)
                return;
            pass(m_filter.feed(std::string_view(m_buffer.data(), n)));
            read();
        });
    }
    // The count of what was left out comes once its second is over, also
    // when nothing more is written.
    void tick()
    {
        m_tick.expires_after(std::chrono::seconds(1));
        m_tick.async_wait([this](error_code e) {
            if (e)
                return;
            pass(m_filter.feed({}));
            tick();
        });
    }

    asio::posix::stream_descriptor m_pipe;
    asio::steady_timer m_tick;
    OutputFilter m_filter;
    std::array<char, 16384> m_buffer {};
};

struct EngineGate::State
{
    asio::io_context io;
    tcp::acceptor acceptor { io };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::unique_ptr<OutputReader> output;
    std::deque<std::weak_ptr<Tunnel>> tunnels; // oldest first; on the gate's thread
    std::atomic<int> refusedUsers = 0;
    std::thread thread;

    // Only the engine's processes, which run as this user, may use the gate.
    bool sameUser(const tcp::socket &client)
    {
        error_code a, b;
        const auto peer = client.remote_endpoint(a);
        const auto local = client.local_endpoint(b);
        return !a && !b && platform::loopbackPeerUser(peer.port(), local.port()) == platform::currentUser();
    }

    void admit(tcp::socket client)
    {
        std::erase_if(tunnels, [](const std::weak_ptr<Tunnel> &t) {
            const auto tunnel = t.lock();
            return !tunnel || !tunnel->open();
        });
        std::size_t handshakes = 0;
        for (const auto &t : tunnels)
            handshakes += t.lock()->handshaking();
        if (tunnels.size() - handshakes >= std::size_t(MaxTunnels))
            return; // the page has all it may have
        if (handshakes >= MaxHandshakes) {
            for (const auto &t : tunnels) {
                if (const auto tunnel = t.lock(); tunnel->handshaking()) {
                    tunnel->close();
                    break;
                }
            }
        }
        auto tunnel = std::make_shared<Tunnel>(io, std::move(client), shared);
        tunnels.push_back(tunnel);
        tunnel->start();
    }

    void accept()
    {
        acceptor.async_accept([this](error_code e, tcp::socket client) {
            if (e == asio::error::operation_aborted)
                return;
            if (!e) {
                if (sameUser(client))
                    admit(std::move(client));
                else
                    ++refusedUsers;
            }
            accept();
        });
    }

    void closeAll()
    {
        for (const auto &t : tunnels) {
            if (const auto tunnel = t.lock())
                tunnel->close();
        }
        tunnels.clear();
    }
};

EngineGate::EngineGate(std::shared_ptr<const AllowedHost> allowed)
    : EngineGate(std::move(allowed), Bounds {})
{
}

EngineGate::EngineGate(std::shared_ptr<const AllowedHost> allowed, Bounds bounds)
    : d(std::make_shared<State>())
{
    d->shared->allowed = std::move(allowed);
    d->shared->bounds = bounds;
}

EngineGate::~EngineGate()
{
    d->io.stop();
    if (d->thread.joinable())
        d->thread.join();
    if (d->output)
        d->output->drain();
}

void EngineGate::readOutput(int fd)
{
    asio::post(d->io, [state = d.get(), fd] { state->output = std::make_unique<OutputReader>(state->io, fd); });
}

bool EngineGate::start(QString *error)
{
    error_code ec;
    d->acceptor.open(tcp::v4(), ec);
    if (!ec)
        d->acceptor.bind(tcp::endpoint(asio::ip::address_v4::loopback(), 0), ec);
    if (!ec)
        d->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        *error = QString::fromStdString(ec.message());
        return false;
    }
    d->accept();
    // A failure of one tunnel must not end the gate, or the program.
    d->thread = std::thread([state = d.get()] { runServing(state->io, "The browser's gate", [] {}); });
    return true;
}

quint16 EngineGate::port() const
{
    error_code ec;
    return d->acceptor.local_endpoint(ec).port();
}

void EngineGate::closeTunnels()
{
    std::promise<void> done;
    asio::post(d->io, [state = d.get(), &done] {
        state->closeAll();
        done.set_value();
    });
    // The gate's thread answers at once; a gate that has stopped closes nothing.
    done.get_future().wait_for(std::chrono::seconds(1));
}

int EngineGate::tunnels() const
{
    std::promise<int> count;
    asio::post(d->io, [state = d.get(), &count] {
        int open = 0;
        for (const auto &t : state->tunnels) {
            const auto tunnel = t.lock();
            open += tunnel && tunnel->open();
        }
        count.set_value(open);
    });
    auto answer = count.get_future();
    return answer.wait_for(std::chrono::seconds(1)) == std::future_status::ready ? answer.get() : -1;
}

int EngineGate::refusedUsers() const
{
    return d->refusedUsers;
}

void EngineGate::follow(std::shared_ptr<const AllowedHost> allowed)
{
    const std::lock_guard lock(d->shared->mutex);
    d->shared->allowed = std::move(allowed);
}

QByteArray engineGateFlags(quint16 port)
{
    // The page's host is an address and the gate is reached by address, so
    // the engine needs no name looked up at all: every name is not found,
    // those that WebRTC's servers and candidates give included (.local ones
    // would go out as mDNS queries), so a page cannot talk through lookups.
    return "--proxy-server=socks5://127.0.0.1:" + QByteArray::number(port)
        + " --proxy-bypass-list=<-loopback> --force-webrtc-ip-handling-policy=disable_non_proxied_udp"
          " \"--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1\"";
}
