#pragma once

#include "base/box.h"
#include "base/deadline.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>

#include <chrono>
#include <functional>
#include <optional>

// The boxes the program knows, one row each for its whole life, keyed by
// identity (the UDN of its description, else its LOCATION): the window's
// list shows it, the controller and the media player read it. A box that
// answers from a new address keeps its row, which moves to the address; a
// box that leaves (its goodbye from the address it was read from, or its
// max-age passed without a word) stays as "gone" until it is heard again or
// the next search ends without it. Rows keep their places; new ones are
// appended. How a gone row or another renderer looks is the view's business
// (PresentRole, KindRole). On the window's thread.
class BoxModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        IdentityRole = Qt::UserRole + 1,
        AddressRole,
        PresentRole,
        KindRole,
    };
    using Now = std::function<Clock::time_point()>;

    // A list longer than this is of no use to anybody; more boxes are not listed.
    static constexpr int MaxBoxes = 256;
    // How long a row's own address must have been quiet before a reply from
    // another address of the same box moves it there: the adapters of a box
    // with two answer together.
    static constexpr std::chrono::seconds QuietBeforeMove { 5 };

    explicit BoxModel(Now now = Clock::now, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    enum class Change { Added, Updated, Moved, Ignored, Full };
    // A box whose description has been read from its address.
    Change found(const Box &box);
    // A datagram about a listed box heard again from its own address without
    // being read: the row lives on (and comes back if it had gone).
    void heard(const QString &sender, const QString &location, std::chrono::seconds maxAge);
    // ssdp:byebye from `sender`: the row read from that very address, named
    // by its LOCATION or, without one, by its UDN, is gone.
    bool byebye(const QString &sender, const QString &location, const QString &udn);
    // Rows whose max-age has passed without a word are gone.
    void expire();
    void setKind(const QString &identity, Box::Kind kind);

    // A search begins: rows are counted as heard anew, and what was learnt
    // of their web application is forgotten.
    void searchStarted();
    // The search has said what it found: a row gone before it and not heard
    // since is removed, unless it is `keep`; a row whose own address did not
    // answer while another of its addresses did moves there.
    void searchEnded(const QString &keep);
    // Nothing more comes from the search: rows that did not answer it are gone.
    void searchOver();

    int size() const { return int(m_rows.size()); }
    const Box &at(int row) const { return m_rows.at(row).box; }
    int rowOf(const QString &identity) const;
    std::optional<Box> find(const QString &identity) const;
    // The text the list shows for a row: the name, with the address when
    // another row has the same name.
    QString shownName(int row) const;
    // The rows that are there and may be Orvex boxes, in order.
    QStringList presentIdentities() const;

signals:
    // A row went to another address.
    void moved(const QString &identity, const QString &from, const QString &to);
    // A row went grey: its box said goodbye or went quiet.
    void wentAway(const QString &identity);

private:
    struct Row
    {
        Box box;
        Clock::time_point lastHeard {};
        Clock::time_point expires {};
        bool heardInSearch = false;
        bool goneAtSearchStart = false;
        std::optional<Box> elsewhere; // the same box, heard from another address in this search
    };

    void changed(int row);
    void changedAll();
    void live(Row &row, std::chrono::seconds maxAge);
    void moveTo(int row, const Box &box);

    Now m_now;
    QList<Row> m_rows;
};
