/*
 * Carries out device I/O: HTTP actions go straight through an HttpTransport on the calling thread,
 * while the SSDP endpoint, the search and the announcement listener are touched only inside
 * closures given to the NetworkThread. The caller reads what run() closures set as soon as run()
 * returns, whereas post() hands work over and returns at once. search() blocks its caller on a
 * condition variable until the search's ended handler reports, turning the callback-driven search
 * into a call that returns a report or throws. The destructor tears the network objects down on
 * their own thread before stopping it.
 */
#include "session/device_io.h"
#include "base/failure.h"
#include "control/http_transport.h"
#include "discovery/found_box.h"
#include "net/network_thread.h"
#include "platform/socket_failure.h"

#include <boost/asio/error.hpp>

#include <condition_variable>
#include <mutex>

struct NetDeviceIo::State
{
    HttpTransport actions; // on the action's thread
    NetworkThread net;
    // On the network thread only.
    std::unique_ptr<SsdpEndpoint> endpoint;
    std::shared_ptr<DeviceSearch> search;
    std::unique_ptr<AnnouncementListener> listener;
};

NetDeviceIo::NetDeviceIo()
    : d(std::make_unique<State>())
{
    // The endpoint is built on the network thread, like every other object used there.
    d->net.run([state = d.get()] { state->endpoint = std::make_unique<SsdpEndpoint>(state->net.io()); });
}

NetDeviceIo::~NetDeviceIo()
{
    // The search is stopped before it is dropped, and the endpoint goes last because the search's
    // transport was made over it.
    d->net.run([state = d.get()] {
        if (state->search)
            state->search->stop();
        state->search.reset();
        state->listener.reset();
        state->endpoint.reset();
    });
    d->net.stop();
}

QByteArray NetDeviceIo::post(const QString &url, Deadline deadline, std::stop_token stop)
{
    return d->actions.post(url, deadline, std::move(stop));
}

QByteArray NetDeviceIo::get(const QString &url, Deadline deadline, std::stop_token stop)
{
    return d->actions.get(url, deadline, std::move(stop));
}

SearchReport NetDeviceIo::search(const DeviceSearch::Request &request, std::stop_token stop, SearchCallbacks callbacks)
{
    struct Wait
    {
        std::mutex mutex;
        std::condition_variable_any changed;
        bool ended = false;
        SearchReport report;
        std::exception_ptr failure;
    };
    // The ended handler holds its own reference, so an ended that arrives after a timeout throw
    // still writes into live memory.
    auto wait = std::make_shared<Wait>();
    // A stop that was already requested throws cancelled before the network thread is touched.
    if (stop.stop_requested())
        throw Failure::cancelled();
    d->net.run([&] {
        // The late answers of the search before end before this one takes
        // the endpoint.
        if (d->search)
            d->search->stop();
        DeviceSearch::Handlers handlers;
        handlers.found = callbacks.found;
        handlers.ended = [wait](const SearchReport &report, std::exception_ptr failure) {
            const std::lock_guard lock(wait->mutex);
            wait->ended = true;
            wait->report = report;
            wait->failure = failure;
            wait->changed.notify_all();
        };
        // Wrapping the callback means an empty `over` is never called.
        handlers.over = [over = callbacks.over](bool complete) {
            if (over)
                over(complete);
        };
        d->search = DeviceSearch::start(d->net.io(), endpointTransport(d->net.io(), *d->endpoint), request, handlers);
    });
    {
        // While this callback exists, a stop request posts a stop of the current search to the
        // network thread instead of touching the search from here.
        const std::stop_callback onStop(stop, [state = d.get()] {
            state->net.post([state] {
                if (state->search)
                    state->search->stop();
            });
        });
        std::unique_lock lock(wait->mutex);
        // The search ends by its own bound; a little more covers a network
        // thread that has gone.
        if (!wait->changed.wait_until(lock, request.deadline + std::chrono::seconds(1), [&] { return wait->ended; }))
            throw socketFailure(boost::asio::error::timed_out);
    }
    // A search failure is rethrown on the caller's thread.
    if (wait->failure)
        std::rethrow_exception(wait->failure);
    return wait->report;
}

bool NetDeviceIo::listen(std::function<void(const Announcement &)> heard, QString *error)
{
    bool started = false;
    d->net.run([&] {
        // A second call reports success and keeps the first listener, without taking the new
        // `heard`.
        if (d->listener) {
            started = true;
            return;
        }
        d->listener = std::make_unique<AnnouncementListener>(d->net.io(), std::move(heard));
        started = d->listener->start(error);
        // A listener that failed to start is dropped, so a later call can try again.
        if (!started)
            d->listener.reset();
    });
    return started;
}

void NetDeviceIo::readAnnounced(const Announcement &announcement, std::function<void(std::optional<Box>)> done)
{
    // This returns at once; `done` runs later, when the read completes.
    d->net.post([state = d.get(), announcement, done = std::move(done)] {
        // The read is bounded both in time, by SearchLimits' descriptionRead, and in size, by
        // MaxDescriptionBytes.
        getFromSender(state->net.io(), announcement.location, deadlineIn(SearchLimits {}.descriptionRead),
            MaxDescriptionBytes, announcement.source, [announcement, done](const GetResult &result) {
                std::optional<Box> box;
                // A failed read or a description that fails to parse both end in
                // done(std::nullopt), so `done` is called once either way.
                if (result.failure.isEmpty()) {
                    try {
                        box = boxFromDescription(result.body, announcement.location, announcement.source);
                        box->heard = Box::Heard::Announced;
                        box->maxAge = announcement.maxAge;
                    } catch (const Failure &) {
                        // An announced box that fails is dropped without a word.
                    }
                }
                done(box);
            });
    });
}
