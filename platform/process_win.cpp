#include "platform/process.h"

#include <windows.h>

namespace platform {

// The browser's sandbox runs for administrators on Windows too.
bool runsAsRoot()
{
    return false;
}

bool processRunning(std::int64_t pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return false;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

// The browser engine's gate and its memory bound are built on Linux only.
std::int64_t residentBytes(std::int64_t)
{
    return -1;
}

std::int64_t loopbackPeerUser(std::uint16_t, std::uint16_t)
{
    return -1;
}

std::int64_t currentUser()
{
    return 0;
}

void endProcess(std::int64_t pid)
{
    if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(pid))) {
        TerminateProcess(process, 1);
        CloseHandle(process);
    }
}

} // namespace platform
