#pragma once

#include "base/deadline.h"

#include <QByteArray>
#include <QString>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>

#include <cstddef>
#include <functional>
#include <memory>

// What an asynchronous GET brought: the body, or the failure's message.
struct GetResult
{
    QByteArray body;
    QString failure; // empty when it went through
    bool tooLarge = false;
    bool cancelled = false;
};

// An asynchronous GET under way. cancel() ends it at once; its handler then
// runs with `cancelled`. On the context's thread.
class NamedGet
{
public:
    virtual ~NamedGet() = default;
    virtual void cancel() = 0;
};

// The bounds of one GET, each cut short by its deadline.
struct NamedGetBounds
{
    milliseconds connect { 5000 };
    milliseconds idle { 10000 };
};

// A GET of an address that a datagram from `sender` named (a description's,
// or the probe of an address the user typed), on `io`: the body is bounded to
// `maxBytes`; an address other than the sender's (a host name is looked up
// first) is refused before any connection, and so is one that is no other
// single host (any address of this computer, 0.0.0.0/8, link-local,
// multicast or broadcast). `done` runs once, on the context's thread, never
// inside this call. Every wait ends by `deadline`.
std::shared_ptr<NamedGet> getFromSender(boost::asio::io_context &io, const QString &url, Deadline deadline,
    std::size_t maxBytes, const QString &sender, std::function<void(const GetResult &)> done,
    const NamedGetBounds &bounds = {});

// Whether an address that a device named may be another device: not this
// computer, not 0.0.0.0/8, not link-local, not multicast or broadcast.
bool isOtherHost(const boost::asio::ip::address_v4 &address);

// Host-name lookups that have not come back from the system's resolver.
int namedLookupsUnderWay();
