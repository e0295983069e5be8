/*
 * Turns a BOX argument into one box. An IPv4 address, with an optional port, is taken as it
 * stands. A name is matched against the search rows: whole names first, and prefixes only when no
 * whole name matches. Rows with the same address and port are folded before the choice, so a box
 * that answered twice still counts as one match.
 */
#include "ctl/box_choice.h"

#include <QHostAddress>

QList<qsizetype> namedBy(const QStringList &names, const QString &wanted)
{
    QList<qsizetype> whole, prefixed;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(wanted, Qt::CaseInsensitive) == 0)
            whole << i;
        else if (names.at(i).startsWith(wanted, Qt::CaseInsensitive))
            prefixed << i;
    }
    // With names "Kitchen" and "Kitchen 2", wanted "kitchen" gives only index 0, because an exact
    // match hides prefixes; wanted "kit" gives both.
    return whole.isEmpty() ? prefixed : whole;
}

std::optional<Box> boxFromAddress(const QString &text)
{
    const QString address = text.section(u':', 0, 0);
    const QString port = text.contains(u':') ? text.section(u':', 1) : QString();
    QHostAddress parsed;
    if (!parsed.setAddress(address) || parsed.protocol() != QAbstractSocket::IPv4Protocol)
        return std::nullopt;
    bool number = false;
    // A port that is present but is not a number from 0 to 65535 rejects the whole text, since
    // toUShort fails on overflow too.
    if (!port.isEmpty() && (port.toUShort(&number), !number))
        return std::nullopt;
    Box box;
    box.address = parsed.toString();
    box.port = port;
    return box;
}

namespace {

// Rows of one box (the same address) count once.
QList<Box> distinct(const QList<Box> &rows)
{
    QList<Box> boxes;
    for (const Box &row : rows) {
        const bool known = std::any_of(boxes.begin(), boxes.end(),
            [&row](const Box &box) { return box.address == row.address && box.port == row.port; });
        if (!known)
            boxes.append(row);
    }
    return boxes;
}

BoxChoice choice(const QList<Box> &matches, const QList<Box> &all)
{
    const QList<Box> boxes = distinct(matches);
    if (boxes.size() == 1)
        return { boxes.first(), {}, false };
    if (boxes.isEmpty())
        return { std::nullopt, distinct(all), false };
    // Several distinct matches are offered as candidates with several set; no match offers every
    // distinct row with several false.
    return { std::nullopt, boxes, true };
}

} // namespace

BoxChoice chooseBox(const QList<Box> &rows, const QString &name)
{
    if (name.isEmpty())
        return choice(rows, rows);
    QStringList names;
    for (const Box &row : rows)
        names << row.name;
    QList<Box> matches;
    for (const qsizetype i : namedBy(names, name))
        matches << rows.at(i);
    return choice(matches, rows);
}
