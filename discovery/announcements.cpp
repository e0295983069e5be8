/*
 * Listens for SSDP NOTIFY datagrams on the multicast group and sorts those announcing a media
 * renderer into alive or byebye. The listener's State owns the socket, joins the group again on
 * the current adapters every five seconds, and backs off after receive errors. AnnouncementGate
 * drops repeats and caps announcements per source within a minute before the heard callback sees
 * them. AnnouncementQueue holds announcements waiting to be read and prefers sources not read this
 * minute. It stops taking from a source once failures reported through failed, or rows reported
 * through rowAdded, reach their limits.
 */
#include "discovery/announcements.h"
#include "discovery/found_box.h"
#include "discovery/ssdp.h"
#include "net/ssdp_endpoint.h"
#include "platform/multicast.h"
#include "platform/netinfo.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/multicast.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <QHostAddress>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <array>
#include <vector>

namespace asio = boost::asio;
using boost::system::error_code;
using udp = asio::ip::udp;

AnnouncementKind announcementKind(const QString &datagram)
{
    // Only the first line decides. A datagram with no line break is compared whole, and
    // surrounding whitespace is ignored.
    const qsizetype lineEnd = datagram.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
    if (QStringView(datagram).left(lineEnd < 0 ? datagram.size() : lineEnd).trimmed() != u"NOTIFY * HTTP/1.1")
        return AnnouncementKind::Other;
    static const QStringList renderers { QStringLiteral("urn:schemas-upnp-org:device:MediaRenderer:1"),
        QStringLiteral("urn:schemas-upnp-org:device:MediaRenderer:2"),
        QStringLiteral("urn:schemas-upnp-org:device:MediaRenderer:3") };
    // NT must equal one of the three renderer versions exactly; any other value, an empty one
    // included, gives Other.
    if (!renderers.contains(ssdpHeader(datagram, u"NT")))
        return AnnouncementKind::Other;
    const QString subtype = ssdpHeader(datagram, u"NTS");
    if (subtype == QLatin1String("ssdp:alive"))
        return AnnouncementKind::RendererAlive;
    if (subtype == QLatin1String("ssdp:byebye"))
        return AnnouncementKind::RendererByebye;
    return AnnouncementKind::Other;
}

Announcement announcementOf(const QString &datagram, const QString &source)
{
    Announcement announcement;
    announcement.kind = announcementKind(datagram);
    // An Other announcement carries only its kind and every other field stays empty, so callers
    // check kind first.
    if (announcement.kind == AnnouncementKind::Other)
        return announcement;
    announcement.datagram = datagram;
    announcement.source = source;
    announcement.location = locationFromReply(datagram);
    // Cut to MaxNameLength so that a long USN cannot make the gate's byebye keys arbitrarily long.
    announcement.udn = udnOfUsn(ssdpHeader(datagram, u"USN")).left(MaxNameLength);
    announcement.maxAge = maxAgeOf(datagram);
    return announcement;
}

bool locationMayNameSender(const QString &location, const QString &sender)
{
    QHostAddress named;
    if (!named.setAddress(QUrl(location).host()))
        return true; // a name, looked up when it is fetched
    return named.protocol() == QAbstractSocket::IPv4Protocol && named == QHostAddress(sender);
}

AnnouncementGate::AnnouncementGate(int perSource)
    : m_perSource(perSource)
{
}

bool AnnouncementGate::admit(const Announcement &announcement, Clock::time_point now)
{
    // The gate works in one-minute windows. Once a minute has passed since a window began, both
    // the per-source counts and the seen keys reset, so a repeat gets through again once per
    // minute.
    if (now - m_minuteStart >= std::chrono::minutes(1)) {
        m_minuteStart = now;
        m_fromSource.clear();
        m_seen.clear();
    }
    // An alive needs its LOCATION; a byebye names its box by LOCATION or UDN.
    const QString &names = announcement.location.isEmpty() && announcement.kind == AnnouncementKind::RendererByebye
        ? announcement.udn
        : announcement.location;
    // Kind is part of the key, so an alive and a byebye for the same LOCATION are each admitted
    // once per minute.
    const QString key = QString::number(int(announcement.kind)) + u' ' + names;
    // An announcement with no name, such as an alive without LOCATION, is never admitted. A
    // duplicate is refused before it can use up its source's count.
    if (names.isEmpty() || m_seen.contains(key))
        return false;
    // With perSource 3, a fourth distinct announcement from one address within the same minute is
    // refused.
    int &count = m_fromSource[announcement.source];
    if (count >= m_perSource)
        return false;
    ++count;
    m_seen.insert(key);
    return true;
}

AnnouncementQueue::AnnouncementQueue()
    : AnnouncementQueue(Limits {})
{
}

