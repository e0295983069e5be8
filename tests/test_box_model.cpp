// The model of the boxes with a fake clock: one row per box for its life,
// kept by identity; a box that answers from a new address moves its row; a
// goodbye counts only from the row's own address; max-age makes a row gone;
// a search removes what stayed gone; rows of the same name show addresses.
#include "scripted_io.h"
#include "session/box_model.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

struct Clocked
{
    Clock::time_point now = Clock::now();
    BoxModel model { [this] { return now; } };
};

Box at(const QString &name, const QString &address, const QString &udn)
{
    Box box = fakeBox(name, 0, udn).box;
    box.address = address;
    box.location = QStringLiteral("http://%1:49152/d.xml").arg(address);
    return box;
}

} // namespace

class TestBoxModel : public QObject
{
    Q_OBJECT

private slots:
    // A DHCP renewal: the box announces itself from its new address, and its
    // row goes there, in place.
    void boxMovesToItsNewAddress()
    {
        Clocked c;
        QSignalSpy moved(&c.model, &BoxModel::moved);
        QSignalSpy inserted(&c.model, &QAbstractItemModel::rowsInserted);
        QCOMPARE(c.model.found(at("Kitchen", "10.0.0.20", "uuid:k")), BoxModel::Change::Added);
        QCOMPARE(c.model.found(at("Attic", "10.0.0.21", "uuid:a")), BoxModel::Change::Added);
        c.now += 10min;
        QCOMPARE(c.model.found(at("Kitchen", "10.0.0.37", "uuid:k")), BoxModel::Change::Moved);
        QCOMPARE(c.model.size(), 2);
        QCOMPARE(c.model.rowOf("uuid:k"), 0);
        QCOMPARE(c.model.at(0).address, QStringLiteral("10.0.0.37"));
        QCOMPARE(c.model.at(0).location, QStringLiteral("http://10.0.0.37:49152/d.xml"));
        QCOMPARE(inserted.size(), 2);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved.first(), (QVariantList { "uuid:k", "10.0.0.20", "10.0.0.37" }));
    }

    // A box with two adapters answers from both: one row, at the address read
    // first, while that one still answers; once it has gone quiet, the row
    // follows.
    void twoAddressesAtOnce()
    {
        Clocked c;
        c.model.found(at("Both", "10.0.0.20", "uuid:b"));
        c.now += 1s;
        QCOMPARE(c.model.found(at("Both", "10.0.1.20", "uuid:b")), BoxModel::Change::Ignored);
        QCOMPARE(c.model.at(0).address, QStringLiteral("10.0.0.20"));
        c.model.heard("10.0.0.20", "http://10.0.0.20:49152/d.xml", 1800s);
        c.now += BoxModel::QuietBeforeMove - 1s;
        QCOMPARE(c.model.found(at("Both", "10.0.1.20", "uuid:b")), BoxModel::Change::Ignored);
        c.now += 2s;
        QCOMPARE(c.model.found(at("Both", "10.0.1.20", "uuid:b")), BoxModel::Change::Moved);
        QCOMPARE(c.model.size(), 1);

        // In a search, the row moves at the search's end when its own address
        // did not answer and another did.
        Clocked s;
        s.model.found(at("Both", "10.0.0.20", "uuid:b"));
        s.model.searchStarted();
        s.model.found(at("Both", "10.0.1.20", "uuid:b"));
        QCOMPARE(s.model.at(0).address, QStringLiteral("10.0.0.20"));
        s.model.searchEnded(QString());
        QCOMPARE(s.model.at(0).address, QStringLiteral("10.0.1.20"));
    }

    // A goodbye counts only from the address the row was read from; a gone
    // box comes back when it is heard.
    void byebyeFromItsOwnAddressOnly()
    {
        Clocked c;
        c.model.found(at("Kitchen", "10.0.0.20", "uuid:k"));
        QSignalSpy away(&c.model, &BoxModel::wentAway);
        QVERIFY(!c.model.byebye("10.0.0.99", "http://10.0.0.20:49152/d.xml", {}));
        QVERIFY(!c.model.byebye("10.0.0.99", {}, "uuid:k"));
        QVERIFY(c.model.at(0).present);
        QVERIFY(c.model.byebye("10.0.0.20", {}, "uuid:k")); // by its UDN, without a LOCATION
        QVERIFY(!c.model.at(0).present);
        QCOMPARE(away.size(), 1);
        const QModelIndex row = c.model.index(0);
        QCOMPARE(row.data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("not answering"));
        QVERIFY(row.data(Qt::ToolTipRole).toString().contains(QStringLiteral("not answering")));
        c.model.heard("10.0.0.20", "http://10.0.0.20:49152/d.xml", 1800s);
        QVERIFY(c.model.at(0).present);
        QCOMPARE(c.model.size(), 1);
    }

    // Without an announcement or a reply within its max-age the row is gone.
    void maxAgePasses()
    {
        Clocked c;
        Box box = at("Kitchen", "10.0.0.20", "uuid:k");
        box.maxAge = 120s;
        c.model.found(box);
        c.now += 100s;
        c.model.expire();
        QVERIFY(c.model.at(0).present);
        c.model.heard("10.0.0.20", box.location, 120s);
        c.now += 100s;
        c.model.expire();
        QVERIFY(c.model.at(0).present);
        c.now += 21s;
        c.model.expire();
        QVERIFY(!c.model.at(0).present);
    }

    // A search: rows that did not answer go grey when it is over; a row gone
    // before it and not heard since is removed at its end, unless it is the
    // one kept (the chosen box); what was learnt of a row's web application
    // lasts until the next search.
    void searches()
    {
        Clocked c;
        c.model.found(at("A", "10.0.0.20", "uuid:a"));
        c.model.found(at("B", "10.0.0.21", "uuid:b"));
        c.model.found(at("C", "10.0.0.22", "uuid:c"));
        c.model.setKind("uuid:c", Box::Kind::Other);
        QCOMPARE(c.model.presentIdentities(), (QStringList { "uuid:a", "uuid:b" }));
        c.model.searchStarted();
        QCOMPARE(c.model.at(2).kind, Box::Kind::Unknown);
        c.model.found(at("A", "10.0.0.20", "uuid:a"));
        c.model.searchEnded(QString());
        c.model.searchOver();
        QVERIFY(c.model.at(0).present);
        QVERIFY(!c.model.at(1).present);
        QVERIFY(!c.model.at(2).present);
        QCOMPARE(c.model.size(), 3);
        c.model.searchStarted();
        c.model.searchEnded(QStringLiteral("uuid:c"));
        QCOMPARE(c.model.size(), 2);
        QCOMPARE(c.model.at(1).identity, QStringLiteral("uuid:c"));
    }

    // Rows keep their places; names that are the same show their addresses;
    // the list holds at most MaxBoxes.
    void namesOrderAndBound()
    {
        Clocked c;
        c.model.found(at("Kitchen", "10.0.0.20", "uuid:1"));
        c.model.found(at("Attic", "10.0.0.21", "uuid:2"));
        c.model.found(at("Kitchen", "10.0.0.22", "uuid:3"));
        QCOMPARE(c.model.index(0).data().toString(), QStringLiteral("Kitchen (10.0.0.20)"));
        QCOMPARE(c.model.index(1).data().toString(), QStringLiteral("Attic"));
        QCOMPARE(c.model.index(2).data().toString(), QStringLiteral("Kitchen (10.0.0.22)"));
        // Markup in a name reaches a tooltip escaped.
        c.model.found(at("<b>Bold</b>", "10.0.0.23", "uuid:4"));
        QVERIFY(c.model.index(3).data(Qt::ToolTipRole).toString().contains("&lt;b&gt;Bold&lt;/b&gt;"));
        for (int i = c.model.size(); i < BoxModel::MaxBoxes; ++i)
            QCOMPARE(c.model.found(at("Many", QStringLiteral("10.0.1.%1").arg(i), QStringLiteral("uuid:m%1").arg(i))),
                BoxModel::Change::Added);
        QCOMPARE(c.model.found(at("One more", "10.0.2.1", "uuid:x")), BoxModel::Change::Full);
        QCOMPARE(c.model.size(), BoxModel::MaxBoxes);
    }
};

QTEST_GUILESS_MAIN(TestBoxModel)
#include "test_box_model.moc"
