/*
 * Installs a Qt accessibility factory that gives screen readers their own interfaces for some of
 * the program's widgets, chosen by class name. The volume slider is exposed as a value from 0 to
 * 100 that assistive technology can read and set. The station combo is a combo box whose value is
 * its current text and whose one action opens its list. The page tab bar is a tab list whose tabs
 * are small interfaces built on demand, registered with Qt by id and deleted with the bar's
 * interface.
 */
#include "app/accessibility.h"
#include "app/page_tabs.h"
#include "app/station_combo.h"
#include "app/volume_slider.h"

#include <QAccessibleWidget>
#include <QPointer>

#include <vector>

namespace {

// Reads and writes the slider through realValue and setRealValue rather than its raw position,
// over a fixed range of 0 to 100 in steps of 1.
class SliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit SliderAccessible(VolumeSlider *slider)
        : QAccessibleWidget(slider, QAccessible::Slider)
    {
    }

    // Assistive technology finds the value interface only through this cast; every other type
    // falls back to the widget's own answer.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString::number(slider()->realValue());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return slider()->realValue(); }
    // A value set by assistive technology acts as a key press: the slider's
    // request goes out.
    void setCurrentValue(const QVariant &value) override { slider()->setRealValue(value.toDouble()); }
    // The range is fixed here and is not read from the slider.
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    // The cast holds because the factory builds this interface only for objects whose class name
    // is VolumeSlider.
    VolumeSlider *slider() const { return static_cast<VolumeSlider *>(widget()); }
};

class StationAccessible : public QAccessibleWidget
{
public:
    explicit StationAccessible(StationCombo *box)
        : QAccessibleWidget(box, QAccessible::ComboBox)
    {
        // Declares changed() as a controlling signal, which Qt uses when it reports this widget's
        // relations.
        addControllingSignal(QStringLiteral("changed()"));
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return { showMenuAction() }; }
    // The popup is the only action; any other name does nothing.
    void doAction(const QString &name) override
    {
        if (name == showMenuAction())
            box()->showPopup();
    }

private:
    StationCombo *box() const { return static_cast<StationCombo *>(widget()); }
};

// One tab of the page tabs: a page tab named by its caption, which a press
// shows. Like Qt's own tabs, the current one counts as focused and selected.
class PageTabAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    // The tab is known only by its position, so the interface stands for whichever tab is now at
    // that index.
    PageTabAccessible(PageTabBar *bar, int index)
        : m_bar(bar)
        , m_index(index)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    // The QPointer turns null when the bar is deleted, and an index at or past the bar's count
    // makes the tab invalid rather than out of range.
    bool isValid() const override { return m_bar && m_index < m_bar->count(); }
    QObject *object() const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_bar.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    // Names always come from the bar's captions, so setting text has no effect.
    void setText(QAccessible::Text, const QString &) override { }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return QString();
        QString caption = m_bar->tabText(m_index);
        // Strips the mnemonic marker, so a caption of "&Settings" is read as "Settings".
        return caption.remove(u'&');
    }

    QRect rect() const override
    {
        if (!isValid() || !m_bar->isTabVisible(m_index))
            return QRect();
        const QRect tab = m_bar->tabRect(m_index);
        // tabRect is in the bar's coordinates, but assistive technology expects screen
        // coordinates, so the top-left corner is mapped to global and the size is kept.
        return QRect(m_bar->mapToGlobal(tab.topLeft()), tab.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const QAccessibleInterface *bar = parent();
        // Starting from the bar's state means a disabled or hidden bar makes all of its tabs
        // disabled or invisible; the ORs below only add the tab's own state.
        s = bar ? bar->state() : s;
        const bool current = m_index == m_bar->currentIndex();
        s.selectable = true;
        s.focusable = true;
        s.focused = current;
        s.selected = current;
        s.disabled = s.disabled || !m_bar->isTabEnabled(m_index);
        s.invisible = s.invisible || !m_bar->isTabVisible(m_index);
        return s;
    }

    QStringList actionNames() const override { return { pressAction() }; }
    void doAction(const QString &name) override
    {
        // Pressing makes this tab current; on an invalid tab nothing happens.
        if (name == pressAction() && isValid())
            m_bar->setCurrentIndex(m_index);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<PageTabBar> m_bar;
    int m_index;
};

// The page tab list, named "Pages" whichever page is shown.
class PageTabBarAccessible : public QAccessibleWidget
{
public:
    explicit PageTabBarAccessible(PageTabBar *bar)
        : QAccessibleWidget(bar, QAccessible::PageTabList)
    {
    }

    // The tabs live in Qt's registry and not in this object, so they are removed by id here and
    // none outlives the bar's interface.
    ~PageTabBarAccessible() override
    {
        for (QAccessible::Id id : m_tabs)
            QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return bar()->accessibleName();
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return bar()->count(); }

    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= bar()->count())
            return nullptr;
        // Builds interfaces lazily and in order, so m_tabs[i] always stands for index i. Asking
        // for child 3 first builds tabs 0 to 3. The vector only grows, and tabs past a shrunken
        // count stay in it and report themselves invalid.
        while (int(m_tabs.size()) <= index) {
            auto *tab = new PageTabAccessible(bar(), int(m_tabs.size()));
            m_tabs.push_back(QAccessible::registerAccessibleInterface(tab));
        }
        return QAccessible::accessibleInterface(m_tabs[index]);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Only tabs already built are searched, since a tab that was never built cannot have been
        // handed out.
        for (int i = 0; i < int(m_tabs.size()); ++i) {
            if (QAccessible::accessibleInterface(m_tabs[i]) == child)
                return i;
        }
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        // Qt passes screen coordinates, but tabAt needs the bar's own.
        const QPoint at = bar()->mapFromGlobal(QPoint(x, y));
        const int index = bar()->tabAt(at);
        return index < 0 ? nullptr : child(index);
    }

    QAccessibleInterface *focusChild() const override
    {
        // Only while the bar has keyboard focus is the current tab the focused child. With no
        // tabs, currentIndex is -1, which child() turns into null.
        return bar()->hasFocus() ? child(bar()->currentIndex()) : nullptr;
    }

private:
    PageTabBar *bar() const { return static_cast<PageTabBar *>(widget()); }

    // Mutable because the const child() fills this cache.
    mutable std::vector<QAccessible::Id> m_tabs;
};

// Qt calls this with the class name of an object that needs an interface. An unmatched name
// returns null, and Qt then uses its default. Each static cast relies on the class name matching
// the real type.
QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("VolumeSlider"))
        return new SliderAccessible(static_cast<VolumeSlider *>(object));
    if (className == QLatin1String("Banner"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::StatusBar);
    if (className == QLatin1String("PageTabBar"))
        return new PageTabBarAccessible(static_cast<PageTabBar *>(object));
    if (className == QLatin1String("StationCombo"))
        return new StationAccessible(static_cast<StationCombo *>(object));
    // The window is a plain widget, which readers would take for a filler
    // inside something else; it is the program's frame.
    if (className == QLatin1String("Tmain"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

void installAccessibility()
{
    // A function-local static runs its initialiser once, so repeated calls install the factory
    // only once.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed)
}