AnnouncementQueue::AnnouncementQueue(Limits limits)
    : m_limits(limits)
{
}

void AnnouncementQueue::newMinute(Clock::time_point now)
{
    // Clears the read and failure records at most once a minute; m_rows survives, and only restart
    // clears it.
    if (now - m_minuteStart < std::chrono::minutes(1))
        return;
    m_minuteStart = now;
    m_readFrom.clear();
    m_failures.clear();
}

void AnnouncementQueue::offer(const Announcement &announcement, Clock::time_point now)
{
    newMinute(now);
    const QString &source = announcement.source;
    // A source that has failed too often this minute, or already has its full number of rows, is
    // not queued at all.
    if (m_failures.value(source) >= m_limits.failuresPerSource || !mayAddRow(source))
        return;
    // An announcement whose LOCATION is already waiting is dropped, whatever its source.
    if (std::any_of(m_waiting.cbegin(), m_waiting.cend(),
            [&announcement](const Announcement &a) { return a.location == announcement.location; }))
        return;
    if (m_waiting.size() >= m_limits.waiting) {
        // A source's first read goes before a source's later ones: the newest
        // of a source that has had its turn gives way to it.
        if (readThisMinute(source))
            return;
        // Searching from the back finds the most recently queued announcement whose source was
        // read this minute. If every waiting one comes from an unread source, the newcomer is
        // dropped instead.
        const auto yields = std::find_if(
            m_waiting.rbegin(), m_waiting.rend(), [this](const Announcement &a) { return readThisMinute(a.source); });
        if (yields == m_waiting.rend())
            return;
        // next(...).base() turns the reverse iterator into the forward iterator of the same
        // element.
        m_waiting.erase(std::next(yields).base());
    }
    m_waiting.append(announcement);
}

std::optional<Announcement> AnnouncementQueue::take(const QSet<QString> &reading, Clock::time_point now)
{
    newMinute(now);
    const auto free = [&reading](const Announcement &a) { return !reading.contains(a.source); };
    // First choice is the oldest entry whose source is neither being read nor read this minute.
    // Failing that, the oldest whose source is not being read, so one source never has two reads
    // at once.
    auto next = std::find_if(m_waiting.begin(), m_waiting.end(),
        [&](const Announcement &a) { return free(a) && !readThisMinute(a.source); });
    if (next == m_waiting.end())
        next = std::find_if(m_waiting.begin(), m_waiting.end(), free);
    if (next == m_waiting.end())
        return std::nullopt;
    const Announcement announcement = *next;
    m_waiting.erase(next);
    m_readFrom.insert(announcement.source);
    return announcement;
}

void AnnouncementQueue::failed(const QString &source, Clock::time_point now)
{
    newMinute(now);
    // At the limit, everything the source still has waiting is dropped, and offer refuses it until
    // the minute turns over.
    if (++m_failures[source] >= m_limits.failuresPerSource)
        m_waiting.removeIf([&source](const Announcement &a) { return a.source == source; });
}

bool AnnouncementQueue::mayAddRow(const QString &source) const
{
    return m_rows.value(source) < m_limits.rowsPerSource;
}

void AnnouncementQueue::rowAdded(const QString &source)
{
    // Rows are counted without a minute window: a full source stays refused until restart.
    if (++m_rows[source] >= m_limits.rowsPerSource)
        m_waiting.removeIf([&source](const Announcement &a) { return a.source == source; });
}

void AnnouncementQueue::restart()
{
    m_waiting.clear();
    m_rows.clear();
}

// Handlers hold the state by shared or weak pointer. A pending receive keeps it alive after the
// listener is gone, while the timers do not.
struct AnnouncementListener::State : std::enable_shared_from_this<AnnouncementListener::State>
{
    State(asio::io_context &io, Heard heard)
        : heard(std::move(heard))
        , socket(io)
        , adapterTimer(io)
        , pause(io)
    {
    }

    void join();
    void receive();
    void received(error_code error, std::size_t bytes);
    void close()
    {
        error_code ignored;
        // Set before cancelling, so a handler that has already completed does not arm another wait
        // or receive.
        closed = true;
        adapterTimer.cancel();
        pause.cancel();
        socket.close(ignored);
    }

    Heard heard;
    udp::socket socket;
    asio::steady_timer adapterTimer;
    asio::steady_timer pause;
    udp::endpoint from;
    // One byte over BufferSize: a datagram that fills that byte was longer than allowed and can be
    // told apart from one that fits.
    std::array<char, SsdpEndpoint::BufferSize + 1> buffer;
    std::vector<asio::ip::address_v4> joined;
    AnnouncementGate gate;
    bool receiving = false; // a receive is armed
    bool closed = false;
    int errorsInARow = 0;
};

