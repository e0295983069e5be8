#pragma once

#include "app/media_player.h"
#include "base/rule_timer.h"
#include "session/box_controller.h"
#include "session/device_session.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class Banner;
class DeviceList;
class ErrorBoxes;
class PageLock;
class PageTabs;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class StationCombo;
class VolumeSlider;
class WebPage;

// The program's one window: header banner, the five pages and the status
// bar. It shows what the controller of the boxes says and hands it the
// user's input; its handlers keep their names and read as the steps they
// perform.
class Tmain : public QWidget
{
    Q_OBJECT

public:
    struct Options
    {
        Options() = default;
        explicit Options(bool webView)
            : webView(webView)
        {
        }
        bool webView = true; // tests without a display engine leave the WEB page empty
        // The session's network and worker; the program's own unless given.
        std::function<std::unique_ptr<DeviceSession>()> session;
        // The start-up timer's and the refresh timer's interval. Tests that
        // are not about these timers shorten them.
        int timerMs = 1000;
    };

    // Window creation; throws when the browser engine cannot be started.
    explicit Tmain(QWidget *parent = nullptr);
    Tmain(const Options &options, QWidget *parent = nullptr);
    ~Tmain() override;

    // Banner.
    void ShowNotice(const QString &text, int ms);
    void ShowStickyNotice(const QString &text);
    QRgb bannerColor() const;

    // Read access for the tests and the demo.
    const BoxModel &boxes() const { return m_session->boxes(); }
    BoxController &controller() { return *m_controller; }
    QStringList deviceIPs() const;
    QStringList devicePorts() const;
    const StationList &stations() const { return m_controller->stations(); }
    int lastRadioIndex() const { return m_controller->lastRadioIndex(); }
    int lastDlnaIndex() const { return m_controller->lastDlnaIndex(); }
    RuleTimer &searchTimer() { return m_controller->refreshTimer(); }
    RuleTimer &bannerTimer();
    // An action runs beside the window (the pages take no input meanwhile).
    bool busy() const;
    // The selected box as the desktop's media player.
    MediaPlayer &mediaPlayer() { return *m_player; }

    static QString Title();
    static QString NoDevicesNotice();
    static QString NoNetworkMessage();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    QWidget *buildOrvexPage();
    QWidget *buildDlnaPage();
    QWidget *buildSetPage();
    QWidget *buildAdvPage();
    void connectHandlers();
    void connectController();
    template <typename Handler> void handle(Handler handler);
    void showPage(BoxController::Page page);
    void showSkipped();
    void raiseWindow();

    // Start-up and end.
    void FormCreate();
    void FormShow();
    void fitFrame();
    void startupTimer();
    QString GetGatewayIP();
    void FormClose();
    void terminateApplication();

    // Banner timer.
    void mtimerTimer();

    // Discovery and the refresh.
    void SearchDevices();
    void dlistItemClick();
    void searchtimTimer();
    void boxaddrReturn();

    // ORVEX page.
    void Button4Click();
    void Button5Click();
    void airvolChange();
    void webradioChange();
    void webradioClosePopup();

    // DLNA page and DLNA volume.
    void startdlnaClick();
    void stopdlnaClick();
    void dladrChange();
    void dladrClosePopup();
    void cbdlnaChange();
    void dlnavolChange();

    // ADV page.
    void Button6Click();
    void Button7Click();
    void Button9Click();
    void exit_bClick();

    // WEB page.
    void web_iClick();
    void openWebPage();

    Options m_options;
    bool m_shownOnce = false;
    int m_frameChecks = 0;
    bool m_keyPressedSearch = false; // "Search for devices" pressed with a key
    // The device work, on a worker thread and the network thread of its
    // own; it goes first when the window does, or when window creation fails.
    std::unique_ptr<DeviceSession> m_session;
    std::unique_ptr<BoxController> m_controller;
    PageLock *m_pageLock = nullptr; // the pages take input when no action runs
    ErrorBoxes *m_errorBoxes = nullptr;
    MediaPlayer *m_player = nullptr;

    Banner *infolab = nullptr;
    QWidget *busyRow = nullptr; // a thin progress line and "Cancel" under the banner
    QLabel *cancelLink = nullptr;
    QLabel *stat = nullptr;
    PageTabs *TabControl1 = nullptr;
    QWidget *orvexPage = nullptr;
    QWidget *dln = nullptr;
    QWidget *sett = nullptr;
    QWidget *adv = nullptr;
    WebPage *web_i = nullptr;
    QPushButton *Button4 = nullptr;
    QPushButton *Button5 = nullptr;
    QLabel *vollab = nullptr;
    VolumeSlider *airvol = nullptr;
    StationCombo *webradio = nullptr;
    QPushButton *startdlna = nullptr;
    QPushButton *stopdlna = nullptr;
    StationCombo *dladr = nullptr;
    QLabel *rout_ip = nullptr;
    DeviceList *dlist = nullptr;
    QLabel *skipped = nullptr; // how many responders the last search skipped, and a link to the list
    QPushButton *Button6 = nullptr;
    QPushButton *Button7 = nullptr;
    QCheckBox *cbdlna = nullptr;
    QWidget *Panel6 = nullptr;
    QLabel *voldlna = nullptr;
    VolumeSlider *dlnavol = nullptr;
    QPushButton *Button9 = nullptr;
    QLineEdit *boxaddr = nullptr;
    QPushButton *exit_b = nullptr;

    RuleTimer startup;
};
