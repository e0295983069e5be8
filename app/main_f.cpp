#include "app/main_f.h"
#include "app/accessibility.h"
#include "app/banner.h"
#include "app/device_list.h"
#include "app/error_box.h"
#include "app/page_lock.h"
#include "app/page_tabs.h"
#include "app/skip_details.h"
#include "app/station_combo.h"
#include "app/volume_slider.h"
#include "app/web_page.h"
#include "base/device_text.h"
#include "control/volume.h"
#include "platform/netinfo.h"
#include "platform/wifi_name.h"
#include "webview/web_engine.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabBar>
#include <QTimer>
#include <QWindow>

QString Tmain::Title()
{
    return tr("Orvex - DLNA Manager 1.0");
}

QString Tmain::NoDevicesNotice()
{
    return BoxController::NoDevicesNotice();
}

QString Tmain::NoNetworkMessage()
{
    return tr("Δεν βρέθηκε σύνδεση δικτύου! Η εφαρμογή θα τερματισθεί.Ανοίξτε πρώτα το WI-FI και εκκινήστε πάλι "
              "την εφαρμογή.");
}

namespace {

// Where a 600 by 700 window starts when it is centred on the screen's desktop.
QPoint centredOrigin(const QScreen *screen)
{
    const QRect area = screen->availableGeometry();
    return { area.x() + (area.width() - 600) / 2, area.y() + (area.height() - 700) / 2 };
}

} // namespace

Tmain::Tmain(QWidget *parent)
    : Tmain(Options {}, parent)
{
}

Tmain::Tmain(const Options &options, QWidget *parent)
    : QWidget(parent)
    , m_options(options)
    , m_session(options.session ? options.session() : std::make_unique<DeviceSession>())
    , m_controller(std::make_unique<BoxController>(*m_session, QDir::currentPath()))
{
    FormCreate();
    startup.setInterval(options.timerMs);
    searchTimer().setInterval(options.timerMs);
}

// The action under way ends first, while everything its results go to still stands.
Tmain::~Tmain()
{
    m_controller.reset();
    m_session.reset();
}

// The timers' handlers wait while an error box is open.
template <typename Handler> void Tmain::handle(Handler handler)
{
    m_controller->whenFree([this, handler] { (this->*handler)(); });
}

bool Tmain::busy() const
{
    return m_pageLock->busy();
}

void Tmain::connectHandlers()
{
    connect(m_session.get(), &DeviceSession::busyChanged, m_pageLock, &PageLock::setBusy);
    connect(cancelLink, &QLabel::linkActivated, m_controller.get(), &BoxController::cancel);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, m_controller.get(), &BoxController::cancel);

    connect(&startup, &RuleTimer::timeout, this, [this] { handle(&Tmain::startupTimer); });
    connect(&searchTimer(), &RuleTimer::timeout, this, [this] { handle(&Tmain::searchtimTimer); });
    connect(&bannerTimer(), &RuleTimer::timeout, this, [this] { handle(&Tmain::mtimerTimer); });

    connect(dlist, &DeviceList::rowChosen, this, &Tmain::dlistItemClick);
    connect(skipped, &QLabel::linkActivated, this, &Tmain::showSkipped);
    connect(boxaddr, &QLineEdit::returnPressed, this, &Tmain::boxaddrReturn);

    connect(Button4, &QPushButton::clicked, this, &Tmain::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &Tmain::Button5Click);
    connect(airvol, &VolumeSlider::changed, this, &Tmain::airvolChange);
    connect(webradio, &StationCombo::changed, this, &Tmain::webradioChange);
    // The choice is acted on once the list has closed, not inside its hiding.
    connect(webradio, &StationCombo::popupClosed, this, &Tmain::webradioClosePopup, Qt::QueuedConnection);

    connect(startdlna, &QPushButton::clicked, this, &Tmain::startdlnaClick);
    connect(stopdlna, &QPushButton::clicked, this, &Tmain::stopdlnaClick);
    connect(dladr, &StationCombo::changed, this, &Tmain::dladrChange);
    connect(dladr, &StationCombo::popupClosed, this, &Tmain::dladrClosePopup, Qt::QueuedConnection);
    connect(cbdlna, &QCheckBox::stateChanged, this, &Tmain::cbdlnaChange);
    connect(dlnavol, &VolumeSlider::changed, this, &Tmain::dlnavolChange);

    connect(Button6, &QPushButton::clicked, this, &Tmain::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &Tmain::Button7Click);
    connect(Button9, &QPushButton::clicked, this, &Tmain::Button9Click);
    connect(exit_b, &QPushButton::clicked, this, &Tmain::exit_bClick);
    // Whether "Search for devices" was pressed with a key.
    Button9->installEventFilter(this);

    // WEB loads the box's page however it is reached: a click on its tab,
    // Ctrl+Tab or the arrows on the tab bar. A click on WEB while it is shown
    // changes no page and loads it again.
    connect(TabControl1, &QTabWidget::currentChanged, this, [this] {
        if (TabControl1->currentWidget() == web_i)
            openWebPage();
    });
    connect(TabControl1->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        if (TabControl1->widget(index) == web_i && TabControl1->currentWidget() == web_i)
            openWebPage();
    });
}

