/*
 * Builds the M-SEARCH datagram and reads SSDP datagrams as text. Bytes are decoded one per
 * character, ssdpHeader finds a header by scanning the lines after the first, and
 * locationFromReply and maxAgeOf are built on ssdpHeader.
 */
#include "discovery/ssdp.h"
#include "base/text_rules.h"

#include <QStringList>

QByteArray ssdpSearchRequest()
{
    return ssdpSearchRequest(QStringLiteral("239.255.255.250"));
}

QByteArray ssdpSearchRequest(const QString &address)
{
    return "M-SEARCH * HTTP/1.1\r\n"
           "HOST: "
        + address.toLatin1()
        + ":1900\r\n"
          "MAN: \"ssdp:discover\"\r\n"
          "MX: 3\r\n"
          "ST: urn:schemas-upnp-org:device:MediaRenderer:1\r\n"
          "USER-AGENT: OS/version UPnP/1.1 product/version\r\n"
          "\r\n";
}

QString decodeDatagram(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (char c : bytes)
        text.append(static_cast<unsigned char>(c) > 0x7F ? QChar(QChar::ReplacementCharacter) : QChar(QLatin1Char(c)));
    return text;
}

QString ssdpHeader(const QString &datagram, QStringView name)
{
    QString text = datagram;
    // CR LF is replaced before a lone CR, so each kind of line end becomes exactly one LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QStringList lines = text.split(u'\n');
    // The first line is the request or status line, never a header.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const qsizetype colon = line.indexOf(u':');
        // A line with no colon, or one that starts with its colon, has no name and is passed over.
        if (colon <= 0)
            continue;
        const QStringView header = trimmedOf(QStringView(line).left(colon), QStringView(u" \t"));
        if (header.compare(name, Qt::CaseInsensitive) == 0)
            return trimmedOf(QStringView(line).mid(colon + 1), QStringView(u" \t")).toString();
    }
    return {};
}

QString locationFromReply(const QString &reply)
{
    return ssdpHeader(reply, u"LOCATION");
}

std::chrono::seconds maxAgeOf(const QString &datagram)
{
    const QString control = ssdpHeader(datagram, u"CACHE-CONTROL");
    const qsizetype at = control.indexOf(QLatin1String("max-age"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return std::chrono::seconds(1800);
    // Seven is the length of "max-age"; blanks may stand on either side of the equals sign.
    QStringView rest = QStringView(control).mid(at + 7);
    rest = trimmedOf(rest, QStringView(u" \t"));
    if (!rest.startsWith(u'='))
        return std::chrono::seconds(1800);
    rest = trimmedOf(rest.mid(1), QStringView(u" \t"));
    qsizetype digits = 0;
    // At most nine digits are read, so the number always fits: "max-age = 30" gives 30, raised to
    // 60, and no digit at all makes toLongLong fail and gives 1800.
    while (digits < rest.size() && digits < 9 && rest.at(digits).isDigit())
        ++digits;
    bool number = false;
    const qint64 seconds = rest.left(digits).toLongLong(&number);
    if (!number)
        return std::chrono::seconds(1800);
    return std::clamp(std::chrono::seconds(seconds), ShortestMaxAge, LongestMaxAge);
}

QString udnOfUsn(const QString &usn)
{
    // "uuid:a::urn:x" gives "uuid:a"; a USN without "::" is returned whole, trimmed.
    const qsizetype end = usn.indexOf(QLatin1String("::"));
    return (end < 0 ? usn : usn.left(end)).trimmed();
}
