/*
 * Keeps one UDP socket per local IPv4 address in a shared State and feeds the datagrams of all of
 * them to a single waiting handler. Each socket has at most one receive under way. A finished
 * receive queues its datagram or failure in `ready`. `hand` then gives the oldest entry to the
 * handler and cancels the other receives, so unread datagrams stay in their sockets. Receive
 * callbacks hold the State and their Bound by shared pointer, so completions that arrive after a
 * close or after destruction still find them. `open` matches the sockets to the wanted addresses,
 * and the senders and `receive` work across whichever sockets remain open.
 */
#include "net/ssdp_endpoint.h"
#include "platform/socket_failure.h"

#include <boost/asio/ip/multicast.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <array>
#include <deque>
#include <optional>

namespace asio = boost::asio;
using boost::system::error_code;
using udp = asio::ip::udp;

// One socket of the endpoint, bound to one adapter's address.
struct SsdpEndpoint::Bound
{
    explicit Bound(asio::io_context &io)
        : socket(io)
    {
    }

    udp::socket socket;
    asio::ip::address_v4 local;
    udp::endpoint from;
    // True while an async receive is outstanding; `arm` checks it so a socket never gets a second
    // receive, and cancelling touches only sockets that have one.
    bool receiving = false;
    // One byte more than the receive buffer tells a longer datagram apart.
    std::array<char, BufferSize + 1> buffer;
};

struct SsdpEndpoint::State : std::enable_shared_from_this<SsdpEndpoint::State>
{
    explicit State(asio::io_context &io)
        : io(io)
    {
    }

    asio::io_context &io;
    std::vector<std::shared_ptr<Bound>> bound;
    // Taken off a socket, not handed over yet: at most one per socket and
    // receive, so nothing piles up while nobody receives.
    std::deque<std::pair<Datagram, std::exception_ptr>> ready;
    Received waiting;

    // A pointer no longer in `bound` does nothing. Queued datagrams are dropped by their local
    // address text; failure entries have an empty local, so they stay queued.
    void close(const Bound *gone)
    {
        const auto at = std::find_if(bound.begin(), bound.end(), [gone](const auto &b) { return b.get() == gone; });
        if (at == bound.end())
            return;
        error_code ignored;
        (*at)->socket.close(ignored);
        const QString local = QString::fromStdString(gone->local.to_string());
        std::erase_if(ready, [&local](const auto &r) { return r.first.local == local; });
        bound.erase(at);
    }

    void hand()
    {
        if (!waiting || ready.empty())
            return;
        // The handler is taken out before it runs, so a handler that calls `receive` again
        // installs its successor instead of having it cleared afterwards.
        Received handler = std::exchange(waiting, nullptr);
        auto [datagram, failure] = std::move(ready.front());
        ready.pop_front();
        for (const auto &b : bound) {
            error_code ignored;
            if (b->receiving)
                b->socket.cancel(ignored);
        }
        handler(datagram, failure);
    }

    void arm(const std::shared_ptr<Bound> &b)
    {
        if (b->receiving)
            return;
        b->receiving = true;
        b->socket.async_receive_from(
            asio::buffer(b->buffer), b->from, [self = shared_from_this(), b](error_code error, std::size_t n) {
                b->receiving = false;
                // An aborted receive took no data, so nothing is lost; the socket's datagrams wait
                // for the next arm.
                if (error == asio::error::operation_aborted)
                    return;
                self->taken(*b, error, n);
            });
    }

    void taken(Bound &b, error_code error, std::size_t n)
    {
        // `message_size` means a truncated datagram, not a broken socket. With the one-byte-larger
        // buffer, a 9000-byte datagram reads n = 8193 and is marked oversize with 8192 bytes kept.
        if (error && error != asio::error::message_size) {
            const std::exception_ptr failure = std::make_exception_ptr(socketFailure(error.value()));
            // The failed socket's earlier datagrams go with it; the failure is queued after them
            // and still reaches the handler.
            close(&b);
            ready.emplace_back(Datagram {}, failure);
        } else {
            Datagram datagram;
            datagram.address = QString::fromStdString(b.from.address().to_string());
            datagram.port = b.from.port();
            datagram.local = QString::fromStdString(b.local.to_string());
            datagram.oversize = error == asio::error::message_size || n > std::size_t(BufferSize);
            datagram.bytes = QByteArray(b.buffer.data(), qsizetype(std::min<std::size_t>(n, BufferSize)));
            ready.emplace_back(std::move(datagram), nullptr);
        }
        hand();
    }
};

SsdpEndpoint::SsdpEndpoint(asio::io_context &io)
    : d(std::make_shared<State>(io))
{
}

