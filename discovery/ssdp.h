#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

// The M-SEARCH datagram for media renderers: 178 bytes of fixed text, to the
// multicast group.
QByteArray ssdpSearchRequest();
// The same search asked of one host (UPnP 1.1): the HOST line names
// ADDRESS:1900, nothing else changes.
QByteArray ssdpSearchRequest(const QString &address);

// Datagram bytes as text, one byte per character; bytes above 0x7F become U+FFFD.
QString decodeDatagram(const QByteArray &bytes);

// The value of a header of an SSDP datagram: header names in any letter case,
// as in HTTP; of several lines with the name, the upper one wins; blanks
// around the value are trimmed. Lines end at CR LF, a lone LF or a lone CR.
// Empty when no line has the name.
QString ssdpHeader(const QString &datagram, QStringView name);

// The description address of a reply or an announcement (its LOCATION).
QString locationFromReply(const QString &reply);

// How long a box counts as there without a word (CACHE-CONTROL: max-age=N),
// held within a minute and a day, so that a sender can neither make its row
// flicker nor keep it forever; half an hour when the datagram says nothing.
std::chrono::seconds maxAgeOf(const QString &datagram);
constexpr std::chrono::seconds ShortestMaxAge { 60 };
constexpr std::chrono::seconds LongestMaxAge { 86400 };

// The device's UDN in a USN ("uuid:...::urn:..." gives "uuid:...").
QString udnOfUsn(const QString &usn);
