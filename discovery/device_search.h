#pragma once

#include "base/box.h"
#include "base/deadline.h"
#include "net/named_get.h"
#include "net/ssdp_endpoint.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

struct SearchLimits
{
    // UDP loses datagrams: the search goes out again this long after the
    // first send, on every adapter, with the same bytes.
    std::vector<milliseconds> resends { milliseconds(150), milliseconds(400) };
    // The search ends this long after the later of its first send and the
    // last reply that brought a LOCATION new to it: repeats and re-sends do
    // not hold it up ...
    milliseconds silence { 1000 };
    // ... and at the latest this long after the first send, description reads
    // included, or at the action's deadline if that comes first.
    milliseconds duration { 10000 };
    // A box may answer up to MX (3 s) after a send; what comes in this long
    // after the last send is still read.
    milliseconds lateWindow { 3500 };
    // One description read: real ones arrive within milliseconds, so a device
    // that drips its description costs this much and no more.
    milliseconds descriptionRead { 3000 };
    // An address asked directly that has sent no LOCATION by then is asked
    // for the Orvex web application itself.
    milliseconds probeAfter { 1000 };
    // Descriptions read at once, one at a time per source, so that a slow
    // responder holds back only its own rows.
    int parallelReads = 8;
    // LOCATIONs read from one source address in one search, those that fail
    // included; its other datagrams are dropped unread.
    int locationsPerSource = 4;
    // Skips kept with their reasons; the rest are counted.
    int skipsKept = 64;
};

// A responder that was skipped, and why (the message names it).
struct Skip
{
    QString source;
    QString message;
};

struct SearchReport
{
    int discarded = 0; // datagrams dropped unread (repeats of a LOCATION among them)
    int skipped = 0; // responders skipped: replies and descriptions that failed
    QList<Skip> skips; // the first of them, with their reasons
    QStringList answered; // sources that sent a reply with a LOCATION
    bool cut = false; // it ended at its bound before the boxes had had their time
};

// What a search needs of the network, on the search's context. The program's
// own goes through an SsdpEndpoint and getFromSender; tests give theirs.
class SearchTransport
{
public:
    virtual ~SearchTransport() = default;
    // The search datagram from every adapter, to the group when `multicast`,
    // and to each address asked directly.
    virtual void send(bool multicast, const QStringList &asked) = 0;
    virtual void receive(SsdpEndpoint::Received handler) = 0;
    virtual void cancelReceive() = 0;
    // A GET of what a datagram from `sender` named, only from `sender`.
    virtual std::shared_ptr<NamedGet> fetch(const QString &url, Deadline deadline, std::size_t maxBytes,
        const QString &sender, std::function<void(const GetResult &)> done)
        = 0;
};

// The transport of the program: the search datagram from each adapter the
// boxes may be behind (platform::searchAddresses, looked at once per search;
// without one, the host's first address), what the endpoint receives on all
// of them, and getFromSender.
std::shared_ptr<SearchTransport> endpointTransport(boost::asio::io_context &io, SsdpEndpoint &endpoint);

// One search for media renderers and the reading of what answers it, on one
// context, without a thread of its own. Each LOCATION is read once, however
// often and on however many adapters it comes (a box is one row); its
// description is read beside the others, so each row waits only for its own
// description. A LOCATION that fails, whatever the failure, is left out and
// counted; the other LOCATIONs of its source are still read, within the
// source's cap.
class DeviceSearch : public std::enable_shared_from_this<DeviceSearch>
{
public:
    enum class Phase { Search, Late };
    enum class End {
        AtSilence, // the window: the silence ends the search, late answers follow
        AfterLateWindow, // orvexctl list: everything that answers within MX
    };
    struct Request
    {
        bool multicast = true; // false: only the addresses asked
        QStringList asked; // addresses asked directly (typed by the user)
        End end = End::AtSilence;
        Deadline deadline = Clock::now() + ActionBudget; // the action's
    };
    struct Handlers
    {
        // A box whose description has been read.
        std::function<void(const Box &box, Phase phase)> found;
        // The search's end: at its silence (at the late window's end for
        // AfterLateWindow), at a failure of its send or receive, or at
        // stop() (Failure::cancelled()). Once.
        std::function<void(const SearchReport &report, std::exception_ptr failure)> ended;
        // Nothing more comes: the late window has passed and its reads are
        // done (`complete`), or it was stopped or failed. Once, after `ended`.
        std::function<void(bool complete)> over;
    };

    // Sends the search and reads what answers it, on the context's thread.
    static std::shared_ptr<DeviceSearch> start(boost::asio::io_context &io, std::shared_ptr<SearchTransport> transport,
        Request request, Handlers handlers, const SearchLimits &limits = {});
    DeviceSearch(boost::asio::io_context &io, std::shared_ptr<SearchTransport> transport, Request request,
        Handlers handlers, const SearchLimits &limits);

    // Everything ends now; on the context's thread.
    void stop();
    // The search ends now as at its silence, the reads under way dropped
    // (orvexctl has heard from the box it wants); on the context's thread.
    void finish();

private:
    enum class State { Searching, Ending, Late, Over };
    struct Pending
    {
        QString reply; // empty for a probe
        QString source;
        QString location; // what is fetched
        Deadline deadline;
        Phase phase;
    };

    void begin();
    void schedule();
    void wake();
    void receive();
    void received(const Datagram &datagram, std::exception_ptr failure);
    void take(const Datagram &datagram);
    void skip(const QString &source, const QString &message);
    void skipJunk(const QString &source, const QString &message);
    void probe();
    void pump();
    void read(const Pending &pending);
    void readDone(const Pending &pending, const GetResult &result);
    bool readsDone() const { return m_waiting.empty() && m_running.isEmpty(); }
    void endSearch();
    void endFailed(std::exception_ptr failure);
    void checkOver();
    void finishOver(bool complete = true);
    Deadline quiet() const;

    boost::asio::io_context &m_io;
    std::shared_ptr<SearchTransport> m_transport;
    Request m_request;
    Handlers m_handlers;
    SearchLimits m_limits;
    boost::asio::steady_timer m_timer;
    State m_state = State::Searching;
    bool m_ended = false;
    bool m_probed = false;
    Clock::time_point m_start {};
    Clock::time_point m_lastSend {};
    Clock::time_point m_lastNew {}; // the last new LOCATION, or the start
    Deadline m_last {};
    std::size_t m_resent = 0;

    std::deque<Pending> m_waiting;
    QHash<QString, std::shared_ptr<NamedGet>> m_running; // by source: one at a time each
    QHash<QString, int> m_locationsFrom;
    QSet<QString> m_seen; // LOCATIONs read or being read
    QSet<QString> m_junkFrom; // sources that sent a datagram that is no reply
    QSet<QString> m_answered; // sources that sent a LOCATION
    SearchReport m_report;
};
