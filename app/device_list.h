#pragma once

#include <QListView>

#include <utility>

class BoxModel;

// The device list `dlist`: a view on the model of the boxes. A box that is
// not answering, or that turned out to be another renderer, is drawn grey
// (and in italics when it is gone); with no box at all the view says "No
// devices found". Every change of the chosen row that the user makes, by any
// mouse button, a drag or a key, is reported; the program's own changes go
// through selectIdentity and report nothing.
class DeviceList : public QListView
{
    Q_OBJECT

public:
    explicit DeviceList(QWidget *parent = nullptr);

    void setBoxes(BoxModel *boxes);
    // The row of that box; none for an empty identity.
    void selectIdentity(const QString &identity);
    QString currentIdentity() const;
    // The text shown when there is no box.
    void setEmptyText(const QString &text);

signals:
    void rowChosen();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void emptinessChanged();

    BoxModel *m_boxes = nullptr;
    QString m_emptyText;
    bool m_quiet = false;
};
