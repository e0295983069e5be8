/*
 * Shows the session's box model in a read-only, single-selection list and greys the rows of boxes
 * that are absent or of the Other kind. When the model is empty, a placeholder text is painted
 * over the list. A change of the current row emits rowChosen, except while selectIdentity holds
 * m_quiet around its own change. Row insertions, row removals and resets call emptinessChanged,
 * which updates the accessible description and repaints the placeholder.
 */
#include "app/device_list.h"
#include "app/style.h"
#include "session/box_model.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Rows of boxes that are gone or are other renderers are grey (6:1 on the
// list's ground, still readable), the gone ones in italics too; a row that
// is chosen keeps the highlight's own colours.
class BoxDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Runs after the base has filled the option from the model, so only the text colour and the
    // font are changed. Selected rows draw with the highlighted-text role, which is left alone.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const bool present = index.data(BoxModel::PresentRole).toBool();
        const bool other = index.data(BoxModel::KindRole).toInt() == int(Box::Kind::Other);
        // A present box of any kind except Other keeps the default look.
        if (present && !other)
            return;
        option->palette.setColor(QPalette::Text, QColor::fromRgb(colours::GreyText));
        // An absent box gets both grey and italics, while a present Other box gets grey only.
        if (!present)
            option->font.setItalic(true);
    }
};

} // namespace

DeviceList::DeviceList(QWidget *parent)
    : QListView(parent)
{
    // The view is the delegate's parent, so the delegate is deleted with it.
    setItemDelegate(new BoxDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
}

void DeviceList::setBoxes(BoxModel *boxes)
{
    m_boxes = boxes;
    setModel(boxes);
    // setModel creates a new selection model, so this connection has to come after it. A cleared,
    // invalid current index emits nothing.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (!m_quiet && current.isValid())
            emit rowChosen();
    });
    for (auto changed : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved })
        connect(boxes, changed, this, &DeviceList::emptinessChanged);
    connect(boxes, &QAbstractItemModel::modelReset, this, &DeviceList::emptinessChanged);
    // Sets the description and the placeholder for the model's starting size.
    emptinessChanged();
}

void DeviceList::selectIdentity(const QString &identity)
{
    // Saves the previous flag and restores it at the end, so a nested call does not end an outer
    // call's quiet.
    const bool quiet = std::exchange(m_quiet, true);
    // No model, or a negative row for the identity, clears the selection instead.
    const int row = m_boxes ? m_boxes->rowOf(identity) : -1;
    if (row < 0) {
        selectionModel()->clear();
    } else {
        const QModelIndex index = m_boxes->index(row);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        scrollTo(index);
    }
    m_quiet = quiet;
}

QString DeviceList::currentIdentity() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.data(BoxModel::IdentityRole).toString() : QString();
}

void DeviceList::setEmptyText(const QString &text)
{
    m_emptyText = text;
    emptinessChanged();
}

void DeviceList::emptinessChanged()
{
    // Having no model counts as empty.
    const bool empty = !m_boxes || m_boxes->size() == 0;
    // Screen readers hear what the empty list would show.
    setAccessibleDescription(empty ? m_emptyText : QString());
    // The placeholder is painted in paintEvent, so the viewport must repaint whenever the list
    // becomes empty or stops being empty.
    viewport()->update();
}

void DeviceList::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    if (m_boxes && m_boxes->size() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const int pad = 6;
    // Insets the text 6 px on each side and 7 px on the left. A 300 by 200 viewport gives a 287 by
    // 188 text box at (7,6).
    painter.drawText(viewport()->rect().adjusted(pad + 1, pad, -pad, -pad), Qt::AlignLeft | Qt::AlignTop, m_emptyText);
}
