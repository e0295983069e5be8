/*
 * Sends a box's commands and reads its files through a CommandTransport, with a CommandChannel
 * deciding each request's deadline and stop token. Each command function sends its endpoint
 * requests in a fixed order, and most show the reply's first line through the channel's notice.
 * readStationFiles, readInteger and readState GET the box's text files and turn them into a sorted
 * station list, volumes and chosen rows. Every call blocks until its request ends.
 */
#include "control/device_commands.h"
#include "base/failure.h"
#include "control/endpoints.h"
#include "control/reply_text.h"
#include "control/state_files.h"

CommandChannel::CommandChannel(CommandTransport &transport, Deadline deadline, std::stop_token stop, Notice notice)
    : m_transport(transport)
    , m_deadline(deadline)
    , m_stop(std::move(stop))
    , m_notice(std::move(notice))
{
}

// In this form, m_deadline is never reached and m_stop is default-constructed, so it has no stop
// state and never reports a stop. Only each request's own bound limits it.
CommandChannel::CommandChannel(CommandTransport &transport, milliseconds eachRequest, Notice notice)
    : m_transport(transport)
    , m_deadline(Deadline::max())
    , m_eachRequest(eachRequest)
    , m_notice(std::move(notice))
{
}

Deadline CommandChannel::requestDeadline() const
{
    // A per-request bound is measured from the moment each request starts. With 5000 ms, the two
    // requests of startOrvex may together take up to about 10 s. Without one, every request shares
    // the action's single deadline.
    return m_eachRequest ? deadlineIn(*m_eachRequest) : m_deadline;
}

QByteArray CommandChannel::command(const QString &address, const QString &target) const
{
    return m_transport.post(endpoints::url(address, target), requestDeadline(), m_stop);
}

QByteArray CommandChannel::file(const QString &address, const QString &target) const
{
    return m_transport.get(endpoints::url(address, target), requestDeadline(), m_stop);
}

void CommandChannel::commandWithNotice(const QString &address, const QString &target, int ms) const
{
    // Only the first line of the reply is shown. It is shown for ms milliseconds, whatever the
    // reply's length.
    m_notice(firstReplyLine(command(address, target)), ms);
}

namespace commands {

void startOrvex(const CommandChannel &channel, const Box &box)
{
    channel.commandWithNotice(box.address, endpoints::dlnaStop(box.address, box.port), 1000);
    channel.commandWithNotice(box.address, endpoints::startAir(), 2000);
}

void stopOrvex(const CommandChannel &channel, const Box &box, int noticeMs)
{
    channel.commandWithNotice(box.address, endpoints::stopAir(), noticeMs);
}

void setSystemVolume(const CommandChannel &channel, const Box &box, const QString &volume)
{
    channel.commandWithNotice(box.address, endpoints::systemVolume(volume), 2000);
}

void chooseRadioStation(const CommandChannel &channel, const Box &box, int row, const QString &streamAddress)
{
    channel.commandWithNotice(box.address, endpoints::webRadioAddress(streamAddress), 2000);
    // The row request goes through command, not commandWithNotice, so its reply is dropped and
    // only the stream address's reply is shown.
    channel.command(box.address, endpoints::orvexIndex(row));
}

void chooseDlnaStream(const CommandChannel &channel, const Box &box, int row, const QString &streamAddress)
{
    channel.commandWithNotice(box.address, endpoints::dlnaPlaylist(box.address, box.port, streamAddress), 2000);
    channel.command(box.address, endpoints::dlnaIndex(row));
}

void playDlna(const CommandChannel &channel, const Box &box)
{
    channel.commandWithNotice(box.address, endpoints::dlnaPlay(box.address, box.port), 2000);
}

void startDlna(const CommandChannel &channel, const Box &box, int row, const QString &streamAddress,
    const std::function<void()> &streamChosen)
{
    // The web radio is stopped first with a shorter 1000 ms notice, so its banner gives way to the
    // playlist's notice. The callback runs only after the row request has returned, and play goes
    // last.
    stopOrvex(channel, box, 1000);
    chooseDlnaStream(channel, box, row, streamAddress);
    if (streamChosen)
        streamChosen();
    playDlna(channel, box);
}

void stopDlna(const CommandChannel &channel, const Box &box)
{
    channel.commandWithNotice(box.address, endpoints::dlnaStop(box.address, box.port), 2000);
}

void setDlnaVolume(const CommandChannel &channel, const Box &box, const QString &volume)
{
    channel.commandWithNotice(box.address, endpoints::dlnaVolume(box.address, box.port, volume), 2000);
}

void restart(const CommandChannel &channel, const Box &box)
{
    channel.commandWithNotice(box.address, endpoints::reboot(), 2000);
}

void shutdown(const CommandChannel &channel, const Box &box)
{
    channel.commandWithNotice(box.address, endpoints::shutdown(), 2000);
}

StationFiles readStationFiles(const CommandChannel &channel, const QString &address)
{
    StationFiles files;
    // The limit asked for is one line above MaxStations, so the check below can see a list that
    // goes past it.
    files.descs = fileLines(channel.file(address, endpoints::stationDescs()), MaxStations + 1);
    if (files.descs.size() > MaxStations)
        throw Failure(Failure::tr("The device at %1 lists more than %2 stations").arg(address).arg(MaxStations));
    // Lines of "url.txt" past the number of descriptions are never used.
    files.urls = fileLines(channel.file(address, endpoints::stationUrls()), files.descs.size());
    return files;
}

StationList sortedStations(const StationFiles &files)
{
    StationList stations = StationList::fromLines(files.descs, files.urls);
    stations.sortByLocale();
    return stations;
}

int readInteger(const CommandChannel &channel, const QString &address, const QString &target)
{
    return oneInteger(channel.file(address, target));
}

BoxState readState(const CommandChannel &channel, const QString &address, const StateSteps &steps)
{
    BoxState state;
    state.stations = sortedStations(readStationFiles(channel, address));
    // Each callback runs before the next file is read, so the window can fill its station boxes,
    // then send each volume back, while the refresh is still going on.
    if (steps.stationsRead)
        steps.stationsRead(state.stations);
    state.dlnaVolume = readInteger(channel, address, endpoints::dlnaVolumeFile());
    if (steps.dlnaVolumeRead)
        steps.dlnaVolumeRead(state.dlnaVolume);
    state.systemVolume = readInteger(channel, address, endpoints::systemVolumeFile());
    if (steps.systemVolumeRead)
        steps.systemVolumeRead(state.systemVolume);
    state.orvexRow = readInteger(channel, address, endpoints::orvexIndexFile());
    state.dlnaRow = readInteger(channel, address, endpoints::dlnaIndexFile());
    return state;
}

} // namespace commands
