/*
 * Keeps one row per box identity: found() adds a row or updates it from a read description,
 * heard() renews a row's lease, and byebye() and expire() grey a row out without removing it. The
 * three search calls share the row flags heardInSearch, goneAtSearchStart and elsewhere:
 * searchStarted() resets them, found() and heard() set them during the search, and searchEnded()
 * and searchOver() act on them. Each change emits dataChanged, for one row or for all rows when
 * shown names may shift, and each departure emits wentAway.
 */
#include "session/box_model.h"
#include "base/device_text.h"

BoxModel::BoxModel(Now now, QObject *parent)
    : QAbstractListModel(parent)
    , m_now(std::move(now))
{
}

int BoxModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QString BoxModel::shownName(int row) const
{
    const Box &box = m_rows.at(row).box;
    // A name is shared only with a row of another identity, so two rows named "Kitchen" each show
    // the name followed by their address in brackets, while a lone "Kitchen" shows just the name.
    const bool twice = std::any_of(m_rows.cbegin(), m_rows.cend(),
        [&box](const Row &other) { return other.box.identity != box.identity && other.box.name == box.name; });
    return twice ? tr("%1 (%2)").arg(box.name, box.address) : box.name;
}

QVariant BoxModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Box &box = m_rows.at(index.row()).box;
    // A present box of Unknown kind gets an empty status, so its tooltip is only the name and
    // address.
    const QString status = !box.present ? tr("not answering")
        : box.kind == Box::Kind::Other  ? tr("not an Orvex box")
                                        : QString();
    switch (role) {
    case Qt::DisplayRole:
        return shownName(index.row());
    case Qt::ToolTipRole: {
        const QString where = tr("%1 (%2)").arg(box.name, box.address);
        return richTextOf(status.isEmpty() ? where : tr("%1: %2").arg(where, status));
    }
    case Qt::AccessibleDescriptionRole:
        return status;
    case IdentityRole:
        return box.identity;
    case AddressRole:
        return box.address;
    case PresentRole:
        return box.present;
    case KindRole:
        return int(box.kind);
    default:
        return {};
    }
}

int BoxModel::rowOf(const QString &identity) const
{
    // An empty identity never matches, even a row whose identity is empty.
    if (identity.isEmpty())
        return -1;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).box.identity == identity)
            return i;
    }
    return -1;
}

std::optional<Box> BoxModel::find(const QString &identity) const
{
    const int row = rowOf(identity);
    if (row < 0)
        return std::nullopt;
    return m_rows.at(row).box;
}

QStringList BoxModel::presentIdentities() const
{
    QStringList identities;
    for (const Row &row : m_rows) {
        if (row.box.present && row.box.kind != Box::Kind::Other)
            identities << row.box.identity;
    }
    return identities;
}

void BoxModel::changed(int row)
{
    emit dataChanged(index(row), index(row));
}

// A change of a name or an address may change how other rows of the same
// name are shown.
void BoxModel::changedAll()
{
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

void BoxModel::live(Row &row, std::chrono::seconds maxAge)
{
    // The lease is counted from the injected clock: a box heard at t with maxAge 1800 s expires at
    // t + 1800 s, and expire() greys it from then on.
    const Clock::time_point now = m_now();
    row.lastHeard = now;
    row.expires = now + maxAge;
    row.heardInSearch = true;
    row.box.present = true;
}

void BoxModel::moveTo(int at, const Box &box)
{
    Row &row = m_rows[at];
    // The old address is taken before it is overwritten, so moved() carries both the old and the
    // new address.
    const QString from = row.box.address;
    row.box.address = box.address;
    row.box.port = box.port;
    row.box.location = box.location;
    row.box.name = box.name;
    // Any address held for a later move is dropped, since the row is now at a new address.
    row.elsewhere.reset();
    live(row, box.maxAge);
    changedAll();
    emit moved(row.box.identity, from, box.address);
}

BoxModel::Change BoxModel::found(const Box &box)
{
    const int at = rowOf(box.identity);
    if (at < 0) {
        // Once MaxBoxes rows exist, new identities get Full and leave the model untouched, while
        // listed boxes still update.
        if (m_rows.size() >= MaxBoxes)
            return Change::Full;
        // The row is appended, so existing rows keep their indexes.
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size()));
        Row row;
        row.box = box;
        live(row, box.maxAge);
        m_rows.append(row);
        endInsertRows();
        // A new row's name can make an existing row of the same name need its address.
        changedAll();
        return Change::Added;
    }
    Row &row = m_rows[at];
    if (row.box.address == box.address) {
        const bool renamed = row.box.name != box.name;
        const bool back = !row.box.present;
        row.box.name = box.name;
        row.box.port = box.port;
        row.box.location = box.location;
        live(row, box.maxAge);
        if (renamed)
            changedAll();
        else
            changed(at);
        // A plain renewal from the same address returns Ignored even though the lease was renewed;
        // Updated means the row came back from gone or was renamed.
        return back || renamed ? Change::Updated : Change::Ignored;
    }
    // The same box from another address: a new lease after a router
    // restart, or its second adapter. The row follows only once its own
    // address has gone quiet.
    if (!row.box.present || m_now() - row.lastHeard >= QuietBeforeMove) {
        moveTo(at, box);
        return Change::Moved;
    }
    // The latest other address is kept; searchEnded() moves the row there if its own address stays
    // silent for the rest of the search.
    row.elsewhere = box;
    return Change::Ignored;
}

