#include "platform/standard_error.h"

#include <cstdio>

// The engine's processes on Windows do not share the console's standard
// error with pages' text in the same way; standard error stays as it is.
namespace platform {

int divertStandardError()
{
    return -1;
}

void writeRealStandardError(std::string_view bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
}

} // namespace platform