namespace {
const auto Group = asio::ip::make_address_v4("239.255.255.250");
constexpr std::chrono::seconds AdapterLook { 5 };
// After a receive error the listener waits this long, twice as long after
// each further one in a row, up to the longest.
constexpr std::chrono::milliseconds FirstPause { 100 };
constexpr std::chrono::milliseconds LongestPause { 10000 };
} // namespace

// Joins the group on each adapter the search uses and leaves it on those gone;
// without one, on the system's choice.
void AnnouncementListener::State::join()
{
    // Addresses that do not parse as IPv4 are skipped. If none remain, the group is joined on any,
    // leaving the adapter to the system.
    std::vector<asio::ip::address_v4> wanted;
    for (const std::string &text : platform::searchAddresses()) {
        error_code ec;
        const auto address = asio::ip::make_address_v4(text, ec);
        if (!ec)
            wanted.push_back(address);
    }
    if (wanted.empty())
        wanted.push_back(asio::ip::address_v4::any());
    std::vector<asio::ip::address_v4> now;
    // Memberships no longer wanted are left, so a vanished adapter's membership goes; leave errors
    // are ignored.
    for (const auto &address : joined) {
        error_code ignored;
        if (std::find(wanted.begin(), wanted.end(), address) == wanted.end())
            socket.set_option(asio::ip::multicast::leave_group(Group, address), ignored);
        else
            now.push_back(address);
    }
    for (const auto &address : wanted) {
        if (std::find(now.begin(), now.end(), address) != now.end())
            continue;
        error_code ec;
        socket.set_option(asio::ip::multicast::join_group(Group, address), ec);
        // Only successful joins are recorded, so a failed adapter is tried again on the next look.
        if (!ec)
            now.push_back(address);
    }
    joined = std::move(now);
    adapterTimer.expires_after(AdapterLook);
    // Stops the cycle when the timer is cancelled, the state is closed, or the state no longer
    // exists.
    adapterTimer.async_wait([self = weak_from_this()](error_code e) {
        if (const auto state = self.lock(); state && !e && !state->closed)
            state->join();
    });
}

void AnnouncementListener::State::receive()
{
    receiving = true;
    socket.async_receive_from(
        asio::buffer(buffer), from, [self = shared_from_this()](error_code e, std::size_t n) { self->received(e, n); });
}

void AnnouncementListener::State::received(error_code error, std::size_t bytes)
{
    receiving = false;
    // An aborted receive, or anything after close, ends the loop without arming another receive.
    if (error == asio::error::operation_aborted || closed)
        return;
    // message_size means a truncated datagram, not a failure. It resets the error count, and the
    // datagram is skipped below.
    if (error && error != asio::error::message_size) {
        // An error that repeats (a network that went away) must not spin:
        // the next receive waits, longer each time.
        const auto wait = std::min(LongestPause, FirstPause * (1 << std::min(errorsInARow++, 7)));
        pause.expires_after(wait);
        pause.async_wait([self = weak_from_this()](error_code e) {
            if (const auto state = self.lock(); state && !e && !state->receiving && !state->closed)
                state->receive();
        });
        return;
    }
    errorsInARow = 0;
    // A datagram that filled the extra byte is dropped whole rather than parsed truncated.
    if (!error && bytes <= std::size_t(SsdpEndpoint::BufferSize)) {
        const Announcement announcement = announcementOf(decodeDatagram(QByteArray(buffer.data(), qsizetype(bytes))),
            QString::fromStdString(from.address().to_string()));
        // The gate runs last, so announcements that fail the kind or LOCATION check never use a
        // source's quota.
        if (announcement.kind != AnnouncementKind::Other
            && locationMayNameSender(announcement.location, announcement.source) && gate.admit(announcement))
            heard(announcement);
    }
    // Every path except abort, close and the error pause arms the next receive, dropped datagrams
    // included.
    receive();
}

AnnouncementListener::AnnouncementListener(asio::io_context &io, Heard heard)
    : d(std::make_shared<State>(io, std::move(heard)))
{
}

AnnouncementListener::~AnnouncementListener()
{
    d->close();
}

bool AnnouncementListener::start(QString *error)
{
    error_code ec;
    d->socket.open(udp::v4(), ec);
    if (!ec)
        d->socket.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec)
        d->socket.bind(udp::endpoint(asio::ip::address_v4::any(), 1900), ec);
    // Any failure closes the socket and writes the system's message through error, which must not
    // be null.
    if (ec) {
        *error = QString::fromStdString(ec.message());
        error_code ignored;
        d->socket.close(ignored);
        return false;
    }
    platform::receiveOwnGroupsOnly(std::intptr_t(d->socket.native_handle()));
    // join starts the adapter cycle and receive starts the read loop; both run on io until the
    // listener is destroyed.
    d->join();
    d->receive();
    return true;
}