void BoxModel::heard(const QString &sender, const QString &location, std::chrono::seconds maxAge)
{
    for (int i = 0; i < m_rows.size(); ++i) {
        Row &row = m_rows[i];
        // Both address and LOCATION must match, so a datagram from another address never renews a
        // row.
        if (row.box.address != sender || row.box.location != location)
            continue;
        const bool back = !row.box.present;
        live(row, maxAge);
        // A renewal alone changes nothing the view shows, so only a row coming back is redrawn.
        if (back)
            changed(i);
    }
}

bool BoxModel::byebye(const QString &sender, const QString &location, const QString &udn)
{
    bool any = false;
    for (int i = 0; i < m_rows.size(); ++i) {
        Box &box = m_rows[i].box;
        // Only the address the row was read from may say that it goes.
        if (box.address != sender || !box.present)
            continue;
        // With a LOCATION the locations are compared; without one, the UDN must be non-empty and
        // equal the identity, so with both empty nothing matches.
        const bool named = location.isEmpty() ? (!udn.isEmpty() && udn == box.identity) : location == box.location;
        if (!named)
            continue;
        box.present = false;
        changed(i);
        emit wentAway(box.identity);
        any = true;
    }
    return any;
}

void BoxModel::expire()
{
    const Clock::time_point now = m_now();
    for (int i = 0; i < m_rows.size(); ++i) {
        Row &row = m_rows[i];
        // Rows already gone are skipped, so wentAway is emitted once per departure.
        if (!row.box.present || now < row.expires)
            continue;
        row.box.present = false;
        changed(i);
        emit wentAway(row.box.identity);
    }
}

void BoxModel::setKind(const QString &identity, Box::Kind kind)
{
    const int at = rowOf(identity);
    if (at < 0 || m_rows[at].box.kind == kind)
        return;
    m_rows[at].box.kind = kind;
    changed(at);
}

void BoxModel::searchStarted()
{
    for (Row &row : m_rows) {
        row.heardInSearch = false;
        // searchEnded() removes only rows already gone at this point and not heard since.
        row.goneAtSearchStart = !row.box.present;
        row.elsewhere.reset();
        // Other is reset to Unknown, so the kind is learnt again in this search.
        if (row.box.kind == Box::Kind::Other)
            row.box.kind = Box::Kind::Unknown;
    }
    changedAll();
}

void BoxModel::searchEnded(const QString &keep)
{
    // Walking backwards means removeAt() never shifts a row still to be visited.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        Row &row = m_rows[i];
        if (row.heardInSearch)
            continue;
        if (row.elsewhere) {
            moveTo(i, *row.elsewhere);
            continue;
        }
        // `keep` spares one gone row from removal even though it went unheard.
        if (row.goneAtSearchStart && !row.box.present && row.box.identity != keep) {
            beginRemoveRows({}, i, i);
            m_rows.removeAt(i);
            endRemoveRows();
        }
    }
    changedAll();
}

void BoxModel::searchOver()
{
    for (int i = 0; i < m_rows.size(); ++i) {
        Row &row = m_rows[i];
        // Rows already gone are left alone; only present rows that did not answer this search go
        // grey.
        if (row.heardInSearch || !row.box.present)
            continue;
        row.box.present = false;
        changed(i);
        emit wentAway(row.box.identity);
    }
}
