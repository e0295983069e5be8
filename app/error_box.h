#pragma once

#include "base/failure.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

namespace errorbox {

// A modal box with no title text, no icon and one OK button; the text is
// shown as plain text. Returns when the user has closed it: for the start,
// before the event loop runs, never from a handler.
void show(const QString &text);

// Tests answer the boxes through this hook instead of a person: it receives
// the text that would be shown and the box is not opened (it counts as
// closed at once).
void setTestHook(std::function<void(const QString &)> hook);

} // namespace errorbox

// The window's error box: opened modal to the window without an event loop
// of its own (open(), not exec()); the controller shows one at a time and
// learns from `closed` when the user has closed it.
class ErrorBoxes : public QObject
{
    Q_OBJECT

public:
    explicit ErrorBoxes(QWidget *window);
    ~ErrorBoxes() override;

    void show(const QString &text, std::function<void()> closed);
    bool isOpen() const { return !m_open.isNull(); }

private:
    QWidget *m_window;
    QPointer<QMessageBox> m_open;
};
