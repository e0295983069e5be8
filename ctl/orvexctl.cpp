// orvexctl: drives the Orvex boxes from a terminal, scripts, cron and home
// automation. It uses the window's search, command channel, deadlines and
// limits, and sends exactly the requests the window sends for each action.
// Exit status: 0 done, 1 the box failed or answered with an error, 2 a usage
// error, 3 no box matches.

#include "base/deadline.h"
#include "base/failure.h"
#include "base/text_rules.h"
#include "base/translations.h"
#include "control/command_table.h"
#include "control/device_commands.h"
#include "control/endpoints.h"
#include "control/http_transport.h"
#include "control/volume.h"
#include "ctl/box_choice.h"
#include "discovery/device_search.h"
#include "net/ssdp_endpoint.h"
#include "platform/terminal_text.h"
#include "session/failure_advice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <boost/asio/post.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

namespace {

enum Exit { Done = 0, BoxFailed = 1, UsageError = 2, NoBoxMatches = 3 };

// Ends the run with a one-line message on standard error.
struct Stop
{
    Exit status;
    QString message;
};

[[noreturn]] void usage(const QString &message)
{
    throw Stop { UsageError, message };
}

// Text from a box as the terminal shows it: control characters (escape
// sequences among them) and invisible format characters (bidirectional
// overrides, zero-width characters, line and paragraph separators) become
// U+FFFD, so a box can neither steer the terminal, nor break a line into
// more lines or fields, nor make text read other than it is.
QString field(QString text)
{
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if (isAsciiControl(u) || (u >= 0x80 && u < 0xA0) || c.category() == QChar::Other_Format || u == 0x2028
            || u == 0x2029)
            c = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

// JSON for scripts: every character beyond ASCII as \uXXXX, so the output is
// plain ASCII whatever a box sent.
QString asciiJson(const QJsonDocument &document)
{
    const QString text = QString::fromUtf8(document.toJson(QJsonDocument::Compact));
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 0x7F)
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out;
}

// One line in the terminal's character set: a box's text reaches an 8-bit
// terminal as characters it can show, never as its control bytes.
void writeLine(std::FILE *stream, const QString &text)
{
    const std::string bytes = platform::terminalText(text.toStdU16String());
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fputc('\n', stream);
}

void print(const QString &text)
{
    writeLine(stdout, text);
}

// A message on standard error, on one line.
void complain(const QString &message)
{
    writeLine(stderr, QStringLiteral("orvexctl: ") + message);
}

class OrvexCtl
{
    Q_DECLARE_TR_FUNCTIONS(OrvexCtl)

public:
    OrvexCtl(const QStringList &arguments, bool json, bool yes, bool dlna, milliseconds bound)
        : m_arguments(arguments)
        , m_json(json)
        , m_yes(yes)
        , m_dlna(dlna)
        , m_bound(bound)
    {
    }

    void run()
    {
        static const std::map<QString, void (OrvexCtl::*)()> commands {
            { QStringLiteral("list"), &OrvexCtl::list },
            { QStringLiteral("status"), &OrvexCtl::status },
            { QStringLiteral("volume"), &OrvexCtl::volume },
            { QStringLiteral("dlna-volume"), &OrvexCtl::dlnaVolume },
            { QStringLiteral("start"), &OrvexCtl::start },
            { QStringLiteral("stop"), &OrvexCtl::stop },
            { QStringLiteral("station"), &OrvexCtl::station },
            { QStringLiteral("stations"), &OrvexCtl::stations },
            { QStringLiteral("restart"), &OrvexCtl::restart },
            { QStringLiteral("shutdown"), &OrvexCtl::shutdown },
        };
        if (m_arguments.isEmpty())
            usage(tr("no command given (try --help)"));
        const auto command = commands.find(m_arguments.takeFirst());
        if (command == commands.end())
            usage(tr("unknown command (try --help)"));
        (this->*command->second)();
    }

private:
    // ------------------------------------------------------------ boxes

