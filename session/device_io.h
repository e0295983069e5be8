#pragma once

#include "base/box.h"
#include "control/device_commands.h"
#include "discovery/announcements.h"
#include "discovery/device_search.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

// What the device session needs of the network, so that its queue and its
// rules run without sockets in tests: the actions' requests (blocking, on the
// action's thread), the search and the typed addresses (the action's thread
// waits for them), and the boxes that announce themselves (beside
// everything, nobody's action).
class DeviceIo : public CommandTransport
{
public:
    struct SearchCallbacks
    {
        // A box whose description has been read; on any thread.
        std::function<void(const Box &box, DeviceSearch::Phase phase)> found;
        // Nothing more comes from the search: its late window has passed
        // (`complete`), or it was stopped or failed; on any thread.
        std::function<void(bool complete)> over;
    };

    // Sends the search and returns what it found once it has said so; late
    // answers go on coming through `found` until `over` (or the next search).
    // A stop ends it at once with Failure::cancelled(); a failure of the send
    // or the receive ends it with that failure.
    virtual SearchReport search(const DeviceSearch::Request &request, std::stop_token stop, SearchCallbacks callbacks)
        = 0;
    // Listens for boxes that announce themselves; `heard` on any thread.
    // False, with the reason, when the SSDP port cannot be had.
    virtual bool listen(std::function<void(const Announcement &)> heard, QString *error) = 0;
    // Reads the box an announcement names, from its sender only, beside
    // everything; `done` on any thread, with nothing when the read failed.
    virtual void readAnnounced(const Announcement &announcement, std::function<void(std::optional<Box>)> done) = 0;
    // The clock of max-age and of the queue's minutes.
    virtual Clock::time_point now() const { return Clock::now(); }
};

class NetworkThread;

// The program's own: the two HTTP clients of the actions (`ht`, `hdown`), and
// discovery as asynchronous operations on the network thread.
class NetDeviceIo : public DeviceIo
{
public:
    NetDeviceIo();
    // Ends the search and the listener, then the network thread.
    ~NetDeviceIo() override;

    QByteArray post(const QString &url, Deadline deadline, std::stop_token stop) override;
    QByteArray get(const QString &url, Deadline deadline, std::stop_token stop) override;
    SearchReport search(const DeviceSearch::Request &request, std::stop_token stop, SearchCallbacks callbacks) override;
    bool listen(std::function<void(const Announcement &)> heard, QString *error) override;
    void readAnnounced(const Announcement &announcement, std::function<void(std::optional<Box>)> done) override;

private:
    struct State;
    std::unique_ptr<State> d;
};
