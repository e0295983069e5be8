/*
 * Runs one SSDP device search on an asio context: the transport sends the search, each reply with
 * a usable LOCATION is queued as a read of its description, and boxes go to the `found` handler as
 * they are read. A timer moves the search through Searching, Ending, Late and Over: resends and a
 * probe of silent typed addresses while searching, a wait for running reads, then a late window
 * for stragglers. `ended` is reported at most once, `over` follows it, and any handler may stop
 * the search, so each step rechecks the state after calling out. Callbacks hold weak pointers, so
 * dropping the search silences them.
 */
#include "discovery/device_search.h"
#include "base/failure.h"
#include "discovery/found_box.h"
#include "discovery/ssdp.h"
#include "platform/netinfo.h"

#include <boost/asio/post.hpp>

#include <algorithm>

namespace asio = boost::asio;

namespace {

// Adapts an SsdpEndpoint and getFromSender to SearchTransport; the adapter list is fixed when the
// transport is made.
class EndpointTransport : public SearchTransport
{
public:
    EndpointTransport(asio::io_context &io, SsdpEndpoint &endpoint)
        : m_io(io)
        , m_endpoint(endpoint)
        , m_from(platform::searchAddresses())
    {
        // Every adapter the boxes may be behind, looked at anew for each
        // search; without one, the host's first address as ever.
        if (m_from.empty())
            m_from.push_back(platform::firstIPv4Address());
    }

    void send(bool multicast, const QStringList &asked) override
    {
        // Reopened on every send, including resends, with the adapters found at construction.
        m_endpoint.open(m_from);
        if (multicast)
            m_endpoint.sendMulticast(ssdpSearchRequest());
        // Each typed address gets its own unicast request besides any multicast one.
        for (const QString &address : asked)
            m_endpoint.sendTo(ssdpSearchRequest(address), address);
    }
    void receive(SsdpEndpoint::Received handler) override { m_endpoint.receive(std::move(handler)); }
    void cancelReceive() override { m_endpoint.cancel(); }
    std::shared_ptr<NamedGet> fetch(const QString &url, Deadline deadline, std::size_t maxBytes, const QString &sender,
        std::function<void(const GetResult &)> done) override
    {
        return getFromSender(m_io, url, deadline, maxBytes, sender, std::move(done));
    }

private:
    asio::io_context &m_io;
    SsdpEndpoint &m_endpoint;
    std::vector<std::string> m_from;
};

} // namespace

std::shared_ptr<SearchTransport> endpointTransport(asio::io_context &io, SsdpEndpoint &endpoint)
{
    return std::make_shared<EndpointTransport>(io, endpoint);
}

// Construction and begin() are separate steps because begin() needs shared_from_this(), which does
// not work inside the constructor.
std::shared_ptr<DeviceSearch> DeviceSearch::start(asio::io_context &io, std::shared_ptr<SearchTransport> transport,
    Request request, Handlers handlers, const SearchLimits &limits)
{
    auto search
        = std::make_shared<DeviceSearch>(io, std::move(transport), std::move(request), std::move(handlers), limits);
    search->begin();
    return search;
}

DeviceSearch::DeviceSearch(asio::io_context &io, std::shared_ptr<SearchTransport> transport, Request request,
    Handlers handlers, const SearchLimits &limits)
    : m_io(io)
    , m_transport(std::move(transport))
    , m_request(std::move(request))
    , m_handlers(std::move(handlers))
    , m_limits(limits)
    , m_timer(io)
{
}

void DeviceSearch::begin()
{
    m_start = m_lastSend = m_lastNew = Clock::now();
    // The bound every read made while searching is clipped to.
    m_last = within(m_request.deadline, m_limits.duration);
    try {
        m_transport->send(m_request.multicast, m_request.asked);
    } catch (...) {
        // Never inside the call that started it.
        asio::post(m_io, [self = shared_from_this(), failure = std::current_exception()] { self->endFailed(failure); });
        return;
    }
    receive();
    schedule();
}

Deadline DeviceSearch::quiet() const
{
    // At silence: e.g. start at 0 s, last new LOCATION at 1.2 s and a 2 s silence give 3.2 s; a
    // later new LOCATION pushes it out again.
    if (m_request.end == End::AtSilence)
        return std::max(m_start, m_lastNew) + m_limits.silence;
    return m_lastSend + m_limits.lateWindow;
}