    // The window's search, on a context of this run's own, within the run's
    // bound. Without a window to list late answers it reads all that come
    // within the time the request gives the boxes, unless the box it wants
    // (by its whole name) answers first. The responders it skipped are said
    // on standard error.
    QList<Box> search(const QString &wanted = QString())
    {
        boost::asio::io_context io;
        SsdpEndpoint endpoint(io);
        QList<Box> rows;
        std::shared_ptr<DeviceSearch> running;
        DeviceSearch::Request request;
        request.end = DeviceSearch::End::AfterLateWindow;
        request.deadline = deadlineIn(m_bound);
        DeviceSearch::Handlers handlers;
        handlers.found = [&](const Box &box, DeviceSearch::Phase) {
            if (std::none_of(
                    rows.cbegin(), rows.cend(), [&box](const Box &row) { return row.identity == box.identity; }))
                rows.append(box);
            if (!wanted.isEmpty() && box.name.compare(wanted, Qt::CaseInsensitive) == 0)
                boost::asio::post(io, [&running] { running->finish(); });
        };
        std::exception_ptr failure;
        handlers.ended = [&](const SearchReport &report, std::exception_ptr failed) {
            m_search = report;
            failure = failed;
        };
        handlers.over = [&io](bool) { io.stop(); };
        running = DeviceSearch::start(io, endpointTransport(io, endpoint), request, handlers);
        io.run();
        running.reset();
        if (failure)
            std::rethrow_exception(failure);
        for (const Skip &skip : std::as_const(m_search.skips))
            complain(field(tr("skipped %1").arg(skip.message.simplified())));
        if (m_search.skipped > m_search.skips.size())
            complain(tr("skipped %1 more").arg(m_search.skipped - m_search.skips.size()));
        return rows;
    }

    QString nothingAnswered() const
    {
        return tr("no box answered the search (the network may drop multicast: give the box's address instead)");
    }

    // The box a BOX argument names; an address skips the search.
    Box box(const QString &argument, bool needsPort)
    {
        if (const auto byAddress = boxFromAddress(argument)) {
            if (needsPort && byAddress->port.isEmpty())
                usage(tr("this command needs the box's renderer port: give it as %1:PORT, or by name").arg(argument));
            return *byAddress;
        }
        const QList<Box> rows = search(argument);
        const BoxChoice choice = chooseBox(rows, argument);
        if (choice.box)
            return *choice.box;
        QStringList candidates;
        for (const Box &row : choice.candidates)
            candidates << QStringLiteral("%1 (%2)").arg(row.name, row.address);
        const QString list = candidates.join(QStringLiteral(", "));
        const QString seconds = QString::number(m_bound.count() / 1000.0);
        if (candidates.isEmpty() && m_search.answered.isEmpty() && m_search.skipped == 0)
            throw Stop { NoBoxMatches,
                m_search.cut ? tr("no box answered within %1 s").arg(seconds) : nothingAnswered() };
        if (candidates.isEmpty())
            throw Stop { NoBoxMatches, tr("no box answered the search; only other responders did") };
        if (argument.isEmpty())
            throw Stop { NoBoxMatches, tr("several boxes answered; name one: %1").arg(list) };
        if (choice.several)
            throw Stop { NoBoxMatches, tr("'%1' matches several boxes: %2").arg(argument, list) };
        if (m_search.cut)
            throw Stop { NoBoxMatches,
                tr("no box named '%1' answered within %2 s; boxes that did: %3").arg(argument, seconds, list) };
        throw Stop { NoBoxMatches, tr("'%1' matches no box; boxes: %2").arg(argument, list) };
    }

    // The positional arguments of a command: BOX first when there is one more
    // than the command needs.
    QString takeBox(int needed)
    {
        if (m_arguments.size() > needed + 1)
            usage(tr("too many arguments"));
        if (m_arguments.size() < needed)
            usage(tr("missing argument"));
        return m_arguments.size() == needed + 1 ? m_arguments.takeFirst() : QString();
    }

    // Each request within the run's bound of its own. The first line of each
    // reply is printed, or kept for the JSON.
    CommandChannel channel()
    {
        return CommandChannel(m_transport, m_bound, [this](const QString &line, int) {
            if (m_json)
                m_replies << line;
            else
                print(field(line));
        });
    }

    // What a command that sends something printed, as JSON.
    void printReplies(const Box &box)
    {
        if (!m_json)
            return;
        print(asciiJson(QJsonDocument(
            QJsonObject { { QStringLiteral("name"), box.name.isEmpty() ? QJsonValue() : QJsonValue(box.name) },
                { QStringLiteral("address"), box.address },
                { QStringLiteral("replies"), QJsonArray::fromStringList(m_replies) } })));
    }

    void send(Command command, const Box &box, const CommandArgs &args = {})
    {
        commandSpec(command).send(channel(), box, args, {});
        printReplies(box);
    }