// What the controller says the window shows.
void Tmain::connectController()
{
    BoxController *c = m_controller.get();
    connect(c, &BoxController::notice, this, &Tmain::ShowNotice);
    connect(c, &BoxController::stickyNotice, this, &Tmain::ShowStickyNotice);
    connect(c, &BoxController::freshNotice, this, [this](const QString &text, int ms) {
        bannerTimer().setEnabled(false);
        ShowNotice(text, ms);
    });
    connect(c, &BoxController::pageWanted, this, &Tmain::showPage);
    // After the event that chose a row has been handled to its end: a click
    // that the controller turns down must not win over the highlight it puts back.
    connect(c, &BoxController::selectionShown, dlist, &DeviceList::selectIdentity, Qt::QueuedConnection);
    connect(c, &BoxController::stationsShown, this, [this](const QStringList &rows) {
        for (StationCombo *box : { webradio, dladr }) {
            if (rows.isEmpty())
                box->clearRows();
            else
                box->setRows(rows);
        }
    });
    connect(c, &BoxController::stationRowShown, this, [this](BoxController::StationBox which, int row) {
        (which == BoxController::StationBox::Radio ? webradio : dladr)->setRow(row);
    });
    connect(c, &BoxController::volumeShown, this, [this](BoxController::Volume which, double value) {
        if (which == BoxController::Volume::System) {
            airvol->setRealValueQuietly(value);
            vollab->setText(tr("System volume: %1").arg(volumeText(value)));
        } else {
            dlnavol->setRealValueQuietly(value);
            voldlna->setText(tr("DLNA volume: %1").arg(volumeText(value)));
        }
    });
    connect(c, &BoxController::statusLineChanged, stat, &QLabel::setText);
    connect(c, &BoxController::pagesEnabledChanged, m_pageLock, &PageLock::setPagesEnabled);
    connect(c, &BoxController::errorShown, this,
        [this](const QString &text) { m_errorBoxes->show(text, [this] { m_controller->errorClosed(); }); });
    connect(c, &BoxController::webPageWanted, web_i, &WebPage::loadDevicePage);
    connect(c, &BoxController::skippedChanged, this, [this](int count) {
        skipped->setText(tr("Skipped %1 responder(s). <a href=\"details\">Details</a>").arg(count));
        skipped->setVisible(count > 0);
    });
    connect(c, &BoxController::mediaChanged, m_player, &MediaPlayer::stateChanged);
    connect(c, &BoxController::raiseWanted, this, &Tmain::raiseWindow);
    connect(c, &BoxController::quitWanted, this, &Tmain::exit_bClick);
}

void Tmain::showPage(BoxController::Page page)
{
    QWidget *pages[] = { orvexPage, dln, sett, adv, web_i };
    TabControl1->setCurrentWidget(pages[int(page)]);
}

bool Tmain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Button9 && event->type() == QEvent::KeyPress)
        m_keyPressedSearch = true;
    else if (watched == Button9 && event->type() == QEvent::MouseButtonPress)
        m_keyPressedSearch = false;
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- start-up and end

void Tmain::FormCreate()
{
    installAccessibility();
    buildWindow();
    dlist->setBoxes(&m_session->boxes());
    // At the first time, the device list on the SET page, else the page tabs.
    m_pageLock = new PageLock(this, TabControl1, busyRow, [this] {
        if (TabControl1->currentWidget() == sett)
            dlist->setFocus();
        else
            TabControl1->tabBar()->setFocus();
    });
    m_errorBoxes = new ErrorBoxes(this);
    m_player = new MediaPlayer(*m_controller, this);
    TabControl1->setCurrentWidget(sett);
    m_pageLock->setPagesEnabled(false);
    // The engine itself starts at the first WEB click; a missing engine still
    // ends window creation.
    if (m_options.webView)
        checkWebEngineInstalled();
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(600, 700);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(centredOrigin(screen));
    connectHandlers();
    connectController();
    connect(m_pageLock, &PageLock::pagesEnabledChanged, m_player, &MediaPlayer::stateChanged);
    m_player->publish();
}

void Tmain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    fitFrame();
    FormShow();
}

// The outer size, frame included, is 600 by 700, centred on the desktop. On
// X11 the window manager tells the frame's size only some time after the
// first show, so the size is set once the frame is known.
void Tmain::fitFrame()
{
    const QWindow *window = windowHandle();
    const QMargins frame = window ? window->frameMargins() : QMargins();
    if (frame.isNull()) {
        if (++m_frameChecks < 50) // a second; no frame at all without a window manager
            QTimer::singleShot(20, this, &Tmain::fitFrame);
        return;
    }
    setFixedSize(600 - frame.left() - frame.right(), 700 - frame.top() - frame.bottom());
    if (const QScreen *screen = window->screen())
        windowHandle()->setFramePosition(centredOrigin(screen));
}

void Tmain::FormShow()
{
    startup.setEnabled(true);
    ShowNotice(tr("Please wait. Application loading..."), 3000);
}

