/*
 * Diverts standard error into a pipe while keeping a close-on-exec duplicate of the original in
 * `realError` for `writeRealStandardError`; works only once, after which it returns -1.
 */
#include "platform/standard_error.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

int realError = -1;

} // namespace

namespace platform {

int divertStandardError()
{
    if (realError >= 0)
        return -1;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    // The duplicate sits at descriptor 3 or above and is close-on-exec, so started processes never
    // get the real standard error.
    const int real = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    // dup2 leaves the new descriptor without close-on-exec: the engine's
    // processes inherit it.
    if (real < 0 || ::dup2(ends[1], STDERR_FILENO) < 0) {
        if (real >= 0)
            ::close(real);
        ::close(ends[0]);
        ::close(ends[1]);
        return -1;
    }
    ::close(ends[1]);
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    realError = real;
    return ends[0];
}

void writeRealStandardError(std::string_view bytes)
{
    const int fd = realError >= 0 ? realError : STDERR_FILENO;
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        // A zero-byte write or another error ends the loop, and the rest is dropped.
        if (written <= 0)
            return;
        bytes.remove_prefix(std::size_t(written));
    }
}

} // namespace platform
