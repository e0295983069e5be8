#include "app/station_combo.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

StationCombo::StationCombo(QWidget *parent)
    : QComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, [this] { emit changed(); });
    // Rows drawn as item views draw them, so that the style's colours for the
    // highlighted row hold in the open list (the menu look ignores them).
    setItemDelegate(new QStyledItemDelegate(this));
}

void StationCombo::setRow(int row)
{
    if (row >= count())
        return;
    setCurrentIndex(row < 0 ? -1 : row);
}

void StationCombo::clearRows()
{
    const QSignalBlocker blocker(this);
    clear();
}

void StationCombo::setRows(const QStringList &texts)
{
    const QSignalBlocker blocker(this);
    clear();
    addItems(texts);
    setCurrentIndex(-1);
}

void StationCombo::showPopup()
{
    if (count() == 0)
        return;
    m_open = true;
    m_escaped = false;
    m_rowAtOpen = currentIndex();
    view()->setAccessibleName(accessibleName()); // the open list is read by the box's name
    QComboBox::showPopup();
    // Installed after the list's own filter so that Escape is seen before the
    // list acts on it.
    view()->removeEventFilter(this);
    view()->installEventFilter(this);
    // The highlighted row of the open list is the box's row.
    disconnect(m_highlight);
    m_highlight = connect(
        view()->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
            if (m_open && current.isValid() && current.row() != currentIndex())
                setCurrentIndex(current.row());
        });
    if (auto *container = view()->parentWidget())
        container->installEventFilter(this);
}

void StationCombo::hidePopup()
{
    QComboBox::hidePopup();
    listClosed();
}

bool StationCombo::eventFilter(QObject *watched, QEvent *event)
{
    // The list closes on Escape already at the shortcut check, before the key press.
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
        m_escaped = true;
    // A click outside closes the list without going through hidePopup().
    if (event->type() == QEvent::Hide && watched == view()->parentWidget())
        listClosed();
    return QComboBox::eventFilter(watched, event);
}

namespace {

// Keys with which a closed combo box steps through its rows by itself.
bool stepsClosedBox(const QKeyEvent *event)
{
    if (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        // Typing a letter jumps to the row that starts with it.
        return !event->text().isEmpty() && event->text().at(0).isPrint();
    }
}

} // namespace

void StationCombo::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Tab and Ctrl+Shift+Tab change the page, as from every other control;
    // the box would take the tab character for its keyboard search.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        && event->modifiers().testFlag(Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    // A closed box shows the row the box plays: stepping would show a station
    // that was never sent. The list opens with F4, Alt+Down or Space, and Enter
    // chooses in it. Space is a printable key but opens the list.
    if (event->key() != Qt::Key_Space && stepsClosedBox(event)) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

// The wheel over a closed box scrolls the page instead of stepping the row.
void StationCombo::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}

void StationCombo::listClosed()
{
    if (!m_open)
        return;
    m_open = false;
    // Escape cancels: the row the list opened on, and no close event, so
    // nothing is sent.
    if (std::exchange(m_escaped, false)) {
        setRow(m_rowAtOpen);
        return;
    }
    emit popupClosed();
}
