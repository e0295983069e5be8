#pragma once

#include <string_view>

// The browser engine's processes inherit the program's standard error, and a
// page can make them write text of its own choosing there. So the program
// diverts standard error through a pipe that it reads itself, and writes its
// own messages to the standard error it had before.
namespace platform {

// Standard error becomes the write end of a pipe, inherited by every process
// started from now on; returns the read end, or -1 when that cannot be done
// (standard error then stays as it was).
int divertStandardError();
// Writes to the standard error the program had before it was diverted.
void writeRealStandardError(std::string_view bytes);

} // namespace platform