SsdpEndpoint::~SsdpEndpoint()
{
    d->waiting = nullptr;
    for (const auto &b : d->bound) {
        error_code ignored;
        b->socket.close(ignored);
    }
}

void SsdpEndpoint::open(const std::vector<std::string> &localAddresses)
{
    std::vector<asio::ip::address_v4> wanted;
    for (const std::string &text : localAddresses) {
        error_code ec;
        auto local = asio::ip::make_address_v4(text, ec);
        // An empty or unparsable text becomes the wildcard, and duplicates collapse, so {"",
        // "bad"} yields one wildcard socket.
        if (ec)
            local = asio::ip::address_v4::any();
        if (std::find(wanted.begin(), wanted.end(), local) == wanted.end())
            wanted.push_back(local);
    }
    if (wanted.empty())
        wanted.push_back(asio::ip::address_v4::any());
    // The sockets of addresses gone close, with the late replies they hold.
    std::vector<const Bound *> gone;
    for (const auto &b : d->bound) {
        if (std::find(wanted.begin(), wanted.end(), b->local) == wanted.end())
            gone.push_back(b.get());
    }
    for (const Bound *b : gone)
        d->close(b);

    std::optional<error_code> firstFailure;
    for (const auto &local : wanted) {
        if (std::any_of(d->bound.begin(), d->bound.end(), [&local](const auto &b) { return b->local == local; }))
            continue;
        auto b = std::make_shared<Bound>(d->io);
        b->local = local;
        error_code ec;
        if (b->socket.open(udp::v4(), ec); !ec)
            b->socket.bind(udp::endpoint(local, 0), ec);
        if (!ec)
            b->socket.set_option(asio::socket_base::broadcast(true), ec);
        if (ec) {
            error_code ignored;
            b->socket.close(ignored);
            firstFailure = firstFailure.value_or(ec);
            continue;
        }
        d->bound.push_back(std::move(b));
    }
    // Throws only when no socket is open at all, counting ones kept from before; only the first
    // error is reported.
    if (d->bound.empty())
        throw socketFailure(firstFailure ? firstFailure->value() : int(asio::error::not_socket));
    // A receive already under way extends to newly opened sockets.
    if (d->waiting) {
        for (const auto &b : d->bound)
            d->arm(b);
    }
}

void SsdpEndpoint::sendMulticast(const QByteArray &datagram)
{
    const udp::endpoint group(asio::ip::make_address_v4("239.255.255.250"), 1900);
    std::optional<error_code> firstFailure;
    bool sent = false;
    // Iterates a copy because a failing socket is erased from `bound` inside the loop.
    for (const auto &b : std::vector(d->bound)) {
        error_code ec;
        b->socket.set_option(asio::socket_base::broadcast(true), ec);
        // A wildcard socket leaves the outgoing interface to the system.
        if (!ec && !b->local.is_unspecified())
            b->socket.set_option(asio::ip::multicast::outbound_interface(b->local), ec);
        if (!ec)
            b->socket.send_to(asio::buffer(datagram.constData(), std::size_t(datagram.size())), group, 0, ec);
        if (ec) {
            d->close(b.get());
            firstFailure = firstFailure.value_or(ec);
            continue;
        }
        sent = true;
    }
    if (!sent)
        throw socketFailure(firstFailure ? firstFailure->value() : int(asio::error::not_socket));
}

void SsdpEndpoint::sendTo(const QByteArray &datagram, const QString &address)
{
    error_code ec;
    const auto to = asio::ip::make_address_v4(address.toStdString(), ec);
    // An unparsable address sends nothing; per-socket send errors are ignored, and no socket is
    // closed.
    if (ec)
        return;
    for (const auto &b : d->bound) {
        error_code ignored;
        b->socket.send_to(
            asio::buffer(datagram.constData(), std::size_t(datagram.size())), udp::endpoint(to, 1900), 0, ignored);
    }
}

void SsdpEndpoint::receive(Received handler)
{
    d->waiting = std::move(handler);
    if (!d->ready.empty()) {
        // Delivered through the context so the handler never runs inside this call; the weak
        // pointer makes it a no-op if the endpoint is gone.
        asio::post(d->io, [state = std::weak_ptr<State>(d)] {
            if (const auto s = state.lock())
                s->hand();
        });
        return;
    }
    for (const auto &b : d->bound)
        d->arm(b);
}

void SsdpEndpoint::cancel()
{
    d->waiting = nullptr;
    for (const auto &b : d->bound) {
        error_code ignored;
        if (b->receiving)
            b->socket.cancel(ignored);
    }
}