void DeviceSearch::schedule()
{
    // The earliest of the bound, the next resend, the probe and the silence wins in Searching;
    // Late ignores the bound.
    Deadline next = m_last;
    switch (m_state) {
    case State::Searching:
        if (m_resent < m_limits.resends.size())
            next = std::min(next, m_start + m_limits.resends[m_resent]);
        if (!m_probed && !m_request.asked.isEmpty())
            next = std::min(next, m_start + m_limits.probeAfter);
        next = std::min(next, quiet());
        break;
    case State::Ending:
        break; // the reads end by the search's bound
    case State::Late:
        next = m_lastSend + m_limits.lateWindow;
        break;
    case State::Over:
        return;
    }
    m_timer.expires_at(next);
    // A cancelled wait reports an error, so a timer cancelled by an ending step never wakes the
    // search.
    m_timer.async_wait([self = weak_from_this()](boost::system::error_code e) {
        if (const auto search = self.lock(); search && !e)
            search->wake();
    });
}

void DeviceSearch::wake()
{
    const Clock::time_point now = Clock::now();
    switch (m_state) {
    case State::Searching:
        // At most one resend per wake; the next one is scheduled from the start, not from this
        // send.
        if (m_resent < m_limits.resends.size() && now >= m_start + m_limits.resends[m_resent]) {
            try {
                m_transport->send(m_request.multicast, m_request.asked);
            } catch (...) {
                endFailed(std::current_exception());
                return;
            }
            m_lastSend = now;
            ++m_resent;
        }
        if (!m_probed && !m_request.asked.isEmpty() && now >= m_start + m_limits.probeAfter)
            probe();
        // Silence only ends the search once every resend has gone out.
        if (m_resent == m_limits.resends.size() && now >= quiet()) {
            endSearch();
            return;
        }
        if (now >= m_last) {
            // `cut` tells the report that the bound, not silence, ended the search.
            m_report.cut = true;
            endSearch();
            return;
        }
        schedule();
        return;
    case State::Ending:
        // The reads under way went past the search's bound: it ends with what
        // it has, and they go on as late answers.
        m_report.cut = true;
        endSearch();
        return;
    case State::Late:
        if (now >= m_lastSend + m_limits.lateWindow) {
            // Late replies are no longer awaited; the search is over once the reads still running
            // are done.
            m_transport->cancelReceive();
            checkOver();
        } else {
            schedule();
        }
        return;
    case State::Over:
        return;
    }
}

void DeviceSearch::receive()
{
    m_transport->receive([self = weak_from_this()](const Datagram &datagram, std::exception_ptr failure) {
        if (const auto search = self.lock())
            search->received(datagram, failure);
    });
}

void DeviceSearch::received(const Datagram &datagram, std::exception_ptr failure)
{
    // A datagram queued before the state became Over is ignored.
    if (m_state == State::Over)
        return;
    if (failure) {
        // A receive that fails after the search has said what it found ends
        // the late answers quietly.
        if (m_state == State::Searching)
            endFailed(failure);
        else
            checkOver();
        return;
    }
    // Only a datagram with a nonzero port is taken; receiving is re-armed whatever the port.
    if (datagram.port != 0)
        take(datagram);
    const bool listening = m_state != State::Late || Clock::now() < m_lastSend + m_limits.lateWindow;
    // take() may run a read that completes inline and ends the search, so the state is checked
    // again before receiving more.
    if (m_state != State::Over && listening)
        receive();
}

void DeviceSearch::skip(const QString &source, const QString &message)
{
    ++m_report.skipped;
    // Every skip is counted, but only the first `skipsKept` are kept with their message.
    if (m_report.skips.size() < m_limits.skipsKept)
        m_report.skips.append({ source, message.contains(source) ? message : source + QStringLiteral(": ") + message });
}

// A datagram that is no reply costs its source one skip in a search; more of
// them are dropped unread, and its replies are read all the same.
void DeviceSearch::skipJunk(const QString &source, const QString &message)
{
    // Only the first junk datagram from a source is reported; the rest only raise `discarded`.
    if (m_junkFrom.contains(source)) {
        ++m_report.discarded;
        return;
    }
    m_junkFrom.insert(source);
    skip(source, message);
}

