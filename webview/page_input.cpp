/*
 * Watches every event in the application and, for those aimed at the view or a widget inside it,
 * refuses drags and drops and restarts the gesture, copy and selection timers that the recent
 * queries read. Every other event passes on with false, so the page still receives each click and
 * key.
 */
#include "webview/page_input.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

PageInput::PageInput(QWidget *view)
    : QObject(view)
    , m_view(view)
{
    // The engine's own widget under the view changes with its page: the
    // events are seen on their way, whichever widget of the view they go to.
    qApp->installEventFilter(this);
}

bool PageInput::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool drop = type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop;
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::KeyPress && !drop)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // The view itself or any widget under it counts, because the engine's widget is replaced with
    // each page.
    if (!widget || (widget != m_view && !m_view->isAncestorOf(widget)))
        return false;
    if (drop) {
        event->ignore(); // the drag is refused here
        return true;
    }
    if (type == QEvent::MouseMove) {
        if (static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton)
            m_selection.start();
        return false;
    }
    // A press or key counts as a gesture; a mouse move never does.
    m_input.start();
    if (type == QEvent::MouseButtonPress) {
        m_selection.start();
        return false;
    }
    const auto *key = static_cast<QKeyEvent *>(event);
    // Alt and other modifiers are masked off, so Ctrl+Alt+C still counts as a copy.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    const bool copy = (modifiers == Qt::ControlModifier
                          && (key->key() == Qt::Key_C || key->key() == Qt::Key_X || key->key() == Qt::Key_Insert))
        || (modifiers == Qt::ShiftModifier && key->key() == Qt::Key_Delete) || key->matches(QKeySequence::Copy)
        || key->matches(QKeySequence::Cut);
    if (copy)
        m_copy.start();
    if (modifiers & Qt::ShiftModifier || key->matches(QKeySequence::SelectAll))
        m_selection.start();
    return false;
}