void Tmain::startupTimer()
{
    startup.setEnabled(false);
    const QString gateway = GetGatewayIP();
    if (gateway.isEmpty()) {
        m_errorBoxes->show(NoNetworkMessage(), [this] { terminateApplication(); });
        return;
    }
    // The system bus is asked beside the search: a bus that does not answer
    // costs a second at most, and the name "unknown".
    platform::readWifiName(this, std::chrono::milliseconds(1000), [this, gateway](const platform::WifiName &wifi) {
        const QString ssid = wifi.state == platform::WifiName::State::Named ? QString::fromStdString(wifi.ssid)
            : wifi.state == platform::WifiName::State::NotWireless          ? tr("none")
                                                                            : tr("unknown");
        rout_ip->setText(tr("%1 - SSID: %2").arg(gateway, ssid));
    });
    m_controller->startUp();
}

QString Tmain::GetGatewayIP()
{
    return QString::fromLocal8Bit(platform::defaultGateway()).left(16);
}

void Tmain::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void Tmain::FormClose()
{
    m_controller->close();
    web_i->release();
    terminateApplication();
}

void Tmain::terminateApplication()
{
    startup.halt();
    searchTimer().halt();
    bannerTimer().halt();
    QCoreApplication::quit();
}

// ---------------------------------------------------------------- banner

void Tmain::ShowNotice(const QString &text, int ms)
{
    infolab->showNotice(text, ms);
}

void Tmain::ShowStickyNotice(const QString &text)
{
    infolab->showStickyNotice(text);
}

QRgb Tmain::bannerColor() const
{
    return infolab->color();
}

RuleTimer &Tmain::bannerTimer()
{
    return infolab->timer();
}

void Tmain::mtimerTimer()
{
    infolab->showTitle();
}

// ---------------------------------------------------------------- discovery and the refresh

void Tmain::SearchDevices()
{
    m_controller->search(std::exchange(m_keyPressedSearch, false));
}

void Tmain::dlistItemClick()
{
    m_controller->choose(dlist->currentIdentity());
}

void Tmain::searchtimTimer()
{
    m_controller->refresh();
}

void Tmain::boxaddrReturn()
{
    if (m_controller->askAddress(boxaddr->text()))
        boxaddr->clear();
}

void Tmain::showSkipped()
{
    showSkipDetails(this, m_controller->lastSearch());
}

QStringList Tmain::deviceIPs() const
{
    QStringList addresses;
    for (int i = 0; i < boxes().size(); ++i)
        addresses << boxes().at(i).address;
    return addresses;
}

QStringList Tmain::devicePorts() const
{
    QStringList ports;
    for (int i = 0; i < boxes().size(); ++i)
        ports << boxes().at(i).port;
    return ports;
}

// ---------------------------------------------------------------- ORVEX page

void Tmain::Button4Click()
{
    m_controller->run(Command::StartOrvex);
}

void Tmain::Button5Click()
{
    m_controller->run(Command::StopOrvex);
}

void Tmain::airvolChange()
{
    m_controller->setVolume(BoxController::Volume::System, airvol->realValue());
}

void Tmain::webradioChange()
{
    webradio->setRow(m_controller->rowChanged(BoxController::StationBox::Radio, webradio->row()));
}

void Tmain::webradioClosePopup()
{
    m_controller->stationChosen(BoxController::StationBox::Radio, webradio->row());
}

// ---------------------------------------------------------------- DLNA page

void Tmain::startdlnaClick()
{
    m_controller->run(Command::StartDlna);
}

void Tmain::stopdlnaClick()
{
    m_controller->run(Command::StopDlna);
}

void Tmain::dladrChange()
{
    dladr->setRow(m_controller->rowChanged(BoxController::StationBox::Dlna, dladr->row()));
}

void Tmain::dladrClosePopup()
{
    m_controller->stationChosen(BoxController::StationBox::Dlna, dladr->row());
}

void Tmain::cbdlnaChange()
{
    Panel6->setVisible(cbdlna->isChecked());
}

void Tmain::dlnavolChange()
{
    m_controller->setVolume(BoxController::Volume::Dlna, dlnavol->realValue());
}

// ---------------------------------------------------------------- ADV page

void Tmain::Button6Click()
{
    m_controller->run(Command::Restart);
}

void Tmain::Button7Click()
{
    m_controller->run(Command::Shutdown);
}

void Tmain::Button9Click()
{
    SearchDevices();
}

void Tmain::exit_bClick()
{
    terminateApplication();
}

// ---------------------------------------------------------------- WEB page

// The WEB tab's handler; when the guard sends the user to another page,
// that page wins over the tab bar's own switch, which may still follow.
void Tmain::openWebPage()
{
    web_iClick();
}

void Tmain::web_iClick()
{
    if (m_controller->openWebPage())
        return;
    QWidget *wanted = TabControl1->currentWidget();
    QMetaObject::invokeMethod(
        this, [this, wanted] { TabControl1->setCurrentWidget(wanted); }, Qt::QueuedConnection);
}

// What Wayland allows: the desktop decides (the activation protocol, which
// Qt uses for activateWindow()).
void Tmain::raiseWindow()
{
    showNormal();
    raise();
    activateWindow();
}
