#pragma once

#include "base/box.h"
#include "control/device_commands.h"

#include <QString>

#include <functional>

// Every command a box takes from the program, written once: what it needs,
// what it sends (in order), and what it reports for the window to show. The
// window's buttons, the desktop's media controls and orvexctl all take their
// commands from here.
enum class Command {
    StartOrvex,
    StopOrvex,
    SystemVolume,
    RadioStation,
    StartDlna,
    StopDlna,
    DlnaStream,
    DlnaVolume,
    Restart,
    Shutdown,
};

// What a command is given besides its box.
struct CommandArgs
{
    double volume = 0; // a slider value, 0 to 100
    int row = 0; // a station box's row (k from 1 for the k-th station)
    QString stream; // the stream address of that row's station
};

// What a command reports as it goes; the window shows it.
struct CommandEvent
{
    enum class Kind {
        SystemVolumeSent, // `value`
        DlnaVolumeSent, // `value`
        RadioStationChosen, // `row`
        DlnaStreamChosen, // `row`
        OrvexStarted,
        OrvexStopped,
        DlnaStarted,
        DlnaStopped,
    };
    Kind kind;
    double value = 0;
    int row = 0;
};
using CommandEvents = std::function<void(const CommandEvent &event)>;

struct CommandSpec
{
    Command command;
    // The no-device guard's notice, in milliseconds.
    int guardMs;
    // It sends the renderer port (the DLNA commands, and "Start Orvex", which
    // stops the DLNA renderer first).
    bool needsPort;
    // It takes a station (`row` and `stream` of its arguments).
    bool needsStation;
    // A waiting command with the same key is replaced by a newer one; empty
    // for none.
    QString merge;
    // Sends the requests, in order; `events` may be empty.
    std::function<void(
        const CommandChannel &channel, const Box &box, const CommandArgs &args, const CommandEvents &events)>
        send;
};

const CommandSpec &commandSpec(Command command);
