#pragma once

#include <QByteArray>
#include <QString>

#include <boost/asio/io_context.hpp>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One received datagram.
struct Datagram
{
    QByteArray bytes;
    QString address;
    quint16 port = 0;
    bool oversize = false; // longer than the 8192-byte receive buffer
    QString local; // the address of the adapter it came in on
};

// The search's UDP endpoint (`ud`): one IPv4 socket per adapter the search
// goes out of, SO_BROADCAST on, each bound to its adapter's address and
// sending its multicast out of that adapter. A socket stays open between
// searches while its address stays, so late replies to one search are read
// by the next; a new address (a DHCP renewal, another Wi-Fi, a resume) opens a
// new socket, an address gone closes its socket, and a failure closes it.
// Everything runs on the context's thread; the endpoint lives as long as the
// context runs.
class SsdpEndpoint
{
public:
    static constexpr int BufferSize = 8192;
    using Received = std::function<void(const Datagram &datagram, std::exception_ptr failure)>;

    explicit SsdpEndpoint(boost::asio::io_context &io);
    ~SsdpEndpoint();
    SsdpEndpoint(const SsdpEndpoint &) = delete;
    SsdpEndpoint &operator=(const SsdpEndpoint &) = delete;

    // One socket for each of the local addresses (the wildcard address for
    // one that is empty, or when there is none), opening and closing sockets
    // to match them. Fails only when none could be opened.
    void open(const std::vector<std::string> &localAddresses);
    // The datagram to 239.255.255.250:1900 from every open socket; fails
    // only when it went out from none.
    void sendMulticast(const QByteArray &datagram);
    // The datagram to ADDRESS:1900 from every open socket (a search asked of
    // one host, as UPnP 1.1 allows); quiet when it goes out from none.
    void sendTo(const QByteArray &datagram, const QString &address);
    // The next datagram on any socket: one already taken in is handed over
    // at once (from the context, never inside this call). One receive at a
    // time; a socket that fails is closed and the failure handed over.
    void receive(Received handler);
    // Ends the receive under way without its handler; what has not been
    // read stays in the sockets for the next one.
    void cancel();

private:
    struct Bound;
    struct State;
    std::shared_ptr<State> d;
};
