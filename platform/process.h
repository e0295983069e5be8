#pragma once

#include <cstdint>

namespace platform {

// Whether the program runs with the system administrator's rights (root on
// Linux); the browser's sandbox cannot start then.
bool runsAsRoot();

// Whether a process of this user with that id still runs.
bool processRunning(std::int64_t pid);
// How much memory a process of this user holds (resident), in bytes; -1
// when it cannot be told.
std::int64_t residentBytes(std::int64_t pid);

// The user of the process at the other end of a TCP connection on this
// computer's loopback, from `peerPort` to `localPort`; -1 when it cannot be
// told. And the user this process runs as.
std::int64_t loopbackPeerUser(std::uint16_t peerPort, std::uint16_t localPort);
std::int64_t currentUser();

// Ends a process of this user at once (the browser engine's renderer of a
// page that has been replaced and does not end by itself).
void endProcess(std::int64_t pid);

} // namespace platform
