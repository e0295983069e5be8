#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace platform {

bool runsAsRoot()
{
    return ::geteuid() == 0;
}

bool processRunning(std::int64_t pid)
{
    if (pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH))
        return false;
    // An ended process that its parent has not reaped yet (a zombie) has
    // ended all the same; where /proc tells, it says so.
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%lld/stat", static_cast<long long>(pid));
    std::FILE *stat = std::fopen(path, "re");
    if (!stat)
        return true;
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    const char *end = read ? std::strrchr(line, ')') : nullptr;
    return !(end && end[1] == ' ' && end[2] == 'Z');
}

std::int64_t residentBytes(std::int64_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%lld/status", static_cast<long long>(pid));
    std::FILE *status = std::fopen(path, "re");
    if (!status)
        return -1;
    char line[256];
    std::int64_t kib = -1;
    while (std::fgets(line, sizeof line, status)) {
        long long value = 0;
        if (std::sscanf(line, "VmRSS: %lld kB", &value) == 1) {
            kib = value;
            break;
        }
    }
    std::fclose(status);
    return kib < 0 ? -1 : kib * 1024;
}

// The kernel lists the connections of this network namespace in
// /proc/net/tcp: the peer's end is the line whose local end is the peer's
// port and whose remote end is ours, on 127.0.0.1; its uid column says whose.
std::int64_t loopbackPeerUser(std::uint16_t peerPort, std::uint16_t localPort)
{
    std::FILE *table = std::fopen("/proc/net/tcp", "re");
    if (!table)
        return -1;
    char line[512];
    std::int64_t user = -1;
    // A crowded table is read up to a bound; the peer's line is near the end
    // only on a very busy computer, and then the peer is refused.
    for (int n = 0; n < 100000 && user < 0 && std::fgets(line, sizeof line, table); ++n) {
        unsigned localAddress = 0, local = 0, remoteAddress = 0, remote = 0, state = 0;
        unsigned long long uid = 0;
        if (std::sscanf(line, " %*u: %8X:%4X %8X:%4X %2X %*8X:%*8X %*2X:%*8X %*8X %llu", &localAddress, &local,
                &remoteAddress, &remote, &state, &uid)
            != 6)
            continue;
        // 127.0.0.1 as the kernel prints it on a little-endian computer, or as it is.
        const auto loopback = [](unsigned a) { return a == 0x0100007Fu || a == 0x7F000001u; };
        if (local == peerPort && remote == localPort && loopback(localAddress) && loopback(remoteAddress))
            user = std::int64_t(uid);
    }
    std::fclose(table);
    return user;
}

std::int64_t currentUser()
{
    return std::int64_t(::geteuid());
}

void endProcess(std::int64_t pid)
{
    if (pid > 0)
        ::kill(pid_t(pid), SIGKILL);
}

} // namespace platform
