#pragma once

#include <QString>
#include <QStringList>

// An address the user typed for a box: what is wrong with it, or nothing when
// it may be asked (a dotted IPv4 address of another host of the network: not
// this computer, not loopback, multicast, broadcast, 0.0.0.0/8 or
// link-local).
QString typedAddressProblem(const QString &text);

// The addresses the user typed, asked directly at every search, so that a
// network that drops multicast keeps working: one a line in a file beside the
// cookie file, written as that one is (for the user alone, never through a
// link). Deleting a line forgets that address.
class TypedAddresses
{
public:
    static constexpr const char *FileName = "orvex-boxes";
    // More would make every search ask a crowd.
    static constexpr int MaxAddresses = 32;

    // Reads the file in `directory`; lines that are no usable address are
    // left out.
    explicit TypedAddresses(const QString &directory);

    const QStringList &addresses() const { return m_addresses; }
    // Remembers the address (the oldest goes past the bound) and writes the
    // file; false when it cannot be written (the addresses still count for
    // this run).
    bool remember(const QString &address);

private:
    QString m_path;
    QStringList m_addresses;
};
