/*
 * Validates typed IPv4 addresses and remembers up to MaxAddresses of them in a user file. The
 * constructor loads the file once, skipping invalid, duplicate and surplus lines. remember()
 * updates the list in memory and then rewrites the whole file. typedAddressProblem() gives an
 * empty string for a usable address, or the user-facing reason it is not one.
 */
#include "session/typed_addresses.h"
#include "net/named_get.h"
#include "platform/user_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

struct AddressText
{
    // Gives the tr() strings below the translation context TypedAddresses.
    Q_DECLARE_TR_FUNCTIONS(TypedAddresses)
};

// Each address with its line break, and some room.
constexpr std::size_t MaxFileBytes = TypedAddresses::MaxAddresses * 17 + 1024;

} // namespace

QString typedAddressProblem(const QString &text)
{
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const auto match = dotted.match(text);
    bool fits = match.hasMatch();
    for (int i = 1; fits && i <= 4; ++i)
        fits = match.captured(i).toInt() <= 255;
    if (!fits)
        return AddressText::tr("\"%1\" is not an address such as 192.168.1.20.").arg(text.left(40));
    boost::system::error_code ec;
    const auto address = boost::asio::ip::make_address_v4(text.toStdString(), ec);
    if (ec)
        return AddressText::tr("\"%1\" is not an address such as 192.168.1.20.").arg(text);
    if (address.is_loopback())
        return AddressText::tr("%1 is this computer, not a box.").arg(text);
    if (!isOtherHost(address))
        return AddressText::tr("%1 cannot be the address of a box (it is this computer's, or no single host's).")
            .arg(text);
    return {};
}

TypedAddresses::TypedAddresses(const QString &directory)
    : m_path(QDir(directory).filePath(QLatin1String(FileName)))
{
    bool cut = false;
    const auto bytes = platform::readUserFile(QFile::encodeName(m_path).toStdString(), MaxFileBytes, &cut);
    // With no file the list stays empty.
    if (!bytes)
        return;
    // Lines are trimmed, so a trailing carriage return is dropped too; the first MaxAddresses
    // valid, distinct lines are kept in file order.
    for (const QString &line : QString::fromLatin1(bytes->data(), qsizetype(bytes->size())).split(u'\n')) {
        const QString address = line.trimmed();
        if (!address.isEmpty() && typedAddressProblem(address).isEmpty() && !m_addresses.contains(address)
            && m_addresses.size() < MaxAddresses)
            m_addresses << address;
    }
}

bool TypedAddresses::remember(const QString &address)
{
    // Removing and then appending moves a repeated address to the end; when the list is full, the
    // oldest at the front is dropped.
    m_addresses.removeAll(address);
    m_addresses.append(address);
    while (m_addresses.size() > MaxAddresses)
        m_addresses.removeFirst();
    // Something else of that name (a link, a folder, another user's file)
    // is left alone.
    const std::string path = QFile::encodeName(m_path).toStdString();
    // The list in memory is changed even when the file is left alone and false is returned.
    if (platform::userFileState(path) == platform::UserFileState::Refused)
        return false;
    // The file is written whole, one address per line, ending in a line break.
    return platform::replaceUserFile(path, (m_addresses.join(u'\n') + u'\n').toStdString());
}