    // The box's stations as the window lists them.
    StationList stationsOf(const Box &box)
    {
        return commands::sortedStations(commands::readStationFiles(channel(), box.address));
    }

    // ------------------------------------------------------------ commands

    void list()
    {
        if (!m_arguments.isEmpty())
            usage(tr("list takes no box"));
        const QList<Box> rows = search();
        if (rows.isEmpty() && m_search.answered.isEmpty() && m_search.skipped == 0)
            complain(
                m_search.cut ? tr("no box answered within %1 s").arg(m_bound.count() / 1000.0) : nothingAnswered());
        if (m_json) {
            QJsonArray boxes;
            for (const Box &row : rows)
                boxes.append(QJsonObject { { QStringLiteral("name"), row.name },
                    { QStringLiteral("address"), row.address }, { QStringLiteral("port"), row.port } });
            print(asciiJson(QJsonDocument(QJsonObject { { QStringLiteral("boxes"), boxes } })));
            return;
        }
        for (const Box &row : rows)
            print(field(row.name) + u'\t' + row.address + u'\t' + field(row.port));
    }

    // What the refresh reads, without sending anything back.
    void status()
    {
        const Box row = box(takeBox(0), false);
        const BoxState state = commands::readState(channel(), row.address);
        const StationList &stations = state.stations;
        const auto name = [&stations](int index) {
            return index >= 1 && index <= stations.size() ? stations.at(index - 1).Description : QString();
        };
        if (m_json) {
            const auto station = [&](int index) {
                return QJsonObject { { QStringLiteral("index"), index },
                    { QStringLiteral("name"),
                        index >= 1 && index <= stations.size() ? QJsonValue(name(index)) : QJsonValue() } };
            };
            const QJsonObject status { { QStringLiteral("name"),
                                           row.name.isEmpty() ? QJsonValue() : QJsonValue(row.name) },
                { QStringLiteral("address"), row.address }, { QStringLiteral("port"), row.port },
                { QStringLiteral("volume"), state.systemVolume }, { QStringLiteral("dlnaVolume"), state.dlnaVolume },
                { QStringLiteral("orvexStation"), station(state.orvexRow) },
                { QStringLiteral("dlnaStation"), station(state.dlnaRow) },
                { QStringLiteral("stations"), stations.size() } };
            print(asciiJson(QJsonDocument(status)));
            return;
        }
        print((row.name.isEmpty() ? QString() : field(row.name) + u' ') + row.address);
        print(tr("system volume: %1").arg(state.systemVolume));
        print(tr("DLNA volume: %1").arg(state.dlnaVolume));
        print(tr("Orvex station: %1 %2").arg(state.orvexRow).arg(field(name(state.orvexRow))).trimmed());
        print(tr("DLNA station: %1 %2").arg(state.dlnaRow).arg(field(name(state.dlnaRow))).trimmed());
        print(tr("stations: %1").arg(stations.size()));
    }

    // A number from 0 to 100, a decimal one too (what a home-automation
    // template gives); it goes out rounded as the sliders' values do, halves
    // to the even neighbour.
    static double volumeArgument(const QString &text)
    {
        bool number = false;
        const double value = text.toDouble(&number);
        if (!number || !std::isfinite(value) || value < 0 || value > 100)
            usage(tr("the volume is a number from 0 to 100, not '%1'").arg(text));
        return value;
    }

    void volume()
    {
        const QString name = takeBox(1);
        CommandArgs args;
        args.volume = volumeArgument(m_arguments.takeFirst());
        send(Command::SystemVolume, box(name, false), args);
    }

    void dlnaVolume()
    {
        const QString name = takeBox(1);
        CommandArgs args;
        args.volume = volumeArgument(m_arguments.takeFirst());
        send(Command::DlnaVolume, box(name, true), args);
    }

    QString player()
    {
        if (m_arguments.isEmpty())
            usage(tr("say which player: orvex or dlna"));
        const QString which = m_arguments.takeFirst();
        if (which != QLatin1String("orvex") && which != QLatin1String("dlna"))
            usage(tr("the player is orvex or dlna, not '%1'").arg(which));
        return which;
    }

