#pragma once

#include "base/box.h"
#include "base/failure.h"
#include "base/rule_timer.h"
#include "control/command_table.h"
#include "control/stations.h"
#include "session/device_session.h"
#include "session/media_control.h"
#include "session/typed_addresses.h"

#include <QObject>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

// What the window's controls mean, without a widget: which box is chosen (by
// identity), the guards (no box, no box loaded, an error box open), what the
// pages show for the chosen box, what the banner says, and one error box at
// a time. The window copies what it emits into its widgets and calls it from
// its handlers; the desktop's media player and orvexctl's commands come from
// the same table. On the window's thread.
class BoxController : public QObject, public MediaControl
{
    Q_OBJECT

public:
    enum class Page { Orvex, Dlna, Set, Adv, Web };
    enum class StationBox { Radio, Dlna };
    enum class Volume { System, Dlna };
    enum class Playing { Nothing, Orvex, Dlna };

    // `directory`: where the cookie file is, for the typed addresses beside it.
    BoxController(DeviceSession &session, const QString &directory, QObject *parent = nullptr);

    static QString NoDevicesNotice();
    static QString NoBoxChosenNotice();

    // ---- the window's handlers
    // The network is there: the status line's prefix, the first search and
    // the announcements.
    void startUp();
    // "Search for devices"; `fromKeyboard`: the user pressed it with a key,
    // and the pages come back where the keyboard was.
    void search(bool fromKeyboard = false);
    // A row chosen in the list: its pages are loaded after the refresh timer.
    void choose(const QString &identity);
    // The refresh timer (`searchtim`, armed by a search's end and by a row
    // chosen) has fired: its owner calls this.
    void refresh();
    // A button of the pages.
    void run(Command command);
    // A slider's new value.
    void setVolume(Volume which, double value);
    // A station box moved to `row`: the row it is to show (the prompt row is
    // kept out of use).
    int rowChanged(StationBox which, int row);
    // A station box's list closed on `row`.
    void stationChosen(StationBox which, int row);
    // WEB: the box's own page; false when the guard sent the user elsewhere.
    bool openWebPage();
    // An address typed on the ADV page; false when it is refused at once.
    bool askAddress(const QString &text);
    // The error box the window showed has been closed.
    void errorClosed();
    // Runs `handler` now, or once no error box is open.
    void whenFree(std::function<void()> handler);
    void cancel();
    // The window closes: nothing more is asked of the boxes.
    void close();

    // ---- what the window reads
    QString selected() const { return m_selected; }
    std::optional<Box> shown() const;
    const StationList &stations() const { return m_stations; }
    int lastRadioIndex() const { return m_lastRadioIndex; }
    int lastDlnaIndex() const { return m_lastDlnaIndex; }
    bool pagesEnabled() const { return m_pagesEnabled; }
    // A box is chosen and its pages describe it.
    bool pagesLoaded() const;
    bool errorOpen() const { return m_errorOpen; }
    QString statusLine() const;
    RuleTimer &refreshTimer() { return searchtim; }
    const SearchReport &lastSearch() const { return m_report; }
    const QStringList &typedAddresses() const { return m_typed.addresses(); }

    // ---- the desktop's media player
    MediaState mediaState() const override;
    void mediaPlay() override;
    void mediaStop() override;
    void mediaStep(int by) override;
    void mediaSetVolume(double volume) override;
    void mediaRaise() override { emit raiseWanted(); }
    void mediaQuit() override { emit quitWanted(); }

signals:
    void notice(const QString &text, int ms);
    void stickyNotice(const QString &text);
    // A notice with a count of its own, whatever count runs.
    void freshNotice(const QString &text, int ms);
    void pageWanted(BoxController::Page page);
    // The list's highlight: the row of this identity, or none.
    void selectionShown(const QString &identity);
    // The station boxes' rows, the prompt first; empty: no rows at all.
    void stationsShown(const QStringList &rows);
    void stationRowShown(BoxController::StationBox which, int row);
    void volumeShown(BoxController::Volume which, double value);
    void statusLineChanged(const QString &text);
    void pagesEnabledChanged(bool enabled);
    // One error box: the next comes once errorClosed() says this one closed.
    void errorShown(const QString &text);
    void webPageWanted(const QString &url);
    // The last search skipped responders (0: none); its list is lastSearch().
    void skippedChanged(int skipped);
    void mediaChanged();
    void raiseWanted();
    void quitWanted();

private:
    struct Refresh
    {
        QString identity;
        bool byUser = false;
        bool afterKeyboardSearch = false;
    };

    bool guard(int ms);
    void setPagesEnabled(bool enabled);
    void showNone();
    void regainPages();
    void fail(const QString &message, const Box *box = nullptr, bool refresh = false, const QString &advice = {});
    // A station row without a station: nothing is sent.
    void noStation(const Failure &failure);
    void showNextError();
    void afterFailure(const JobResult &result, bool refresh = false);
    void startCommand(Command command, const CommandArgs &args, bool fromMedia = false);
    void apply(const CommandEvent &event);
    QString streamAddress(int row) const;
    void searched(const SearchReport &report);
    void chooseFirstOrvexBox();
    void stopChoosing(const QString &notice);
    void startRefresh(const Refresh &refresh);
    void refreshEnded(const Refresh &refresh, const JobResult &result);
    void stationsRead(const Box &box, StationList stations);
    void volumeRead(Volume which, double value);
    void rowsRead(const Refresh &refresh, int orvexRow, int dlnaRow);
    void boxFound(const QString &identity, bool late, BoxModel::Change change);
    void boxMoved(const QString &identity, const QString &from, const QString &to);
    void showSkipNotice();
    void mediaAsk(const QString &merge, std::function<std::optional<Command>(CommandArgs &args)> settle);

    DeviceSession &m_session;
    BoxModel &m_boxes;
    TypedAddresses m_typed;
    RuleTimer searchtim;
    QString DevicePrefix;

    QString m_selected; // the row chosen
    QString m_shown; // the box whose pages are loaded; empty for none
    QString m_lastShown; // the box whose stations the station rows last came from
    bool m_newBox = false; // the refresh under way loads another box than the one shown before
    std::optional<Refresh> m_pending; // the refresh the timer will start
    QStringList m_candidates; // after a search: rows still to try for the first Orvex box
    bool m_choosing = false; // the rows are tried quietly
    bool m_searchedOnce = false;
    bool m_keyboardSearch = false;

    StationList m_stations;
    int m_lastRadioIndex = 0;
    int m_lastDlnaIndex = 0;
    int m_shownRows[2] = { -1, -1 }; // the rows the station boxes show
    double m_systemVolume = 20; // the sliders' values, as shown
    double m_dlnaVolume = 100;
    double m_sentSystemVolume = 0; // the system volume the box last took
    QString m_webShown; // the box whose page WEB shows
    Playing m_playing = Playing::Nothing;
    bool m_pagesEnabled = false;

    SearchReport m_report;
    QString m_skipNotice;
    QString m_asking; // a typed address asked now
    QString m_askedFound; // the box that answered it

    bool m_errorOpen = false;
    std::deque<QString> m_errors;
    std::vector<std::function<void()>> m_waitingHandlers;
    bool m_closed = false;
};
