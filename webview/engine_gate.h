#pragma once

#include <QString>

#include <chrono>
#include <cstddef>
#include <memory>

class AllowedHost;

// Every connection of the browser engine goes through this gate, a SOCKS 5
// proxy of the program's own on loopback: it connects only to the host that
// the box's page may reach (any port), and refuses every other host, this
// computer's loopback included. The engine's own ways out that no request
// filter sees (WebRTC's TCP to a STUN or TURN server) end here; its UDP is
// off (see engineGateFlags). Only processes of this user may use it; each
// page's tunnels end with the page; a tunnel that goes quiet, or whose one
// side has ended, is closed; greetings are short and the newest pushes out
// the oldest. One gate serves the engine for the whole run.
class EngineGate
{
public:
    // Tunnels of the page at once (the allowed host is one, so this is per
    // host too); more are closed at once.
    static constexpr int MaxTunnels = 64;
    // Greetings under way at once; a newer one pushes out the oldest, so that
    // greetings left hanging (by any local process) never keep the engine out.
    static constexpr std::size_t MaxHandshakes = 16;

    struct Bounds
    {
        // The greeting, the request and the connection to the box, together:
        // the engine on this computer answers a greeting at once.
        std::chrono::milliseconds handshake { 3000 };
        // A tunnel with no byte either way for this long is closed.
        std::chrono::milliseconds idle { 30000 };
    };

    explicit EngineGate(std::shared_ptr<const AllowedHost> allowed);
    EngineGate(std::shared_ptr<const AllowedHost> allowed, Bounds bounds);
    // Stops listening, closes every tunnel and joins its thread.
    ~EngineGate();
    EngineGate(const EngineGate &) = delete;
    EngineGate &operator=(const EngineGate &) = delete;

    // Listens on 127.0.0.1 at a port of the system's choice; false, with
    // the reason, when it cannot.
    bool start(QString *error);
    quint16 port() const;
    // The host the engine may reach from now on, for a view made later.
    void follow(std::shared_ptr<const AllowedHost> allowed);
    // The page they were for has gone: every tunnel closes now.
    void closeTunnels();
    // Tunnels open now (-1 when the gate does not answer); connections of
    // other users refused so far.
    int tunnels() const;
    int refusedUsers() const;
    // Reads what the engine's processes write to the pipe `fd` (the
    // program's diverted standard error) on the gate's thread, and passes on
    // what OutputFilter lets through; the rest of it at the gate's end.
    void readOutput(int fd);

private:
    struct State;
    std::shared_ptr<State> d;
};

// The engine's flags for a gate on `port`: every connection through it,
// loopback too, and no UDP that does not go through a proxy (so none).
QByteArray engineGateFlags(quint16 port);
