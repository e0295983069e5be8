/*
 * Holds one CommandSpec per Command, each with its no-device guard time, whether it needs the
 * renderer port or a station, its merge key and a send function. commandSpec looks an entry up by
 * the enum's numeric value, so the table's order must match the enum's order. Each send function
 * runs the matching commands:: sequence on a channel, then reports through the caller's events
 * what the window should show. Restart and Shutdown report nothing.
 */
#include "control/command_table.h"
#include "control/volume.h"

#include <array>

namespace {

// The events callback may be empty, so the check skips reporting rather than calling an empty
// std::function.
void report(const CommandEvents &events, CommandEvent::Kind kind, double value = 0, int row = 0)
{
    if (events)
        events({ kind, value, row });
}

using K = CommandEvent::Kind;

// clang-format off
const std::array<CommandSpec, 10> Table { {
    { Command::StartOrvex, 2000, true, false, {},
      [](const CommandChannel &c, const Box &box, const CommandArgs &, const CommandEvents &events) {
          commands::startOrvex(c, box);
          report(events, K::OrvexStarted);
      } },
    { Command::StopOrvex, 3000, false, false, {},
      [](const CommandChannel &c, const Box &box, const CommandArgs &, const CommandEvents &events) {
          commands::stopOrvex(c, box);
          report(events, K::OrvexStopped);
      } },
    { Command::SystemVolume, 2000, false, false, QStringLiteral("system volume"),
      [](const CommandChannel &c, const Box &box, const CommandArgs &args, const CommandEvents &events) {
          commands::setSystemVolume(c, box, volumeText(args.volume));
          report(events, K::SystemVolumeSent, args.volume);
      } },
    { Command::RadioStation, 3000, false, true, {},
      [](const CommandChannel &c, const Box &box, const CommandArgs &args, const CommandEvents &events) {
          commands::chooseRadioStation(c, box, args.row, args.stream);
          report(events, K::RadioStationChosen, 0, args.row);
      } },
    { Command::StartDlna, 3000, true, true, {},
      [](const CommandChannel &c, const Box &box, const CommandArgs &args, const CommandEvents &events) {
          // The stream-chosen report runs from inside startDlna, after the box has taken the row
          // and before the renderer is told to play, so DlnaStreamChosen always comes before
          // DlnaStarted.
          commands::startDlna(c, box, args.row, args.stream,
              [&events, &args] { report(events, K::DlnaStreamChosen, 0, args.row); });
          report(events, K::DlnaStarted);
      } },
    { Command::StopDlna, 3000, true, false, {},
      [](const CommandChannel &c, const Box &box, const CommandArgs &, const CommandEvents &events) {
          commands::stopDlna(c, box);
          report(events, K::DlnaStopped);
      } },
    { Command::DlnaStream, 3000, true, true, {},
      [](const CommandChannel &c, const Box &box, const CommandArgs &args, const CommandEvents &events) {
          commands::chooseDlnaStream(c, box, args.row, args.stream);
          report(events, K::DlnaStreamChosen, 0, args.row);
      } },
    { Command::DlnaVolume, 3000, true, false, QStringLiteral("DLNA volume"),
      [](const CommandChannel &c, const Box &box, const CommandArgs &args, const CommandEvents &events) {
          commands::setDlnaVolume(c, box, volumeText(args.volume));
          report(events, K::DlnaVolumeSent, args.volume);
      } },
    { Command::Restart, 3000, false, false, {},
      [](const CommandChannel &c, const Box &box, const CommandArgs &, const CommandEvents &) {
          // No event follows a restart or shutdown; the window gets only the reply's notice.
          commands::restart(c, box);
      } },
    { Command::Shutdown, 3000, false, false, {},
      [](const CommandChannel &c, const Box &box, const CommandArgs &, const CommandEvents &) {
          commands::shutdown(c, box);
      } },
} };
// clang-format on

} // namespace

const CommandSpec &commandSpec(Command command)
{
    // The position is the enum's value: Command::SystemVolume is 2, giving the third entry, with a
    // 2000 ms guard and the "system volume" merge key. at() throws std::out_of_range for a value
    // past the ten entries.
    return Table.at(std::size_t(command));
}
