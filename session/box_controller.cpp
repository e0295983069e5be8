#include "session/box_controller.h"
#include "base/device_text.h"
#include "base/failure.h"
#include "control/endpoints.h"
#include "session/failure_advice.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

// A slider holds 0 to 100.
double sliderValue(double value)
{
    return std::clamp(value, 0.0, 100.0);
}

} // namespace

BoxController::BoxController(DeviceSession &session, const QString &directory, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_boxes(session.boxes())
    , m_typed(directory)
{
    searchtim.setObjectName(QStringLiteral("searchtim"));
    connect(
        &session, &DeviceSession::notice, this, [this](const QString &line, int ms) { emit notice(quoted(line), ms); });
    connect(&session, &DeviceSession::searched, this, &BoxController::searched);
    connect(&session, &DeviceSession::boxFound, this, &BoxController::boxFound);
    connect(&m_boxes, &BoxModel::moved, this, &BoxController::boxMoved);
    connect(&m_boxes, &BoxModel::wentAway, this, &BoxController::mediaChanged);
}

QString BoxController::NoDevicesNotice()
{
    return tr("No devices found. Please Re-scan");
}

QString BoxController::NoBoxChosenNotice()
{
    return tr("No box is chosen: choose one on the SET page");
}

// ---------------------------------------------------------------- state

std::optional<Box> BoxController::shown() const
{
    return m_boxes.find(m_shown);
}

bool BoxController::pagesLoaded() const
{
    return m_pagesEnabled && !m_shown.isEmpty() && m_selected == m_shown && m_boxes.rowOf(m_shown) >= 0;
}

QString BoxController::statusLine() const
{
    const auto box = shown();
    return box ? tr("%1%2 IP: %3").arg(DevicePrefix, box->name, box->address) : DevicePrefix;
}

void BoxController::setPagesEnabled(bool enabled)
{
    m_pagesEnabled = enabled;
    emit pagesEnabledChanged(enabled);
    emit mediaChanged();
}

// No box is described by the pages: a search began, or the first refresh
// after it failed.
void BoxController::showNone()
{
    m_shown.clear();
    m_stations = StationList();
    m_playing = Playing::Nothing;
    emit mediaChanged();
}

// With no rows, the guard of the spec; with rows but no box loaded, the
// controls say that none is chosen and show where to choose one.
bool BoxController::guard(int ms)
{
    if (m_boxes.size() == 0) {
        emit notice(NoDevicesNotice(), ms);
        emit pageWanted(Page::Adv);
        return false;
    }
    if (!pagesLoaded()) {
        emit notice(NoBoxChosenNotice(), ms);
        emit pageWanted(Page::Set);
        return false;
    }
    return true;
}

// After a failed or cancelled search or refresh the user gets the pages back
// on the ADV page, so "Search for devices" works again; nothing is left
// pending. The highlight goes back to the box the pages describe, so
// commands never go to a box that the window does not name.
void BoxController::regainPages()
{
    searchtim.setEnabled(false);
    m_pending.reset();
    m_choosing = false;
    m_candidates.clear();
    m_selected = m_shown;
    emit selectionShown(m_selected);
    if (m_shown.isEmpty())
        emit statusLineChanged(DevicePrefix);
    emit pageWanted(Page::Adv);
    setPagesEnabled(true);
}

// ---------------------------------------------------------------- errors

void BoxController::fail(const QString &message, const Box *box, bool refresh, const QString &advice)
{
    QString text = withFullStop(message);
    if (box && !box->address.isEmpty())
        text += u'\n' + tr("Box: %1 (%2)").arg(quoted(box->name), box->address);
    if (const QString next = advice.isEmpty() ? adviceFor(message, refresh) : advice; !next.isEmpty())
        text += u'\n' + next;
    m_errors.push_back(text);
    showNextError();
}

// One error box at a time; while one is open no action starts.
void BoxController::showNextError()
{
    if (m_errorOpen || m_errors.empty() || m_closed)
        return;
    m_errorOpen = true;
    m_session.hold(true);
    const QString text = m_errors.front();
    m_errors.pop_front();
    emit errorShown(text);
}

void BoxController::errorClosed()
{
    m_errorOpen = false;
    if (!m_errors.empty()) {
        showNextError();
        return;
    }
    m_session.hold(false);
    for (auto waiting = std::exchange(m_waitingHandlers, {}); const auto &handler : waiting)
        handler();
}

void BoxController::whenFree(std::function<void()> handler)
{
    if (m_errorOpen) {
        m_waitingHandlers.push_back(std::move(handler));
        return;
    }
    handler();
}

void BoxController::afterFailure(const JobResult &result, bool refresh)
{
    if (result.dropped)
        return;
    if (result.cancelled) {
        regainPages();
        emit notice(tr("Cancelled"), 3000);
        return;
    }
    if (!result.failure.isEmpty())
        fail(result.failure, &result.box, refresh);
}

void BoxController::cancel()
{
    m_session.cancel();
}

void BoxController::close()
{
    m_closed = true;
    searchtim.halt();
    m_session.cancel();
    showNone();
}

// ---------------------------------------------------------------- the search

void BoxController::startUp()
{
    DevicePrefix = tr("Device: ");
    emit statusLineChanged(DevicePrefix);
    search();
    m_session.listenForAnnouncements();
}

void BoxController::search(bool fromKeyboard)
{
    m_keyboardSearch = fromKeyboard;
    m_searchedOnce = true;
    setPagesEnabled(false);
    emit stationsShown({});
    m_shownRows[0] = m_shownRows[1] = -1;
    showNone();
    searchtim.setEnabled(false);
    m_pending.reset();
    m_candidates.clear();
    m_choosing = false;
    JobHandle *job = m_session.search(m_typed.addresses());
    connect(job, &JobHandle::finished, this, [this](const JobResult &result) {
        if (result.failure.isEmpty() || result.dropped)
            return;
        if (!result.cancelled)
            fail(result.failure);
        regainPages();
        if (result.cancelled)
            emit notice(tr("Cancelled"), 3000);
    });
}

void BoxController::searched(const SearchReport &report)
{
    m_report = report;
    emit skippedChanged(report.skipped);
    m_skipNotice = report.skipped > 0 ? tr("Skipped %1 responder(s): see Details on the SET page").arg(report.skipped)
                                      : QString();
    m_boxes.searchEnded(m_selected);
    emit pageWanted(Page::Set);
    chooseFirstOrvexBox();
}

// The search's rows held no Orvex box to load: the highlight goes back to the
// box shown before, and the pages stay on SET with the notice.
void BoxController::stopChoosing(const QString &notice)
{
    m_choosing = false;
    m_selected = m_shown;
    emit selectionShown(m_selected);
    emit stickyNotice(notice);
    emit pageWanted(Page::Set);
    setPagesEnabled(true);
    showSkipNotice();
}

// The first row that is there and may be an Orvex box is chosen; a row that
// turns out to be another renderer gives way to the next one quietly.
void BoxController::chooseFirstOrvexBox()
{
    m_candidates = m_boxes.presentIdentities();
    m_choosing = true;
    m_selected = m_candidates.isEmpty() ? QString() : m_candidates.takeFirst();
    emit selectionShown(m_selected);
    if (!m_selected.isEmpty())
        m_pending = Refresh { m_selected, false, m_keyboardSearch };
    searchtim.setEnabled(true);
}

// The refresh's own notices would replace the search's skip notice at once,
// so it comes after them, with a count of its own.
void BoxController::showSkipNotice()
{
    if (!m_skipNotice.isEmpty())
        emit freshNotice(std::exchange(m_skipNotice, QString()), 3000);
}

void BoxController::boxFound(const QString &identity, bool late, BoxModel::Change change)
{
    const auto box = m_boxes.find(identity);
    if (!box)
        return;
    if (!m_asking.isEmpty() && box->address == m_asking)
        m_askedFound = identity;
    if (late && change == BoxModel::Change::Added)
        emit notice(tr("Found %1").arg(quoted(box->name)), 3000);
    // When the search found no box to load, the first one that comes is
    // chosen and loaded, as a search's first row is.
    const bool idle = m_searchedOnce && m_shown.isEmpty() && !m_pending && !m_choosing && m_pagesEnabled
        && !m_session.busy() && !m_errorOpen && m_asking.isEmpty();
    if (late && idle && box->present && box->kind != Box::Kind::Other) {
        m_selected = identity;
        emit selectionShown(identity);
        m_choosing = true;
        setPagesEnabled(false);
        emit stationsShown({});
        m_pending = Refresh { identity, false };
        searchtim.setEnabled(true);
        emit pageWanted(Page::Set);
    }
}

void BoxController::boxMoved(const QString &identity, const QString &, const QString &to)
{
    if (identity != m_shown)
        return;
    const auto box = m_boxes.find(identity);
    emit statusLineChanged(statusLine());
    emit notice(tr("%1 is now at %2").arg(quoted(box->name), to), 3000);
    if (m_webShown == identity)
        emit webPageWanted(endpoints::devicePage(to));
}

// ---------------------------------------------------------------- choosing a box and its refresh

void BoxController::choose(const QString &identity)
{
    const auto box = m_boxes.find(identity);
    if (!box || identity == m_selected)
        return;
    // Known not to be an Orvex box since the last search: said at once.
    if (box->kind == Box::Kind::Other) {
        fail(tr("This is not an Orvex box: it has no Orvex web application."), &*box);
        emit selectionShown(m_selected);
        return;
    }
    m_selected = identity;
    m_choosing = false;
    m_candidates.clear();
    setPagesEnabled(false);
    emit stationsShown({});
    m_shownRows[0] = m_shownRows[1] = -1;
    m_pending = Refresh { identity, true };
    searchtim.setEnabled(true);
}

void BoxController::refresh()
{
    searchtim.setEnabled(false);
    if (m_boxes.size() == 0) {
        m_pending.reset();
        m_choosing = false;
        showNone();
        emit stickyNotice(NoDevicesNotice());
        emit pageWanted(Page::Adv);
        setPagesEnabled(true);
        showSkipNotice();
        return;
    }
    const std::optional<Refresh> pending = std::exchange(m_pending, std::nullopt);
    if (!pending || m_boxes.rowOf(pending->identity) < 0) {
        // Rows, but none that answered and may be an Orvex box.
        stopChoosing(tr("No Orvex box answered. Choose a box on the SET page, or search again."));
        return;
    }
    startRefresh(*pending);
}

// The refresh reads the box's stations, volumes and chosen stations beside
// the window and sends both volumes back, in the order of the requests as
// ever; the pages follow each step. A volume that differs from its slider is
// sent once more right away.
void BoxController::startRefresh(const Refresh &refresh)
{
    const auto box = m_boxes.find(refresh.identity);
    const double dlnaNow = m_dlnaVolume;
    const double systemNow = m_systemVolume;
    JobHandle *job = m_session.start(*box, [this, refresh, dlnaNow, systemNow](const JobContext &ctx) {
        const CommandChannel channel = ctx.channel();
        const auto events = [this, &ctx](const CommandEvent &event) { ctx.post([this, event] { apply(event); }); };
        const auto send = [&](Command command, double value) {
            CommandArgs args;
            args.volume = value;
            commandSpec(command).send(channel, ctx.box, args, events);
        };
        StateSteps steps;
        steps.stationsRead = [&](StationList &read) {
            auto stations = std::make_shared<StationList>(std::move(read));
            ctx.post([this, box = ctx.box, stations] { stationsRead(box, std::move(*stations)); });
        };
        double dlnaVolume = 0;
        steps.dlnaVolumeRead = [&](int read) {
            dlnaVolume = sliderValue(read);
            if (dlnaVolume != dlnaNow)
                send(Command::DlnaVolume, dlnaVolume);
        };
        steps.systemVolumeRead = [&](int read) {
            const double systemVolume = sliderValue(read);
            if (systemVolume != systemNow)
                send(Command::SystemVolume, systemVolume);
            send(Command::DlnaVolume, dlnaVolume);
            send(Command::SystemVolume, systemVolume);
        };
        const BoxState state = commands::readState(channel, ctx.box.address, steps);
        ctx.post([this, refresh, orvexRow = state.orvexRow, dlnaRow = state.dlnaRow] {
            rowsRead(refresh, orvexRow, dlnaRow);
        });
    });
    connect(
        job, &JobHandle::finished, this, [this, refresh](const JobResult &result) { refreshEnded(refresh, result); });
}

void BoxController::stationsRead(const Box &box, StationList stations)
{
    m_newBox = box.identity != m_lastShown;
    m_shown = m_lastShown = box.identity;
    m_stations = std::move(stations);
    m_playing = Playing::Nothing;
    QStringList rows = m_stations.texts();
    rows.prepend(tr("Please select station"));
    m_shownRows[0] = m_shownRows[1] = -1;
    emit stationsShown(rows);
    emit statusLineChanged(statusLine());
    emit mediaChanged();
}

// The rows read from the box. For the box shown before, the box's row is set
// while the last row still holds (the prompt row gives way to it); another
// box starts from its own rows, so no station of the box before is ever
// started on it.
void BoxController::rowsRead(const Refresh &refresh, int orvexRow, int dlnaRow)
{
    if (m_newBox) {
        m_lastRadioIndex = orvexRow;
        m_lastDlnaIndex = dlnaRow;
    }
    emit stationRowShown(StationBox::Radio, orvexRow);
    m_lastRadioIndex = orvexRow;
    emit stationRowShown(StationBox::Dlna, dlnaRow);
    m_lastDlnaIndex = dlnaRow;
    m_boxes.setKind(refresh.identity, Box::Kind::Orvex);
    emit pageWanted(refresh.afterKeyboardSearch ? Page::Adv : Page::Set);
    setPagesEnabled(true);
}

void BoxController::refreshEnded(const Refresh &refresh, const JobResult &result)
{
    if (result.dropped)
        return;
    if (result.cancelled) {
        regainPages();
        emit notice(tr("Cancelled"), 3000);
        showSkipNotice();
        return;
    }
    if (result.failure.isEmpty()) {
        m_choosing = false;
        m_candidates.clear();
        showSkipNotice();
        return;
    }
    const bool notOrvex = meansNotOrvex(result.failure);
    if (notOrvex)
        m_boxes.setKind(refresh.identity, Box::Kind::Other);
    if (notOrvex && !refresh.byUser && m_choosing) {
        // Another renderer that nobody chose: on to the next row, quietly.
        if (!m_candidates.isEmpty()) {
            m_selected = m_candidates.takeFirst();
            emit selectionShown(m_selected);
            startRefresh(Refresh { m_selected, false, refresh.afterKeyboardSearch });
            return;
        }
        stopChoosing(tr("None of the boxes found is an Orvex box."));
        return;
    }
    fail(result.failure, &result.box, true);
    regainPages();
    showSkipNotice();
}

// ---------------------------------------------------------------- commands

void BoxController::startCommand(Command command, const CommandArgs &args, bool)
{
    const auto box = m_boxes.find(m_selected);
    if (!box)
        return;
    JobHandle *job = m_session.start(
        *box,
        [this, command, args](const JobContext &ctx) {
            commandSpec(command).send(ctx.channel(), ctx.box, args,
                [this, &ctx](const CommandEvent &event) { ctx.post([this, event] { apply(event); }); });
        },
        commandSpec(command).merge);
    connect(job, &JobHandle::finished, this, [this](const JobResult &result) { afterFailure(result); });
}

void BoxController::apply(const CommandEvent &event)
{
    switch (event.kind) {
    case CommandEvent::Kind::SystemVolumeSent:
        m_systemVolume = m_sentSystemVolume = event.value;
        emit volumeShown(Volume::System, event.value);
        break;
    case CommandEvent::Kind::DlnaVolumeSent:
        m_dlnaVolume = event.value;
        emit volumeShown(Volume::Dlna, event.value);
        break;
    case CommandEvent::Kind::RadioStationChosen:
        m_lastRadioIndex = event.row;
        emit stationRowShown(StationBox::Radio, event.row); // the media keys choose without the list
        break;
    case CommandEvent::Kind::DlnaStreamChosen:
        m_lastDlnaIndex = event.row;
        break;
    case CommandEvent::Kind::OrvexStarted:
        m_playing = Playing::Orvex;
        break;
    case CommandEvent::Kind::DlnaStarted:
        m_playing = Playing::Dlna;
        break;
    case CommandEvent::Kind::OrvexStopped:
        m_playing = Playing::Nothing;
        break;
    case CommandEvent::Kind::DlnaStopped:
        m_playing = Playing::Nothing;
        emit statusLineChanged(statusLine());
        break;
    }
    emit mediaChanged();
}

// The stream address of a station row, found before anything is sent: a row
// without a station fails here, with the list's message.
QString BoxController::streamAddress(int row) const
{
    if (row < 1 || row > m_stations.size())
        throw Failure::indexOutOfBounds(qsizetype(row) - 1);
    return m_stations.at(row - 1).IP;
}

void BoxController::noStation(const Failure &failure)
{
    fail(failure.message(), nullptr, false, tr("Choose a station in the list first."));
}

void BoxController::run(Command command)
{
    if (!guard(commandSpec(command).guardMs))
        return;
    CommandArgs args;
    if (command == Command::StartDlna) {
        args.row = m_shownRows[int(StationBox::Dlna)];
        try {
            args.stream = streamAddress(args.row);
        } catch (const Failure &f) {
            noStation(f);
            return;
        }
    }
    startCommand(command, args);
}

void BoxController::setVolume(Volume which, double value)
{
    (which == Volume::System ? m_systemVolume : m_dlnaVolume) = sliderValue(value);
    const Command command = which == Volume::System ? Command::SystemVolume : Command::DlnaVolume;
    if (!guard(commandSpec(command).guardMs))
        return;
    CommandArgs args;
    args.volume = sliderValue(value);
    startCommand(command, args);
}

int BoxController::rowChanged(StationBox which, int row)
{
    const int last = which == StationBox::Radio ? m_lastRadioIndex : m_lastDlnaIndex;
    const int shown = row == 0 ? last : row;
    m_shownRows[int(which)] = row;
    return shown;
}

void BoxController::stationChosen(StationBox which, int row)
{
    const Command command = which == StationBox::Radio ? Command::RadioStation : Command::DlnaStream;
    if (!guard(commandSpec(command).guardMs))
        return;
    if (which == StationBox::Radio && row == m_lastRadioIndex)
        return;
    CommandArgs args;
    args.row = row;
    try {
        args.stream = streamAddress(row);
    } catch (const Failure &f) {
        noStation(f);
        return;
    }
    startCommand(command, args);
}

bool BoxController::openWebPage()
{
    if (!guard(3000))
        return false;
    const auto box = shown();
    m_webShown = box->identity;
    emit webPageWanted(endpoints::devicePage(box->address));
    return true;
}

bool BoxController::askAddress(const QString &text)
{
    const QString address = text.trimmed();
    if (const QString problem = typedAddressProblem(address); !problem.isEmpty()) {
        emit notice(problem, 3000);
        return false;
    }
    m_asking = address;
    m_askedFound.clear();
    JobHandle *job = m_session.askAddress(address);
    connect(job, &JobHandle::finished, this, [this, address](const JobResult &result) {
        m_asking.clear();
        const QString found = std::exchange(m_askedFound, QString());
        if (result.dropped)
            return;
        if (result.cancelled) {
            emit notice(tr("Cancelled"), 3000);
            return;
        }
        if (!result.failure.isEmpty()) {
            fail(result.failure, &result.box);
            return;
        }
        if (found.isEmpty()) {
            fail(tr("No box answers at %1: it answers no search and has no Orvex web application.").arg(address));
            return;
        }
        if (!m_typed.remember(address))
            qWarning().noquote() << tr("The address %1 is not remembered: %2 cannot be written.")
                                        .arg(address, QLatin1String(TypedAddresses::FileName));
        emit pageWanted(Page::Set);
        emit selectionShown(found);
        choose(found);
    });
    return true;
}

// ---------------------------------------------------------------- the media player

MediaState BoxController::mediaState() const
{
    MediaState state;
    state.canControl = pagesLoaded();
    state.playing = m_playing != Playing::Nothing;
    state.volume = m_sentSystemVolume / 100.0;
    state.stations = int(m_stations.size());
    state.station = m_lastRadioIndex - 1;
    if (m_lastRadioIndex >= 1 && m_lastRadioIndex <= m_stations.size()) {
        state.title = m_stations.at(m_lastRadioIndex - 1).Description;
        state.url = m_stations.at(m_lastRadioIndex - 1).IP;
    }
    if (const auto box = shown())
        state.box = box->name;
    return state;
}

// A call of the media player is asked of the session as the click it stands
// for; one that waits is merged with a newer call of its kind, and when its
// turn comes it is dropped unless the same box is still the one loaded.
void BoxController::mediaAsk(const QString &merge, std::function<std::optional<Command>(CommandArgs &args)> settle)
{
    if (!pagesLoaded())
        return;
    const QString identity = m_shown;
    JobHandle *job = m_session.start(*shown(),
        DeviceSession::Prepare([this, identity, settle]() -> std::optional<DeviceSession::Work> {
            if (!pagesLoaded() || m_shown != identity)
                return std::nullopt;
            CommandArgs args;
            const std::optional<Command> command = settle(args);
            if (!command)
                return std::nullopt;
            return [this, command = *command, args](const JobContext &ctx) {
                commandSpec(command).send(ctx.channel(), ctx.box, args,
                    [this, &ctx](const CommandEvent &event) { ctx.post([this, event] { apply(event); }); });
            };
        }),
        merge);
    connect(job, &JobHandle::finished, this, [this](const JobResult &result) { afterFailure(result); });
}

void BoxController::mediaPlay()
{
    mediaAsk(QStringLiteral("media play"), [](CommandArgs &) { return Command::StartOrvex; });
}

// Stops what the program last started; the web radio when that is not known.
void BoxController::mediaStop()
{
    mediaAsk(QStringLiteral("media stop"),
        [this](CommandArgs &) { return m_playing == Playing::Dlna ? Command::StopDlna : Command::StopOrvex; });
}

// The next or previous station, chosen as in the list, from the station the
// box has when the call's turn comes.
void BoxController::mediaStep(int by)
{
    mediaAsk(by > 0 ? QStringLiteral("media next") : QStringLiteral("media previous"),
        [this, by](CommandArgs &args) -> std::optional<Command> {
            const int row = m_lastRadioIndex + by;
            if (row < 1 || row > m_stations.size())
                return std::nullopt;
            args.row = row;
            args.stream = m_stations.at(row - 1).IP;
            return Command::RadioStation;
        });
}

// As the slider's change: a newer one replaces one that waits.
void BoxController::mediaSetVolume(double volume)
{
    if (!std::isfinite(volume))
        return;
    const double value = std::round(std::clamp(volume, 0.0, 1.0) * 100);
    mediaAsk(commandSpec(Command::SystemVolume).merge, [value](CommandArgs &args) {
        args.volume = value;
        return Command::SystemVolume;
    });
}
