// SSDP datagrams: the LOCATION rule, max-age, the UDN of a USN, an
// announcement, and the renderer port from a URLBase beside that LOCATION.
#include "discovery/announcements.h"
#include "discovery/description.h"
#include "discovery/ssdp.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = decodeDatagram(bytes);
    const QString location = locationFromReply(text);
    maxAgeOf(text);
    udnOfUsn(ssdpHeader(text, u"USN"));
    announcementOf(text, QStringLiteral("192.168.1.20"));
    // The datagram's text as a URLBase too: anything a description may hold.
    rendererPort(text, location);
    return 0;
}