// A datagram becomes a read, or is dropped.
void DeviceSearch::take(const Datagram &datagram)
{
    const QString &source = datagram.address;
    if (datagram.oversize) {
        skipJunk(source, Failure::tr("%1 sent a reply larger than %2 bytes").arg(source).arg(SsdpEndpoint::BufferSize));
        return;
    }
    // An empty datagram is dropped without any count.
    if (datagram.bytes.isEmpty())
        return;
    const QString reply = decodeDatagram(datagram.bytes);
    QString location;
    try {
        location = requiredLocation(reply, source);
    } catch (const Failure &failure) {
        skipJunk(source, failure.message());
        return;
    }
    // A source counts as answered even when its LOCATION is a repeat or over its cap, so probe()
    // leaves it alone.
    m_answered.insert(source);
    int &count = m_locationsFrom[source];
    // E.g. with four LOCATIONs a source, a fifth distinct one from it is discarded; its repeats
    // never use up the count.
    if (m_seen.contains(location) || count >= m_limits.locationsPerSource) {
        ++m_report.discarded;
        return;
    }
    ++count;
    m_seen.insert(location);
    const bool searching = m_state == State::Searching;
    if (searching)
        m_lastNew = Clock::now();
    // A read queued while searching ends by the search's bound; a late one gets its own time from
    // now.
    m_waiting.push_back({ reply, source, location,
        searching ? within(m_last, m_limits.descriptionRead) : deadlineIn(m_limits.descriptionRead),
        searching ? Phase::Search : Phase::Late });
    pump();
    // A new LOCATION moved the silence, so the timer is set again.
    if (searching)
        schedule();
}

// The addresses asked directly that sent no LOCATION are asked for the
// Orvex web application itself.
void DeviceSearch::probe()
{
    // Set first so the probe runs once even if none is queued.
    m_probed = true;
    for (const QString &address : std::as_const(m_request.asked)) {
        if (m_answered.contains(address))
            continue;
        // An empty reply marks the read as a probe in read() and readDone().
        m_waiting.push_back(
            { QString(), address, probeUrl(address), within(m_last, m_limits.descriptionRead), Phase::Search });
    }
    pump();
}

void DeviceSearch::pump()
{
    // At most `parallelReads` at once and at most one per source; the oldest waiting entry whose
    // source is idle goes next.
    while (m_running.size() < m_limits.parallelReads) {
        const auto next = std::find_if(
            m_waiting.begin(), m_waiting.end(), [this](const Pending &p) { return !m_running.contains(p.source); });
        if (next == m_waiting.end())
            return;
        // Copied because erasing invalidates `next`.
        const Pending pending = *next;
        m_waiting.erase(next);
        read(pending);
    }
}

void DeviceSearch::read(const Pending &pending)
{
    // The source is marked busy before fetching so that a result delivered inside fetch() finds
    // and removes its entry.
    m_running.insert(pending.source, nullptr);
    const bool probing = pending.reply.isEmpty();
    auto operation
        = m_transport->fetch(pending.location, pending.deadline, probing ? MaxProbeBytes : MaxDescriptionBytes,
            pending.source, [self = weak_from_this(), pending](const GetResult &result) {
                if (const auto search = self.lock())
                    search->readDone(pending, result);
            });
    // A transport may answer inside the call.
    if (m_running.contains(pending.source))
        m_running[pending.source] = std::move(operation);
}

