#pragma once

#include <QTabBar>
#include <QTabWidget>

// The page tabs: headers 49 high that share the full width. Screen readers
// call the list of tabs by the bar's accessible name, not by the current page.
class PageTabBar : public QTabBar
{
    Q_OBJECT

public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override
    {
        const int width = parentWidget() ? parentWidget()->width() : 600;
        const int share = count() ? width / count() : width;
        // The last header takes the pixels that the division left over.
        return { index == count() - 1 ? width - share * (count() - 1) : share, 49 };
    }
};

class PageTabs : public QTabWidget
{
public:
    explicit PageTabs(QWidget *parent = nullptr)
        : QTabWidget(parent)
    {
        setTabBar(new PageTabBar(this));
        tabBar()->setExpanding(false);
        tabBar()->setUsesScrollButtons(false);
        tabBar()->setElideMode(Qt::ElideNone);
    }
};
