/*
 * Turns what a search yields into Box values: the LOCATION of a reply, a read description, and the
 * answer to the probe of a typed address, whose URL is built here too. A reply or description that
 * cannot be used is thrown as a Failure whose message names the source.
 */
#include "discovery/found_box.h"
#include "base/failure.h"
#include "discovery/description.h"
#include "discovery/ssdp.h"

QString requiredLocation(const QString &reply, const QString &sourceAddress)
{
    const QString location = locationFromReply(reply);
    if (location.isEmpty())
        throw Failure(Failure::tr("The reply from %1 has no LOCATION line").arg(sourceAddress));
    return location;
}

Box boxFromDescription(const QByteArray &body, const QString &location, const QString &sourceAddress)
{
    const DescriptionFields fields = readDescription(body);
    Box box;
    box.name = fields.friendlyName.left(MaxNameLength);
    // With no UDN the LOCATION itself, uncut, is the identity; a UDN is cut to MaxNameLength.
    box.identity = fields.udn.isEmpty() ? location : fields.udn.left(MaxNameLength);
    box.address = sourceAddress;
    box.port = rendererPort(fields.urlBase, location);
    box.location = location;
    return box;
}

QString descriptionTooLarge(const QString &sourceAddress)
{
    return Failure::tr("The device description of %1 is larger than 1 MiB").arg(sourceAddress);
}

QString probeUrl(const QString &address)
{
    return QStringLiteral("http://") + address + QStringLiteral("/orvex/vol");
}

bool probeAnswered(const QByteArray &body)
{
    bool number = false;
    // Only a trimmed body that reads fully as a decimal int counts: "42\n" is an answer, while an
    // empty body or "4.2" is not.
    body.trimmed().toInt(&number);
    return number;
}

Box probedBox(const QString &address)
{
    Box box;
    box.name = address;
    box.address = address;
    box.identity = QStringLiteral("http://") + address + QStringLiteral("/orvex");
    box.location = box.identity;
    box.heard = Box::Heard::Typed;
    box.kind = Box::Kind::Orvex;
    return box;
}