void DeviceSearch::readDone(const Pending &pending, const GetResult &result)
{
    m_running.remove(pending.source);
    // A cancelled read has been dropped on purpose and is not reported as a skip.
    if (m_state == State::Over || result.cancelled)
        return;
    const QString &source = pending.source;
    const bool probing = pending.reply.isEmpty();
    // What is read once the search has said what it found comes late.
    const Phase phase = m_ended ? Phase::Late : pending.phase;
    if (!result.failure.isEmpty()) {
        const QString message = result.tooLarge ? descriptionTooLarge(source) : result.failure;
        skip(source,
            probing ? Failure::tr("%1 answers no search and has no Orvex web application: %2").arg(source, message)
                    : message);
    } else if (probing) {
        if (probeAnswered(result.body))
            m_handlers.found(probedBox(source), phase);
        else
            skip(source, Failure::tr("%1 answers no search and has no Orvex web application").arg(source));
    } else {
        try {
            Box box = boxFromDescription(result.body, pending.location, source);
            // A typed address stays Typed even when its answer comes late.
            box.heard = m_request.asked.contains(source) ? Box::Heard::Typed
                : phase == Phase::Late                   ? Box::Heard::Late
                                                         : Box::Heard::Search;
            box.maxAge = maxAgeOf(pending.reply);
            m_handlers.found(box, phase);
        } catch (const Failure &failure) {
            skip(source, failure.message());
        }
    }
    // The `found` handler may have stopped or finished the search.
    if (m_state == State::Over)
        return;
    pump();
    // In Ending, the last read to finish ends the search early instead of waiting for the bound.
    if (m_state == State::Ending && readsDone())
        endSearch();
    else
        checkOver();
}

// The search ends at its silence once the reads under way are done, or at
// its bound with what it has.
void DeviceSearch::endSearch()
{
    // The first call while searching only moves to Ending; while reads run before the bound, the
    // timer waits for the bound.
    if (m_state == State::Searching) {
        m_state = State::Ending;
        if (!readsDone() && Clock::now() < m_last) {
            schedule();
            return;
        }
    }
    m_timer.cancel();
    m_state = State::Late;
    m_ended = true;
    m_report.answered = QStringList(m_answered.begin(), m_answered.end());
    m_handlers.ended(m_report, nullptr);
    // The `ended` handler may have stopped the search.
    if (m_state == State::Over)
        return;
    // Listening stops here for End::AfterLateWindow requests or when the late window after the
    // last send has passed; otherwise the timer wakes at that window's end.
    if (m_request.end == End::AfterLateWindow || Clock::now() >= m_lastSend + m_limits.lateWindow)
        m_transport->cancelReceive();
    else
        schedule();
    checkOver();
}

void DeviceSearch::endFailed(std::exception_ptr failure)
{
    if (m_state == State::Over)
        return;
    m_state = State::Over;
    m_timer.cancel();
    m_transport->cancelReceive();
    for (const auto &operation : std::as_const(m_running)) {
        if (operation)
            operation->cancel();
    }
    m_waiting.clear();
    // `ended` is sent only if not already sent, so after a normal end a failure reports only
    // `over(false)`.
    if (!std::exchange(m_ended, true))
        m_handlers.ended(m_report, failure);
    m_handlers.over(false);
}

void DeviceSearch::checkOver()
{
    // Over comes only from Late with no read running; an AtSilence request also waits out the late
    // window.
    if (m_state != State::Late || !readsDone())
        return;
    if (Clock::now() < m_lastSend + m_limits.lateWindow && m_request.end == End::AtSilence)
        return;
    finishOver();
}

void DeviceSearch::finishOver(bool complete)
{
    // Repeat calls do nothing, so `over` is reported once.
    if (m_state == State::Over)
        return;
    m_state = State::Over;
    m_timer.cancel();
    m_transport->cancelReceive();
    m_handlers.over(complete);
}

void DeviceSearch::stop()
{
    // A stop is a failure of the cancelled kind, so a search that has not ended yet reports the
    // cancellation through `ended`.
    endFailed(std::make_exception_ptr(Failure::cancelled()));
}

void DeviceSearch::finish()
{
    if (m_state == State::Over)
        return;
    for (const auto &operation : std::as_const(m_running)) {
        if (operation)
            operation->cancel();
    }
    // Cleared since the cancelled reads end without a result that matters; readDone ignores
    // cancelled results anyway.
    m_running.clear();
    m_waiting.clear();
    m_transport->cancelReceive();
    m_state = State::Late;
    if (!std::exchange(m_ended, true)) {
        m_report.answered = QStringList(m_answered.begin(), m_answered.end());
        m_handlers.ended(m_report, nullptr);
    }
    // Unlike stop(), the report goes out as a normal end, but `over` still says the search was not
    // complete.
    finishOver(false);
}
