// The timer rules and the slider and combo box event rules, driven with QTest.
#include "app/station_combo.h"
#include "app/volume_slider.h"
#include "base/rule_timer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace {

// Asks the slider's own style where it draws the handle, from an option filled with the slider's
// range and positions, so the press lands on the handle whatever style the platform uses. The
// orientation is set here rather than read from the slider, so the point is right only for a
// horizontal slider like the 300 by 32 one shownSlider makes.
QPoint handleCenter(VolumeSlider &slider)
{
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = Qt::Horizontal;
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.value();
    return slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider).center();
}

// A slider on screen, as the drag and click tests need it.
std::unique_ptr<VolumeSlider> shownSlider()
{
    auto slider = std::make_unique<VolumeSlider>(20);
    slider->resize(300, 32);
    slider->show();
    // Returns null if the window is never exposed; every caller checks with QVERIFY, so the test
    // stops there instead of sending mouse events to a widget that is not on screen.
    if (!QTest::qWaitForWindowExposed(slider.get()))
        return nullptr;
    return slider;
}

} // namespace

// Each private slot is one test run by QTEST_MAIN; a slot ending in _data fills a table, and the
// slot of the same name runs once per row, reading it with QFETCH.
class TestWidgets : public QObject
{
    Q_OBJECT

private slots:
    // Asserted through the remaining time, so a busy machine cannot skew it.
    void timerRules()
    {
        RuleTimer timer;
        QSignalSpy fired(&timer, &RuleTimer::timeout);
        // A new timer is disabled with a 1000 ms interval, and remainingTime gives -1 whenever no
        // count is running, which the checks after disabling and halting rely on.
        QVERIFY(!timer.isEnabled());
        QCOMPARE(timer.interval(), 1000);
        QCOMPARE(timer.remainingTime(), -1);
        timer.setInterval(300);
        QCOMPARE(timer.remainingTime(), -1); // created disabled
        timer.setEnabled(true);
        QTest::qWait(100);
        const int running = timer.remainingTime();
        QVERIFY2(running < 300, qPrintable(QString::number(running)));
        timer.setEnabled(true); // already enabled: the count goes on
        timer.setInterval(300); // same interval: the count goes on
        // This holds only if neither call above restarted the count, since a restart would put it
        // back near 300, above the value read.
        QVERIFY(timer.remainingTime() <= running);
        QTRY_COMPARE_WITH_TIMEOUT(fired.size(), 1, 5000);
        QVERIFY(timer.isEnabled()); // fires every interval until disabled
        QTRY_COMPARE_WITH_TIMEOUT(fired.size(), 2, 5000);
        QTest::qWait(100);
        // About 100 ms after the second firing the count has about 200 of 300 left; keeping the
        // 100 ms already run would leave at most 500 of 600, so more than 500 proves a fresh
        // count.
        timer.setInterval(600); // a real change restarts the count
        QVERIFY(timer.remainingTime() > 500);
        timer.setEnabled(false);
        QCOMPARE(timer.remainingTime(), -1);
        timer.setEnabled(true); // a real change of the enabled state restarts it too
        QVERIFY(timer.remainingTime() > 500);
        timer.halt(); // termination: stopped for good
        QCOMPARE(timer.remainingTime(), -1);
        timer.setEnabled(false);
        timer.setEnabled(true);
        QCOMPARE(timer.remainingTime(), -1);
        // After halt neither setEnabled call starts a count, and no timeout may arrive in 700 ms,
        // longer than the 600 ms interval, so a count still running would show up in the spy.
        const qsizetype count = fired.size();
        QTest::qWait(700);
        QCOMPARE(fired.size(), count);
    }