    // "Start Orvex" stops the DLNA renderer first; "Start DLNA" stops the Orvex
    // service, sends the stream of the row the box has chosen, then plays: the
    // window's requests, after the reads that its refresh made before.
    void start()
    {
        const QString which = player();
        const Box row = box(takeBox(0), true);
        if (which == QLatin1String("orvex")) {
            send(Command::StartOrvex, row);
            return;
        }
        const StationList stations = stationsOf(row);
        const int dlnaRow = commands::readInteger(channel(), row.address, endpoints::dlnaIndexFile());
        // The stored row must name a station before anything is sent.
        if (dlnaRow < 1 || dlnaRow > stations.size()) {
            // The name as the shell takes it, ready to be copied.
            const QString named = row.name.isEmpty()
                ? row.address
                : u'\'' + QString(row.name).replace(u'\'', QLatin1String("'\\''")) + u'\'';
            throw Stop { BoxFailed,
                dlnaRow == 0 ? tr("the box has no DLNA station chosen: choose one first with: "
                                  "orvexctl station %1 N --dlna")
                                   .arg(named)
                             : tr("the box's DLNA row %1 names no station: choose one first with: "
                                  "orvexctl station %2 N --dlna")
                                   .arg(dlnaRow)
                                   .arg(named) };
        }
        CommandArgs args;
        args.row = dlnaRow;
        args.stream = stations.at(dlnaRow - 1).IP;
        send(Command::StartDlna, row, args);
    }

    void stop()
    {
        const QString which = player();
        const bool dlna = which == QLatin1String("dlna");
        send(dlna ? Command::StopDlna : Command::StopOrvex, box(takeBox(0), dlna));
    }

    // A station by its row (as `stations` lists them) or by its name: a whole
    // name, or a unique prefix, letter case ignored.
    static int stationRow(const StationList &stations, const QString &wanted)
    {
        bool number = false;
        const int row = wanted.toInt(&number);
        if (number) {
            if (row < 1 || row > stations.size())
                usage(tr("the box has no station %1").arg(row));
            return row;
        }
        const QStringList names = stations.texts();
        const QList<qsizetype> found = namedBy(names, wanted);
        if (found.size() != 1) {
            QStringList named;
            for (const qsizetype i : found)
                named << names.at(i);
            usage(found.isEmpty()
                    ? tr("no station is named '%1'").arg(wanted)
                    : tr("'%1' names several stations: %2").arg(wanted, named.join(QStringLiteral(", "))));
        }
        return int(found.first()) + 1;
    }

    void station()
    {
        const QString name = takeBox(1);
        const QString wanted = m_arguments.takeFirst();
        const Box row = box(name, m_dlna);
        const StationList stations = stationsOf(row);
        CommandArgs args;
        args.row = stationRow(stations, wanted);
        args.stream = stations.at(args.row - 1).IP;
        send(m_dlna ? Command::DlnaStream : Command::RadioStation, row, args);
    }

    void stations()
    {
        const Box row = box(takeBox(0), false);
        const StationList stations = stationsOf(row);
        if (m_json) {
            QJsonArray list;
            for (int i = 0; i < stations.size(); ++i)
                list.append(QJsonObject { { QStringLiteral("index"), i + 1 },
                    { QStringLiteral("name"), stations.at(i).Description },
                    { QStringLiteral("url"), stations.at(i).IP } });
            print(asciiJson(QJsonDocument(QJsonObject { { QStringLiteral("stations"), list } })));
            return;
        }
        for (int i = 0; i < stations.size(); ++i)
            print(QStringLiteral("%1\t%2\t%3")
                      .arg(i + 1)
                      .arg(field(stations.at(i).Description), field(stations.at(i).IP)));
    }

    void confirmed(const char *what)
    {
        if (!m_yes)
            usage(tr("%1 needs --yes").arg(QLatin1String(what)));
    }

    void restart()
    {
        confirmed("restart");
        send(Command::Restart, box(takeBox(0), false));
    }

    void shutdown()
    {
        confirmed("shutdown");
        send(Command::Shutdown, box(takeBox(0), false));
    }

