// The window's look, measured on its own pixels in the program's style: every
// text stands out from its ground by at least 4.5:1 (WCAG AA) on every page,
// enabled or not, the chosen and hovered rows of the station lists too; the
// pointer's hover and the keyboard's focus look different; the tab bar's
// focus shows as a ring.
#include "app/banner.h"
#include "app/main_f.h"
#include "app/station_combo.h"
#include "app/style.h"
#include "scripted_io.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <map>

namespace {

constexpr double Wanted = 4.5;

struct Ink
{
    QRgb ground = 0;
    QRgb ink = 0;
    double ratio = 1;
};

// The area's ground is its most common colour, its ink the pixel that stands
// out most from it: the text's own colour where the glyphs cover whole pixels.
Ink inkOf(const QImage &image, const QRect &area)
{
    std::map<QRgb, int> counts;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    }
    Ink found;
    int most = 0;
    for (const auto &[colour, count] : counts) {
        if (count > most) {
            most = count;
            found.ground = colour;
        }
    }
    for (const auto &[colour, count] : counts) {
        const double ratio = contrastRatio(colour, found.ground);
        if (ratio > found.ratio) {
            found.ratio = ratio;
            found.ink = colour;
        }
    }
    return found;
}

// The least contrast of the pixels of one colour against the area's ground;
// 0 when the colour is not there.
double contrastOfColour(const QImage &image, const QRect &area, QRgb colour)
{
    const Ink ground = inkOf(image, area);
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if ((image.pixel(x, y) | 0xff000000) == (colour | 0xff000000))
                return contrastRatio(colour, ground.ground);
        }
    }
    return 0;
}

QString describe(const QString &what, const Ink &ink)
{
    return QStringLiteral("%1: %2 on %3 is %4:1")
        .arg(what, QColor::fromRgb(ink.ink).name(), QColor::fromRgb(ink.ground).name())
        .arg(ink.ratio, 0, 'f', 2);
}

// What a widget shows as text, if anything.
QString shownText(const QWidget *widget)
{
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->currentText();
    if (auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text().isEmpty() ? edit->placeholderText() : edit->text();
    return QString();
}

// Where a widget draws its text, in the coordinates of `on`, one of its
// ancestors: inside its frame, away from rings and edges.
QRect textArea(const QWidget *widget, const QWidget *on)
{
    QRect area = widget->contentsRect();
    if (!qobject_cast<const QLabel *>(widget))
        area = widget->rect().adjusted(4, 4, -4, -4);
    // The check box's square is a control's edge; the caption follows it.
    if (qobject_cast<const QCheckBox *>(widget))
        area.setLeft(area.left() + 24);
    return QRect(widget->mapTo(on, area.topLeft()), area.size());
}

} // namespace

