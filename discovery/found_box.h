#pragma once

#include "base/box.h"

#include <QByteArray>
#include <QString>

#include <cstddef>

// Real descriptions are a few KiB; a larger one is refused.
constexpr std::size_t MaxDescriptionBytes = 1024 * 1024;
// A name or a UDN longer than this is cut, so no single one makes the list
// unusable or its identity a burden.
constexpr qsizetype MaxNameLength = 256;
// The answer of the Orvex web application to the probe of a typed address
// ("/orvex/vol": one number) is a few bytes.
constexpr std::size_t MaxProbeBytes = 64;

// The description address of a reply from `sourceAddress`; fails when the
// reply has no LOCATION header.
QString requiredLocation(const QString &reply, const QString &sourceAddress);

// The box a description read from `sourceAddress` describes: its name, its
// identity (UDN, else the LOCATION), the renderer port. Fails with the
// reader's message when the description cannot be read.
Box boxFromDescription(const QByteArray &body, const QString &location, const QString &sourceAddress);

// The message for a description over MaxDescriptionBytes.
QString descriptionTooLarge(const QString &sourceAddress);

// The address probed for the Orvex web application ("/orvex/vol").
QString probeUrl(const QString &address);
// A box found by that probe: whatever "/orvex/vol" answers must be one
// number. It is listed under its address, without a renderer port.
bool probeAnswered(const QByteArray &body);
Box probedBox(const QString &address);