    QStringList m_arguments;
    bool m_json;
    bool m_yes;
    bool m_dlna;
    milliseconds m_bound; // of each request, and of the search
    SearchReport m_search;
    QStringList m_replies; // for --json
    // A run starts with empty cookie stores, as the window does; it never
    // touches the window's browser cookies.
    HttpTransport m_transport;
};

// A negative number is a value, not an option ("volume kitchen -5" is
// refused with the range message): the arguments go to the parser as its
// options, then "--", then the rest in their order.
QStringList withValuesLast(const QStringList &arguments)
{
    static const QRegularExpression negative(QStringLiteral("^-[0-9][0-9.]*$"));
    QStringList options { arguments.value(0) };
    QStringList values;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == QLatin1String("--")) {
            values += arguments.mid(i + 1);
            break;
        }
        if (a.startsWith(u'-') && !negative.match(a).hasMatch()) {
            options << a;
            if (a == QLatin1String("--timeout") && i + 1 < arguments.size())
                options << arguments.at(++i);
        } else {
            values << a;
        }
    }
    return options + QStringList { QStringLiteral("--") } + values;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvexctl"));
    // Messages and help in the user's language; the JSON and the list lines stay as they are.
    installTranslations({ QStringLiteral("orvexctl"), QStringLiteral("orvex_core") });
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVEX_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        OrvexCtl::tr("Drives Orvex boxes on the local network.\n\n"
                     "Commands:\n"
                     "  list                                the boxes that answer the search\n"
                     "  status [BOX]                        volumes, stations and their number\n"
                     "  volume [BOX] N                      the system volume, 0 to 100 (30.0 and 42.5 too)\n"
                     "  dlna-volume [BOX] N                 the DLNA volume, 0 to 100\n"
                     "  start orvex|dlna [BOX]              start the web radio or the DLNA renderer\n"
                     "  stop orvex|dlna [BOX]               stop it\n"
                     "  station [BOX] NAME-OR-INDEX [--dlna]  choose a station\n"
                     "  stations [BOX]                      the box's stations, as the window sorts them\n"
                     "  restart [BOX] --yes                 restart the box\n"
                     "  shutdown [BOX] --yes                shut the box down\n\n"
                     "BOX is a friendly name (a unique prefix is enough, letter case ignored) or an\n"
                     "address (ADDRESS:PORT for the commands that need the renderer port); with one box\n"
                     "on the network it may be left out.\n"
                     "Exit status: 0 done, 1 the box failed, 2 usage error, 3 no box matches."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption json(QStringLiteral("json"), OrvexCtl::tr("Print what the command prints as JSON."));
    const QCommandLineOption yes(QStringLiteral("yes"), OrvexCtl::tr("Confirm restart and shutdown."));
    const QCommandLineOption dlna(QStringLiteral("dlna"), OrvexCtl::tr("The DLNA player's station."));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
        OrvexCtl::tr("Give each request, and the search, at most this long (at most 15 s)."),
        QStringLiteral("seconds"));
    parser.addOptions({ json, yes, dlna, timeout });
    parser.addPositionalArgument(QStringLiteral("command"), OrvexCtl::tr("What to do; see above."));
    if (!parser.parse(withValuesLast(app.arguments()))) {
        complain(parser.errorText());
        return UsageError;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(platform::terminalText(parser.helpText().toStdU16String()).c_str(), stdout);
        return Done;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        print(QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion());
        return Done;
    }

    milliseconds budget = ActionBudget;
    if (parser.isSet(timeout)) {
        bool number = false;
        const double seconds = parser.value(timeout).toDouble(&number);
        if (!number || !std::isfinite(seconds) || seconds <= 0) {
            complain(OrvexCtl::tr("--timeout takes a number of seconds above 0"));
            return UsageError;
        }
        // Clamped while still a double: a huge value never reaches the conversion.
        const double ms = std::min(seconds * 1000, double(ActionBudget.count()));
        budget = milliseconds(std::max<qint64>(1, qint64(ms)));
    }
    try {
        OrvexCtl(parser.positionalArguments(), parser.isSet(json), parser.isSet(yes), parser.isSet(dlna), budget).run();
        // What was printed must have reached its reader: a full disk or a
        // closed pipe is a failure, not success.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            complain(OrvexCtl::tr("cannot write the output: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
            return BoxFailed;
        }
        return Done;
    } catch (const Stop &stop) {
        complain(field(stop.message));
        return stop.status;
    } catch (...) {
        // The failing layer's words, on one line: "Socket Error # 111: Connection refused",
        // and what to do about it on a second one.
        const QString failure = failureMessage(std::current_exception());
        QString message = failure;
        message.replace(QStringLiteral("\r\n"), QStringLiteral(": "));
        complain(field(message.simplified()));
        // status and stations read the box as the window's refresh does: a
        // refusal there means that it has no Orvex web application at all.
        const QString verb = parser.positionalArguments().value(0);
        const bool reads = verb == QLatin1String("status") || verb == QLatin1String("stations");
        if (const QString advice = adviceFor(failure, reads); !advice.isEmpty())
            complain(advice);
        return BoxFailed;
    }
}
