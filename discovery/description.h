#pragma once

#include <QByteArray>
#include <QString>

// What the program reads from a UPnP device description.
struct DescriptionFields
{
    QString friendlyName; // empty when the device has none
    QString urlBase; // empty when the document has none (UPnP 1.1 leaves it out)
    QString udn; // the device's UDN; empty when it has none
};

// Real descriptions nest a handful of levels; a deeper one is refused, so no
// description can make the reader's work grow with its nesting.
constexpr int MaxDescriptionDepth = 64;

// Reads device/friendlyName, device/UDN and URLBase, direct children of the
// first `device` and of the document element only, in one pass that keeps no
// document. Fails on malformed XML, nesting deeper than MaxDescriptionDepth, a
// missing `device`, and element content other than one text or CDATA node.
DescriptionFields readDescription(const QByteArray &body);

// The renderer port: the port of the description's base, which is its
// URLBase, or its LOCATION when it has none (UPnP 1.1) or one that is no URL.
// Read as a URL; empty when the URL names no port.
QString rendererPort(const QString &urlBase, const QString &location);