    // The handle is dragged 80 px right and back to where it was pressed, so the release ends on
    // 20, the value held at the press; no changed may be sent, not even for the positions passed
    // during the drag.
    void sliderDragReleasedOnSameValueSendsNothing()
    {
        const auto shown = shownSlider();
        QVERIFY(shown);
        VolumeSlider &slider = *shown;
        QSignalSpy changed(&slider, &VolumeSlider::changed);
        const QPoint start = handleCenter(slider);
        QTest::mousePress(&slider, Qt::LeftButton, {}, start);
        QTest::mouseMove(&slider, start + QPoint(80, 0));
        QTest::mouseMove(&slider, start);
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, start);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(slider.realValue(), 20.0);
    }

    // The key tests show a range of 0 to 100; over a track about 300 px wide, 90 px is roughly 30
    // units, so 20 + 30 = 50, above the 40 asked for, leaving room for the style's margins at the
    // ends of the groove.
    void sliderDragSendsOnceAtRelease()
    {
        const auto shown = shownSlider();
        QVERIFY(shown);
        VolumeSlider &slider = *shown;
        QSignalSpy changed(&slider, &VolumeSlider::changed);
        const QPoint start = handleCenter(slider);
        QTest::mousePress(&slider, Qt::LeftButton, {}, start);
        QTest::mouseMove(&slider, start + QPoint(40, 0));
        QTest::mouseMove(&slider, start + QPoint(90, 0));
        QCOMPARE(changed.size(), 0); // never during the drag
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, start + QPoint(90, 0));
        QCOMPARE(changed.size(), 1);
        QVERIFY(slider.realValue() > 40);
    }

    // At x 250 of 300, well right of a handle near 20, the press sends nothing and the release
    // sends one changed. 250 of 300 px is about 83 on the 0 to 100 range, so the check above 70
    // passes only if the value goes close to the clicked point.
    void sliderTrackClickSendsAtRelease()
    {
        const auto shown = shownSlider();
        QVERIFY(shown);
        VolumeSlider &slider = *shown;
        QSignalSpy changed(&slider, &VolumeSlider::changed);
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(250, 16));
        QCOMPARE(changed.size(), 0);
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(250, 16));
        QCOMPARE(changed.size(), 1);
        QVERIFY(slider.realValue() > 70);
    }

    // Columns: start value, key, expected value, expected number of changed signals. Steps are 1
    // and keep the fraction, as 42.5 to 41.5 shows; a key that leaves the value where it was, at a
    // limit or unhandled, sends nothing.
    void sliderKeys_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("after");
        QTest::addColumn<int>("events");
        QTest::newRow("Left lowers") << 20.0 << int(Qt::Key_Left) << 19.0 << 1;
        QTest::newRow("Up lowers") << 20.0 << int(Qt::Key_Up) << 19.0 << 1;
        QTest::newRow("Right raises") << 20.0 << int(Qt::Key_Right) << 21.0 << 1;
        QTest::newRow("Down raises") << 20.0 << int(Qt::Key_Down) << 21.0 << 1;
        QTest::newRow("Home") << 20.0 << int(Qt::Key_Home) << 0.0 << 1;
        QTest::newRow("End") << 20.0 << int(Qt::Key_End) << 100.0 << 1;
        QTest::newRow("End at 100 changes nothing") << 100.0 << int(Qt::Key_End) << 100.0 << 0;
        QTest::newRow("Left at 0 changes nothing") << 0.0 << int(Qt::Key_Left) << 0.0 << 0;
        QTest::newRow("Left keeps the fraction") << 42.5 << int(Qt::Key_Left) << 41.5 << 1;
        QTest::newRow("other keys do nothing") << 20.0 << int(Qt::Key_PageUp) << 20.0 << 0;
    }
    void sliderKeys()
    {
        QFETCH(double, start);
        QFETCH(int, key);
        QFETCH(double, after);
        QFETCH(int, events);
        // The slider is never shown: keyClick sends the key events straight to the widget, so
        // neither focus nor a window is needed.
        VolumeSlider slider(start);
        QSignalSpy changed(&slider, &VolumeSlider::changed);
        QTest::keyClick(&slider, Qt::Key(key));
        QCOMPARE(slider.realValue(), after);
        QCOMPARE(changed.size(), events);
    }

    // setRealValue sends changed only on a real change, so setting the same 20 sends nothing,
    // while the move from 20 to 100 is sent even though the slider is hidden. setRealValueQuietly
    // returns whether the value changed, true from 100 to 35 and false for 35 again, and sends
    // nothing either way.
    void sliderProgramValues()
    {
        VolumeSlider slider(20); // no event while built
        QSignalSpy changed(&slider, &VolumeSlider::changed);
        slider.hide();
        slider.setRealValue(20);
        QCOMPARE(changed.size(), 0);
        slider.setRealValue(150); // held within the range; hidden sliders report too
        QCOMPARE(slider.realValue(), 100.0);
        QCOMPARE(changed.size(), 1);
        QVERIFY(slider.setRealValueQuietly(35));
        QVERIFY(!slider.setRealValueQuietly(35));
        QCOMPARE(changed.size(), 1);
    }

    // The prompt text is an ordinary row 0, yet after setRows the box has no row and sends
    // nothing. Each real change of row sends changed once; clearRows, from no row, sends nothing.
    void comboRows()
    {
        StationCombo box;
        QSignalSpy changed(&box, &StationCombo::changed);
        box.setRows({ "Please select station", "a", "b", "c" });
        QCOMPARE(box.row(), -1);
        QCOMPARE(changed.size(), 0);
        box.setRow(2);
        QCOMPARE(changed.size(), 1);
        box.setRow(9); // past the last: nothing changes
        QCOMPARE(box.row(), 2);
        QCOMPARE(changed.size(), 1);
        box.setRow(-3); // negative: no row
        QCOMPARE(box.row(), -1);
        QCOMPARE(changed.size(), 2);
        box.clearRows();
        QCOMPARE(box.count(), 0);
        QCOMPARE(changed.size(), 2);
    }

    // With no rows showPopup leaves the list hidden, and since no list opened, no popupClosed
    // follows either.
    void comboWithoutRowsOpensNoList()
    {
        StationCombo box;
        QSignalSpy closed(&box, &StationCombo::popupClosed);
        box.show();
        box.showPopup();
        QVERIFY(!box.view()->isVisible());
        QCOMPARE(closed.size(), 0);
    }

    // A closed box does not step: what it shows is what was read from the box
    // or sent to it. The keys that open the list still do.
    void comboClosedBoxDoesNotStep_data()
    {
        // Key and modifiers are stored as ints and cast back to Qt::Key and Qt::KeyboardModifiers
        // in the test; opens says whether the list must be visible after the key.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("opens");
        QTest::newRow("Down") << int(Qt::Key_Down) << 0 << false;
        QTest::newRow("Up") << int(Qt::Key_Up) << 0 << false;
        QTest::newRow("PageDown") << int(Qt::Key_PageDown) << 0 << false;
        QTest::newRow("Home") << int(Qt::Key_Home) << 0 << false;
        QTest::newRow("End") << int(Qt::Key_End) << 0 << false;
        QTest::newRow("a letter") << int(Qt::Key_B) << 0 << false;
        QTest::newRow("F4 opens") << int(Qt::Key_F4) << 0 << true;
        QTest::newRow("Alt+Down opens") << int(Qt::Key_Down) << int(Qt::AltModifier) << true;
        QTest::newRow("Space opens") << int(Qt::Key_Space) << 0 << true;
    }
    void comboClosedBoxDoesNotStep()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, opens);
        StationCombo box;
        // Row 1 lies between the first and last of three rows, so any key that stepped or jumped,
        // or the B that would find "b", would leave a row other than 1.
        box.setRows({ "p", "a", "b" });
        box.setRow(1);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QSignalSpy changed(&box, &StationCombo::changed);
        QTest::keyClick(&box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(box.view()->isVisible(), opens);
        QCOMPARE(box.row(), 1);
        QCOMPARE(changed.size(), 0);
        // Closes the list that F4, Alt+Down and Space leave open, before the box goes out of
        // scope.
        box.hidePopup();
    }

    // The wheel over a closed box leaves its row and is not taken, so it goes on
    // to the page, which scrolls.
    void comboWheelGoesToThePage()
    {
        StationCombo box;
        box.setRows({ "p", "a", "b" });
        box.setRow(1);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QSignalSpy changed(&box, &StationCombo::changed);
        const QPoint at(10, 10);
        // An angle delta of (0, -120) is one wheel notch, in eighths of a degree, turned toward
        // the user; no pixel delta, no phase and no inversion make it a plain mouse wheel.
        QWheelEvent wheel(
            at, box.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&box, &wheel);
        // An event starts out accepted, so this is false only if the box ignored the wheel; Qt
        // passes an ignored wheel event on to the parent widgets, which is how the page scrolls.
        QVERIFY(!wheel.isAccepted());
        QCOMPARE(box.row(), 1);
        QCOMPARE(changed.size(), 0);
    }

    // Hovering moves the row; the close event comes after the row was set to
    // the one last highlighted.
    void comboHoverThenChoose()
    {
        StationCombo box;
        box.setRows({ "prompt", "a", "b", "c" });
        box.setRow(1);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QList<int> rowsSeen;
        // -2 is neither a row nor the -1 of no row, so a value left at -2 shows that popupClosed
        // never came.
        int rowAtClose = -2;
        connect(&box, &StationCombo::changed, this, [&] { rowsSeen << box.row(); });
        connect(&box, &StationCombo::popupClosed, this, [&] { rowAtClose = box.row(); });
        box.showPopup();
        QTRY_VERIFY(box.view()->isVisible());
        // The highlight is moved by setting the view's current index, as hovering does; each
        // highlight must set the box's row at once and send changed, the prompt row 0 included.
        box.view()->setCurrentIndex(box.model()->index(0, 0)); // pointer over the prompt
        box.view()->setCurrentIndex(box.model()->index(3, 0));
        QCOMPARE(rowsSeen, (QList<int> { 0, 3 }));
        QTest::keyClick(box.view(), Qt::Key_Return);
        QTRY_VERIFY(!box.view()->isVisible());
        QCOMPARE(rowAtClose, 3);
    }

    // Escape cancels: back on the row the box had when the list opened, and no
    // close event, so the page sends nothing.
    void comboEscapeCancels()
    {
        StationCombo box;
        box.setRows({ "prompt", "a", "b", "c" });
        box.setRow(1);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        int rowAtClose = -2, closes = 0;
        connect(&box, &StationCombo::popupClosed, this, [&] {
            rowAtClose = box.row();
            ++closes;
        });
        box.showPopup();
        QTRY_VERIFY(box.view()->isVisible());
        // As in the hover test, the highlight sets the row at once, so Escape has a row other than
        // 1 to undo.
        box.view()->setCurrentIndex(box.model()->index(3, 0));
        QCOMPARE(box.row(), 3);
        QTest::keyClick(box.view(), Qt::Key_Escape);
        QTRY_VERIFY(!box.view()->isVisible());
        QCOMPARE(box.row(), 1);
        QCOMPARE(closes, 0);
        QCOMPARE(rowAtClose, -2);
    }

    // The view's parent, the list's container, is closed directly rather than by a choice or
    // Escape; unlike Escape, this must send popupClosed, exactly once.
    void comboClickElsewhereCloses()
    {
        StationCombo box;
        box.setRows({ "prompt", "a" });
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QSignalSpy closed(&box, &StationCombo::popupClosed);
        box.showPopup();
        QTRY_VERIFY(box.view()->isVisible());
        box.view()->parentWidget()->close();
        QTRY_COMPARE(closed.size(), 1);
    }
};

// QTEST_MAIN makes the QApplication and runs every test slot; the Q_OBJECT class is declared in
// this .cpp, so its moc output is included at the end.
QTEST_MAIN(TestWidgets)
#include "test_widgets.moc"