class TestLook : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_startDir;
    std::unique_ptr<Tmain> m_window;
    ScriptedIo *m_io = nullptr;

    template <typename T> T *get(const char *name) const
    {
        T *found = m_window->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no %s", name);
        return found;
    }
    QTabWidget *tabs() const { return get<QTabWidget>("TabControl1"); }

    // A window over the scripted network; its boxes answer the first search.
    void startWindow(QList<FakeBox> boxes, QList<Skip> skips = {})
    {
        m_window.reset();
        Tmain::Options options(false);
        options.session = [this, boxes, skips] {
            auto io = std::make_unique<ScriptedIo>();
            m_io = io.get();
            m_io->boxes = boxes;
            m_io->skips = skips;
            return std::make_unique<DeviceSession>(std::move(io), std::make_unique<EventLoopRunner>());
        };
        m_window = std::make_unique<Tmain>(options);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    bool loaded() const { return get<StationCombo>("webradio")->count() > 0 && !m_window->busy(); }

    // Every text on the shown page and around it, measured on a picture of
    // the window.
    void measurePage(const QString &state)
    {
        const QImage image = m_window->grab().toImage();
        int measured = 0;
        for (QWidget *widget : m_window->findChildren<QWidget *>()) {
            if (!widget->isVisible() || widget->window() != m_window.get())
                continue;
            if (shownText(widget).isEmpty())
                continue;
            const Ink ink = inkOf(image, textArea(widget, m_window.get()));
            const QString what = state + u' ' + widget->objectName() + u' ' + widget->metaObject()->className();
            QVERIFY2(ink.ratio >= Wanted, qPrintable(describe(what, ink)));
            ++measured;
        }
        QVERIFY2(measured >= 3, qPrintable(state));
        // The page tabs, each on its own.
        QTabBar *bar = tabs()->tabBar();
        for (int i = 0; i < bar->count(); ++i) {
            const QRect tab = bar->tabRect(i).adjusted(4, 4, -4, -6);
            const Ink ink = inkOf(image, QRect(bar->mapTo(m_window.get(), tab.topLeft()), tab.size()));
            QVERIFY2(ink.ratio >= Wanted, qPrintable(describe(state + " tab " + bar->tabText(i), ink)));
        }
    }

    void measureEveryPage(const QString &state)
    {
        for (QWidget *page :
            { get<QWidget>("orvex"), get<QWidget>("dln"), get<QWidget>("sett"), get<QWidget>("adv") }) {
            tabs()->setCurrentWidget(page);
            measurePage(state + u' ' + page->objectName());
            if (QTest::currentTestFailed())
                return;
        }
    }

private slots:
    void initTestCase()
    {
        // The window keeps its files in the current directory.
        QVERIFY(m_dir.isValid());
        m_startDir = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        applyStyle(*qApp);
    }
    void cleanupTestCase()
    {
        m_window.reset();
        QDir::setCurrent(m_startDir);
    }

    // Before a box is chosen the pages are disabled; no box answers, and the
    // banner's notice is red on its dark ground.
    void textsWithoutBoxes()
    {
        startWindow({});
        QTRY_VERIFY_WITH_TIMEOUT(m_io->searches > 0 && !m_window->busy(), 5000);
        QVERIFY(!tabs()->currentWidget()->isEnabled());
        m_window->ShowStickyNotice(QStringLiteral("No devices found"));
        QCOMPARE(m_window->bannerColor(), QRgb(0xFFFF0000));
        measureEveryPage(QStringLiteral("without boxes"));
    }

    // With a box loaded, every page enabled, a skip reported on SET, the
    // banner's blue title on its light ground.
    void textsWithABox()
    {
        startWindow({ fakeBox(QStringLiteral("Living Room"), 0) },
            { Skip { QStringLiteral("10.0.0.99"), QStringLiteral("not an Orvex box") } });
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 5000);
        get<Banner>("infolab")->showTitle();
        QCOMPARE(m_window->bannerColor(), QRgb(0xFF0000FF));
        measureEveryPage(QStringLiteral("with a box"));
        // The link to the skipped responders, in the link colour.
        tabs()->setCurrentWidget(get<QWidget>("sett"));
        auto *skipped = get<QLabel>("skipped");
        QVERIFY(skipped->isVisible());
        const QImage image = m_window->grab().toImage();
        const double link = contrastOfColour(
            image, textArea(skipped, m_window.get()), skipped->palette().color(QPalette::Link).rgb());
        QVERIFY2(link >= Wanted, qPrintable(QString::number(link)));
        // The Cancel link on the header while an action takes long.
        get<QWidget>("busy")->show();
        QCoreApplication::processEvents();
        auto *cancel = get<QLabel>("cancel");
        const double onHeader
            = contrastOfColour(m_window->grab().toImage(), textArea(cancel, m_window.get()), colours::HeaderLink);
        get<QWidget>("busy")->hide();
        QVERIFY2(onHeader >= Wanted, qPrintable(QString::number(onHeader)));
    }

    // The open station list: its highlighted row, which the pointer moves,
    // and the rows around it.
    void stationListRows()
    {
        startWindow({ fakeBox(QStringLiteral("Living Room"), 0) });
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 5000);
        tabs()->setCurrentWidget(get<QWidget>("orvex"));
        auto *box = get<StationCombo>("webradio");
        box->setRow(2);
        box->showPopup();
        QTRY_VERIFY(box->view()->isVisible());
        QAbstractItemView *view = box->view();
        const auto rowInk = [&](int row) {
            const QImage image = view->viewport()->grab().toImage();
            return inkOf(image, view->visualRect(view->model()->index(row, 0)).adjusted(1, 1, -1, -1));
        };
        QCOMPARE(view->currentIndex().row(), 2);
        const Ink highlighted = rowInk(2);
        QVERIFY2(highlighted.ratio >= Wanted, qPrintable(describe("highlighted row", highlighted)));
        const Ink plain = rowInk(1);
        QVERIFY2(plain.ratio >= Wanted, qPrintable(describe("plain row", plain)));
        QVERIFY(highlighted.ground != plain.ground); // the highlight shows
        // The pointer over another row highlights that row.
        const QPoint over = view->visualRect(view->model()->index(3, 0)).center();
        QTest::mouseMove(view->viewport(), over);
        QTRY_COMPARE(view->currentIndex().row(), 3);
        const Ink hovered = rowInk(3);
        QVERIFY2(hovered.ratio >= Wanted, qPrintable(describe("hovered row", hovered)));
        box->hidePopup();
    }

    // The error box: its text and its button.
    void errorBox()
    {
        FakeBox broken = fakeBox(QStringLiteral("Living Room"), 0);
        broken.failure = QStringLiteral("Socket Error # 110\nConnection timed out.");
        startWindow({ broken });
        QMessageBox *shown = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((shown = m_window->findChild<QMessageBox *>()) && shown->isVisible(), 5000);
        const QImage image = shown->grab().toImage();
        int measured = 0;
        for (QWidget *widget : shown->findChildren<QWidget *>()) {
            if (!widget->isVisible() || shownText(widget).isEmpty())
                continue;
            const Ink ink = inkOf(image, textArea(widget, shown));
            QVERIFY2(ink.ratio >= Wanted, qPrintable(describe(shownText(widget).left(20), ink)));
            ++measured;
        }
        QVERIFY(measured >= 2);
        shown->accept();
    }

    // Hover and focus look different from each other and from neither.
    void hoverAndFocusDiffer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("page");
        QTest::newRow("button") << "Button9"
                                << "adv";
        QTest::newRow("station box") << "webradio"
                                     << "orvex";
        QTest::newRow("check box") << "cbdlna"
                                   << "adv";
        QTest::newRow("address field") << "boxaddr"
                                       << "adv";
    }
    void hoverAndFocusDiffer()
    {
        QFETCH(QString, name);
        QFETCH(QString, page);
        if (!m_window || !loaded()) {
            startWindow({ fakeBox(QStringLiteral("Living Room"), 0) });
            QTRY_VERIFY_WITH_TIMEOUT(loaded(), 5000);
        }
        tabs()->setCurrentWidget(get<QWidget>(qPrintable(page)));
        auto *control = get<QWidget>(qPrintable(name));
        QWidget *elsewhere = get<QWidget>("exit_b") == control ? get<QWidget>("Button9") : get<QWidget>("exit_b");
        const QPoint away = m_window->rect().bottomRight() - QPoint(5, 5);
        const auto picture = [&] {
            QCoreApplication::processEvents();
            return control->grab().toImage();
        };
        // Neither.
        elsewhere->setFocus();
        QTest::mouseMove(m_window.get(), away);
        QTRY_VERIFY(!control->underMouse());
        const QImage neither = picture();
        // The pointer over it.
        // Over its caption: the check box's row is wider than what it hovers.
        QTest::mouseMove(control, QPoint(24, control->height() / 2));
        QTRY_VERIFY(control->underMouse());
        const QImage hovered = picture();
        // The keyboard's focus, the pointer away.
        QTest::mouseMove(m_window.get(), away);
        QTRY_VERIFY(!control->underMouse());
        control->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(control->hasFocus());
        const QImage focused = picture();
        QVERIFY2(hovered != neither, "hover shows");
        QVERIFY2(focused != neither, "focus shows");
        QVERIFY2(focused != hovered, "hover and focus look different");
        // The focus ring is in the accent colour; hover draws none of it, so
        // that two rings never show at once.
        const auto accentPixels = [](const QImage &image) {
            int count = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    count += (image.pixel(x, y) | 0xff000000) == colours::Accent;
            }
            return count;
        };
        QCOMPARE(accentPixels(hovered), 0);
        QVERIFY(accentPixels(focused) > 0);
    }

    // The tab bar's focus: a ring around the current tab in the accent colour,
    // as wide as the other controls' ring.
    void tabBarFocusRing()
    {
        if (!m_window || !loaded()) {
            startWindow({ fakeBox(QStringLiteral("Living Room"), 0) });
            QTRY_VERIFY_WITH_TIMEOUT(loaded(), 5000);
        }
        tabs()->setCurrentWidget(get<QWidget>("adv"));
        QTabBar *bar = tabs()->tabBar();
        get<QWidget>("Button9")->setFocus();
        QCoreApplication::processEvents();
        const QImage unfocused = bar->grab().toImage();
        bar->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(bar->hasFocus());
        QCoreApplication::processEvents();
        const QImage focused = bar->grab().toImage();
        const QRect tab = bar->tabRect(bar->currentIndex());
        // Each side of the current tab is in the accent colour when focused,
        // two pixels deep; without focus its left and right sides are not.
        const auto sideIsAccent = [](const QImage &image, int x, const QRect &tab) {
            for (int y = tab.top() + 4; y < tab.bottom() - 4; ++y) {
                if ((image.pixel(x, y) | 0xff000000) != colours::Accent)
                    return false;
            }
            return true;
        };
        for (int x : { tab.left(), tab.left() + 1, tab.right(), tab.right() - 1 }) {
            QVERIFY2(sideIsAccent(focused, x, tab), qPrintable(QString::number(x)));
            QVERIFY(!sideIsAccent(unfocused, x, tab));
        }
    }

    // The highlighted row of the device list and the grey rows of boxes that
    // are gone.
    void deviceListRows()
    {
        startWindow({ fakeBox(QStringLiteral("Living Room"), 0), fakeBox(QStringLiteral("Kitchen"), 1) });
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 5000);
        tabs()->setCurrentWidget(get<QWidget>("sett"));
        // The second box goes quiet: the next search leaves its row grey.
        m_io->silent << m_io->boxes[1].box.address;
        m_window->controller().search(false);
        QTRY_VERIFY_WITH_TIMEOUT(loaded() && m_io->over, 5000);
        m_io->over(true); // nothing more is heard after the search
        auto *list = get<QListView>("dlist");
        QCOMPARE(list->model()->rowCount(), 2);
        QTRY_VERIFY(!list->model()->index(1, 0).data(BoxModel::PresentRole).toBool());
        const auto rowInk = [list](int row) {
            QCoreApplication::processEvents();
            const QImage image = list->viewport()->grab().toImage();
            return inkOf(image, list->visualRect(list->model()->index(row, 0)).adjusted(2, 2, -2, -2));
        };
        for (int row = 0; row < 2; ++row) {
            const Ink ink = rowInk(row);
            QVERIFY2(ink.ratio >= Wanted, qPrintable(describe(QStringLiteral("row %1").arg(row), ink)));
        }
        // The grey row under the pointer.
        const Ink before = rowInk(1);
        QTest::mouseMove(list->viewport(), list->visualRect(list->model()->index(1, 0)).center());
        QTRY_VERIFY(rowInk(1).ground != before.ground);
        const Ink hovered = rowInk(1);
        QVERIFY2(hovered.ratio >= Wanted, qPrintable(describe(QStringLiteral("hovered grey row"), hovered)));
    }

    // The style's colours, text on ground, for every state the style gives.
    void everyStateFromTheColours_data()
    {
        using namespace colours;
        QTest::addColumn<uint>("text");
        QTest::addColumn<uint>("ground");
        const struct
        {
            const char *what;
            QRgb text;
            QRgb ground;
        } pairs[] = {
            { "page text", Text, Window },
            { "disabled page text", DisabledText, Window },
            { "field, list, closed station box", Text, Base },
            { "disabled field, placeholder", DisabledText, Base },
            { "hovered station box", Text, ButtonHover },
            { "button", Text, Button },
            { "hovered button", Text, ButtonHover },
            { "pressed button", OnAccent, Accent },
            { "disabled button", DisabledText, Button },
            { "tab", TabText, TabGround },
            { "hovered tab", TabText, ButtonHover },
            { "current tab", Accent, TabGround },
            { "current tab hovered", Accent, ButtonHover },
            { "disabled tab", DisabledText, TabGround },
            { "highlighted or hovered pop-up row", OnAccent, Accent },
            { "chosen device row", OnAccent, Accent },
            { "hovered device row", Text, HoverRow },
            { "grey device row", GreyText, Base },
            { "grey device row hovered", GreyText, HoverRow },
            { "status bar", Text, StatusGround },
            { "link", Accent, Window },
            { "Cancel on the header", HeaderLink, HeaderGround },
            { "banner title", 0xff0000ff, TitleGround },
            { "banner notice", 0xffff0000, NoticeGround },
        };
        for (const auto &pair : pairs)
            QTest::newRow(pair.what) << uint(pair.text) << uint(pair.ground);
    }
    void everyStateFromTheColours()
    {
        QFETCH(uint, text);
        QFETCH(uint, ground);
        QVERIFY2(contrastRatio(text, ground) >= Wanted, qPrintable(QString::number(contrastRatio(text, ground))));
    }

    // The measure itself, on colours whose ratios are known.
    void contrastMeasure()
    {
        QCOMPARE(qRound(contrastRatio(0xff000000, 0xffffffff) * 100), 2100);
        QCOMPARE(contrastRatio(0xff777777, 0xff777777), 1.0);
        QCOMPARE(qRound(contrastRatio(0xff767676, 0xffffffff) * 100), 454); // the lightest grey on white that passes
        QCOMPARE(contrastRatio(0xffffffff, 0xff767676), contrastRatio(0xff767676, 0xffffffff));
    }
};

QTEST_MAIN(TestLook)
#include "test_look.moc"
