/*
 * Reads an HTTP reply piece by piece as a connection delivers it, under limits on head, body,
 * chunk lines, trailer and interim replies. feed() passes each piece through State::step, a state
 * machine that gathers the head and then reads a Content-Length body, a chunked body with its
 * chunk lines and trailer, or a body ended by the close. closed() decides what a close means in
 * each phase. The head is rewritten into strict CR LF form and handed to Beast's response parser,
 * which validates it and supplies the chunked flag, Content-Length, Connection and Set-Cookie
 * fields. take() moves the finished HttpReply out, and parse() runs the whole process on bytes
 * already in memory.
 */
#include "net/reply_reader.h"
#include "base/failure.h"
#include "base/text_rules.h"

#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace http = boost::beast::http;

namespace {

Failure closedGracefully()
{
    return Failure(Failure::tr("Connection Closed Gracefully."));
}

Failure invalidReply(const QString &what)
{
    return Failure(Failure::tr("Invalid HTTP reply: %1").arg(what));
}

// Clamps at SIZE_MAX instead of wrapping, so limit sums stay meaningful for huge limits; for
// example saturatingAdd(SIZE_MAX, 2) is SIZE_MAX.
std::size_t saturatingAdd(std::size_t a, std::size_t b)
{
    return a > SIZE_MAX - b ? SIZE_MAX : a + b;
}

// The b != 0 test keeps the division from being by zero; a product of zero and anything is zero.
std::size_t saturatingMul(std::size_t a, std::size_t b)
{
    return b != 0 && a > SIZE_MAX / b ? SIZE_MAX : a * b;
}

// Picks the largest unit that divides exactly: 2097152 gives 2 MiB, 3072 gives 3 KiB and 1500
// gives 1500 bytes.
QString sizeText(std::size_t bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KiB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

// Lets LF and CR LF line ends be read alike.
std::string_view withoutCarriageReturn(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// Only these characters may form a field name; a line whose name holds anything else, a space for
// instance, is dropped from the head.
bool isTokenChar(char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Tab is allowed explicitly; other control characters are refused as isAsciiControl decides.
bool isValueChar(char c)
{
    return c == '\t' || !isAsciiControl(static_cast<unsigned char>(c));
}

std::string_view trimBlanks(std::string_view s)
{
    return trimmedOf(s, std::string_view(" \t"));
}

// ASCII case-insensitive comparison; strings of different lengths are never equal.
bool iequals(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// -1 marks a character that is not hex, which ends the digits of a chunk size.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct StatusLine
{
    unsigned status = 0;
    // The status line rebuilt with single blanks, which is the form Beast's parser accepts.
    std::string strict; // "HTTP/x.y NNN reason" for the parser
};

// "HTTP/" digit "." digit, blanks, three digits, then an optional reason phrase.
std::optional<StatusLine> readStatusLine(std::string_view line)
{
    // "HTTP/1.1 200" is exactly 12 bytes, so a line with no reason phrase passes. The blank after
    // the version may be a space or a tab.
    if (line.size() < 12 || line.substr(0, 5) != "HTTP/" || !std::isdigit(uchar(line[5])) || line[6] != '.'
        || !std::isdigit(uchar(line[7])) || (line[8] != ' ' && line[8] != '\t'))
        return std::nullopt;
    // Extra blanks before the code are trimmed, so "HTTP/1.1   200 OK" is read.
    std::string_view rest = trimBlanks(line.substr(9));
    if (rest.size() < 3 || !std::isdigit(uchar(rest[0])) || !std::isdigit(uchar(rest[1]))
        || !std::isdigit(uchar(rest[2])) || (rest.size() > 3 && rest[3] != ' ' && rest[3] != '\t'))
        return std::nullopt;
    // The reason phrase may be empty.
    const std::string_view reason = trimBlanks(rest.substr(3));
    if (!std::all_of(reason.begin(), reason.end(), isValueChar))
        return std::nullopt;
    StatusLine result;
    // For example "404" gives 4*100 + 0*10 + 4 = 404.
    result.status = unsigned((rest[0] - '0') * 100 + (rest[1] - '0') * 10 + (rest[2] - '0'));
    // "HTTP/1.0\t204" becomes "HTTP/1.0 204 " with an empty reason after the last space.
    result.strict = std::string(line.substr(0, 8)) + ' ' + std::string(rest.substr(0, 3)) + ' ' + std::string(reason);
    return result;
}

// Where a head ends: after the first empty line, whatever the line ends are.
// Returns the length of the head with its empty line, or npos.
std::size_t headEnd(std::string_view bytes, std::size_t from)
{
    // Each LF may be followed by an optional CR and then a second LF. For "HTTP/1.1 200
    // OK\r\n\r\n", the LF at index 16 is followed by CR at 17 and LF at 18, so 19 is returned.
    for (std::size_t i = bytes.find('\n', from); i != std::string_view::npos; i = bytes.find('\n', i + 1)) {
        std::size_t next = i + 1;
        if (next < bytes.size() && bytes[next] == '\r')
            ++next;
        if (next < bytes.size() && bytes[next] == '\n')
            return next + 1;
    }
    return std::string_view::npos;
}

} // namespace

// Everything the reader keeps between feeds. phase chooses what step() does with the next bytes.
struct ReplyReader::State
{
    enum class Phase { Head, Body, ChunkLine, ChunkData, ChunkDataEnd, Trailer, Done };

    bool http10;
    ReplyLimits limits;
    Phase phase = Phase::Head;
    std::string pending; // a head, chunk line or trailer line not complete yet
    // Every byte fed over all calls, framing included, checked against maxTotal.
    std::size_t total = 0;
    // The number of 100 replies seen so far.
    int interim = 0;
    HttpReply reply;
    // The body has neither a length nor chunks, so only the close ends it.
    bool untilClose = false;
    std::uint64_t left = 0; // body or chunk bytes still to come
    // Trailer bytes read so far, which shrink the budget for the next trailer line.
    std::size_t trailer = 0;
    bool keepAliveAsked = false;
    bool closeAsked = false;
    // Set when bytes arrive after the reply is complete.
    bool extraBytes = false;

    // Carries the TooLarge kind so callers can tell this failure from other invalid replies.
    Failure tooLarge() const
    {
        return Failure(
            Failure::tr("The reply is larger than %1.").arg(sizeText(limits.maxBody)), Failure::Kind::TooLarge);
    }

    void readHead(std::string_view head);
    void startBody(const http::response_parser<http::empty_body> &parser);
    void appendBody(std::string_view bytes);
    bool lineInto(std::string_view &bytes, std::size_t limit, const QString &tooLong);
    void step(std::string_view &bytes);
    void finish();
};

// Puts the head into strict form (CR LF line ends, a reason phrase, only
// well-formed header lines, no Content-Length beside chunked) and lets Beast
// read it.
void ReplyReader::State::readHead(std::string_view head)
{
    // Splits on LF and strips each CR. The head's closing empty line has no colon, so the field
    // loop below drops it.
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < head.size();) {
        const std::size_t end = head.find('\n', start);
        lines.push_back(withoutCarriageReturn(head.substr(start, end - start)));
        start = end == std::string_view::npos ? head.size() : end + 1;
    }
    const auto status = readStatusLine(lines.empty() ? std::string_view() : lines.front());
    if (!status)
        throw invalidReply(Failure::tr("bad status line"));

    std::string strict = status->strict + "\r\n";
    bool chunked = false;
    std::vector<std::string_view> fields;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::size_t colon = line.find(':');
        // Lines without a colon or with an empty name are dropped instead of failing the reply, as
        // are names or values with bad characters.
        if (colon == 0 || colon == std::string_view::npos)
            continue;
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trimBlanks(line.substr(colon + 1));
        if (!std::all_of(name.begin(), name.end(), isTokenChar)
            || !std::all_of(value.begin(), value.end(), isValueChar))
            continue;
        // Chunked is detected by the substring "chunked" anywhere in a Transfer-Encoding value,
        // compared case-sensitively.
        if (iequals(name, "Transfer-Encoding") && value.find("chunked") != std::string_view::npos)
            chunked = true;
        fields.push_back(line);
    }
    // A second pass because the chunked flag must be known before any Content-Length line is left
    // out.
    for (const std::string_view line : fields) {
        const std::string_view name = line.substr(0, line.find(':'));
        if (chunked && iequals(name, "Content-Length"))
            continue;
        // The value is trimmed again and written as name, colon, one space and value, ended by CR
        // LF.
        strict.append(name).append(": ").append(trimBlanks(line.substr(name.size() + 1))).append("\r\n");
    }
    strict += "\r\n";

    http::response_parser<http::empty_body> parser;
    // Adding CR bytes and a space per field can make the strict head longer than the original, so
    // the parser gets twice maxHead, clamped to the 32-bit range it takes.
    parser.header_limit(std::uint32_t(std::min<std::size_t>(saturatingMul(limits.maxHead, 2), UINT32_MAX)));
    parser.body_limit(boost::none); // the body is read and bounded here
    boost::system::error_code ec;
    try {
        // Beast may either throw or set ec; both become invalidReply. need_more is tolerated
        // because the head can be complete while the parser still waits; is_header_done then
        // decides.
        parser.put(boost::asio::buffer(strict), ec);
    } catch (const std::exception &e) {
        throw invalidReply(QString::fromLocal8Bit(e.what()));
    }
    if (ec && ec != http::error::need_more)
        throw invalidReply(QString::fromStdString(ec.message()));
    if (!parser.is_header_done())
        throw invalidReply(Failure::tr("incomplete head"));

    // Reset so that nothing from an earlier 100 reply carries over.
    reply = HttpReply();
    reply.status = status->status;
    reply.statusLine = QByteArray(lines.front().data(), qsizetype(lines.front().size()));
    // A 100 reply leaves the phase at Head, so the next head is read as the real reply; other 1xx
    // statuses go on to startBody and end with no body.
    if (reply.status == 100) {
        if (++interim > limits.maxInterim)
            throw invalidReply(Failure::tr("more than %1 interim replies").arg(limits.maxInterim));
        return; // the real reply follows
    }
    // Each Set-Cookie field is kept separately, in the order received.
    for (const auto &field : parser.get()) {
        if (iequals(field.name_string(), "Set-Cookie"))
            reply.setCookies.append(QByteArray(field.value().data(), qsizetype(field.value().size())));
    }
    // The Connection value is compared as a whole, so a list such as "keep-alive, x" sets neither
    // flag.
    const auto connection = parser.get()[http::field::connection];
    keepAliveAsked = iequals(connection, "keep-alive");
    closeAsked = iequals(connection, "close");
    startBody(parser);
}

void ReplyReader::State::startBody(const http::response_parser<http::empty_body> &parser)
{
    const unsigned s = reply.status;
    // These statuses never carry a body, whatever their fields announce.
    if ((s >= 100 && s < 200) || s == 204 || s == 304) {
        phase = Phase::Done;
    } else if (parser.chunked()) {
        phase = Phase::ChunkLine;
    } else if (const auto length = parser.content_length()) {
        // An announced length above the limit fails before any body byte is read.
        if (*length > limits.maxBody)
            throw tooLarge();
        left = *length;
        phase = left == 0 ? Phase::Done : Phase::Body;
    } else {
        // Neither chunked nor a length: the body runs until the close, which closed() accepts.
        untilClose = true;
        phase = Phase::Body;
    }
}

void ReplyReader::State::appendBody(std::string_view bytes)
{
    // Checked before appending, so the body never grows past maxBody.
    if (std::size_t(reply.body.size()) + bytes.size() > limits.maxBody)
        throw tooLarge();
    reply.body.append(bytes.data(), qsizetype(bytes.size()));
}

// Moves the bytes of one line (up to and with its LF) into `pending`; true
// once the line is complete. A line longer than `limit` fails.
bool ReplyReader::State::lineInto(std::string_view &bytes, std::size_t limit, const QString &tooLong)
{
    // Only bytes up to and including the first LF are taken, and the rest stay in bytes for the
    // next step.
    const std::size_t lf = bytes.find('\n');
    const std::size_t take = lf == std::string_view::npos ? bytes.size() : lf + 1;
    // The two extra bytes leave room for the CR LF, so a limit of 0 allows only the bare line end.
    if (saturatingAdd(pending.size(), take) > saturatingAdd(limit, 2))
        throw Failure(tooLong);
    pending.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    return lf != std::string_view::npos;
}

void ReplyReader::State::step(std::string_view &bytes)
{
    switch (phase) {
    case Phase::Head: {
        // Stray line breaks before a status line are skipped, as browsers do.
        while (pending.empty() && !bytes.empty() && (bytes.front() == '\r' || bytes.front() == '\n'))
            bytes.remove_prefix(1);
        const std::size_t before = pending.size();
        // pending never holds more than maxHead + 1 bytes, enough to tell a head that is too long
        // without storing more. For example, with maxHead 8192 and 8000 bytes pending, at most 193
        // more are copied.
        pending.append(bytes.substr(0, saturatingAdd(limits.maxHead, 1) - before));
        // The search restarts two bytes before the new data, so an empty line split across feeds,
        // "\r\n" then "\r\n", is still found.
        const std::size_t end = headEnd(pending, before > 2 ? before - 2 : 0);
        // No head end yet: all the bytes copied are consumed and the reader waits, unless the head
        // has outgrown maxHead.
        if (end == std::string::npos || end > limits.maxHead) {
            if (pending.size() > limits.maxHead)
                throw Failure(Failure::tr("The reply's header block is larger than %1.").arg(sizeText(limits.maxHead)));
            bytes.remove_prefix(pending.size() - before);
            return;
        }
        // Only bytes up to the head's end are consumed; anything after it stays in bytes for the
        // body phase.
        bytes.remove_prefix(end - before);
        const std::string head = std::move(pending);
        pending.clear();
        readHead(std::string_view(head).substr(0, end));
        return;
    }
    case Phase::Body: {
        // A body ended by the close takes everything; otherwise at most the bytes still announced.
        const std::size_t take = untilClose ? bytes.size() : std::size_t(std::min<std::uint64_t>(left, bytes.size()));
        appendBody(bytes.substr(0, take));
        bytes.remove_prefix(take);
        left -= untilClose ? 0 : take;
        if (!untilClose && left == 0)
            phase = Phase::Done;
        return;
    }
    case Phase::ChunkLine: {
        if (!lineInto(bytes, limits.maxChunkLine,
                Failure::tr("The reply's chunk line is longer than %1.").arg(sizeText(limits.maxChunkLine))))
            return;
        // The size in hex; extensions after it are ignored. Leading zeros
        // add nothing to it.
        std::uint64_t size = 0;
        std::size_t digits = 0;
        // Digits stop at the first character that is not hex, so "1a;name=x\r\n" gives 26.
        for (const char c :
            trimBlanks(withoutCarriageReturn(std::string_view(pending).substr(0, pending.size() - 1)))) {
            const int v = hexValue(c);
            if (v < 0)
                break;
            ++digits;
            // Tested before shifting, so size * 16 never overflows 64 bits.
            if (size > (UINT64_MAX >> 4))
                throw tooLarge();
            size = size * 16 + std::uint64_t(v);
        }
        pending.clear();
        if (digits == 0)
            throw invalidReply(Failure::tr("bad chunk size"));
        // Compared with the room left under maxBody: with maxBody 1000, 900 bytes of body and a
        // chunk of 0x80 = 128, it fails.
        if (size > limits.maxBody - std::size_t(reply.body.size()))
            throw tooLarge();
        left = size;
        // A chunk of size zero is the last one, and the trailer follows.
        phase = size == 0 ? Phase::Trailer : Phase::ChunkData;
        return;
    }
    case Phase::ChunkData: {
        const std::size_t take = std::size_t(std::min<std::uint64_t>(left, bytes.size()));
        appendBody(bytes.substr(0, take));
        bytes.remove_prefix(take);
        left -= take;
        if (left == 0)
            phase = Phase::ChunkDataEnd;
        return;
    }
    case Phase::ChunkDataEnd:
        // A limit of 0 lets this line hold only the line end after the chunk's data.
        if (!lineInto(bytes, 0, Failure::tr("Invalid HTTP reply: bad chunk")))
            return;
        if (withoutCarriageReturn(std::string_view(pending).substr(0, pending.size() - 1)).size() != 0)
            throw invalidReply(Failure::tr("bad chunk"));
        pending.clear();
        phase = Phase::ChunkLine;
        return;
    case Phase::Trailer: {
        const QString tooLong = Failure::tr("The reply's trailer is larger than %1.").arg(sizeText(limits.maxHead));
        // The budget for each line shrinks as the trailer grows, so the whole trailer stays near
        // maxHead.
        if (!lineInto(bytes, trailer < limits.maxHead ? limits.maxHead - trailer : 0, tooLong))
            return;
        trailer += pending.size();
        // An empty line ends the trailer. Trailer fields are read and discarded.
        const bool last = withoutCarriageReturn(std::string_view(pending).substr(0, pending.size() - 1)).empty();
        pending.clear();
        if (last)
            phase = Phase::Done;
        return;
    }
    case Phase::Done:
        // Bytes after the reply belong to no request of ours: the connection
        // cannot be trusted to carry the next reply.
        extraBytes = extraBytes || !bytes.empty();
        bytes = {};
        return;
    }
}

void ReplyReader::State::finish()
{
    // When the reader was built with the HTTP/1.0 flag, the connection is kept only on an explicit
    // keep-alive; otherwise it is kept unless close was asked. Any extra bytes rule out reuse
    // either way.
    reply.keepAlive = !extraBytes && (http10 ? keepAliveAsked : !closeAsked);
    // Frees pending's memory, not just its contents.
    pending = std::string();
}

std::size_t ReplyLimits::maxTotal() const
{
    // The body limit plus twice maxHead for each of maxInterim + 2 heads; a negative maxInterim
    // counts as 0. For example, with 1 MiB, 8 KiB and 2 the total is 1048576 + 2*4*8192 = 1114112.
    return saturatingAdd(maxBody, saturatingMul(2 * (std::size_t(std::max(maxInterim, 0)) + 2), maxHead));
}

ReplyReader::ReplyReader(bool requestWasHttp10, const ReplyLimits &limits)
    : d(std::make_unique<State>())
{
    d->http10 = requestWasHttp10;
    d->limits = limits;
}

ReplyReader::~ReplyReader() = default;

bool ReplyReader::feed(std::string_view bytes)
{
    // Counted before any parsing, so chunk framing and stray bytes also run into the limit.
    d->total += bytes.size();
    if (d->total > d->limits.maxTotal())
        throw d->tooLarge();
    // A reply completed partway through a piece leaves the rest to the Done phase, which records
    // extraBytes.
    while (!bytes.empty())
        d->step(bytes);
    // finish() runs on every feed once the reply is done, so keepAlive reflects any extra bytes
    // that came later.
    if (d->phase == State::Phase::Done)
        d->finish();
    return d->phase == State::Phase::Done;
}

void ReplyReader::closed()
{
    using Phase = State::Phase;
    switch (d->phase) {
    case Phase::Done:
        break;
    case Phase::Head: {
        // Closed inside the head: a whole status line still counts, with no body.
        const std::size_t lf = d->pending.find('\n');
        const auto status = lf == std::string::npos
            ? std::nullopt
            : readStatusLine(withoutCarriageReturn(std::string_view(d->pending).substr(0, lf)));
        if (!status)
            throw closedGracefully();
        d->reply = HttpReply();
        d->reply.status = status->status;
        // The raw line without its CR, as readHead stores it.
        d->reply.statusLine = QByteArray(
            d->pending.data(), qsizetype(withoutCarriageReturn(std::string_view(d->pending).substr(0, lf)).size()));
        break;
    }
    case Phase::Body:
        // Only a body that the close itself delimits ends here.
        if (d->untilClose)
            break;
        [[fallthrough]];
    case Phase::ChunkLine:
    case Phase::ChunkData:
    case Phase::ChunkDataEnd:
        // A body cut short of its announced length or of its last chunk is
        // no reply: taking what came would write a wrong value back to the
        // box. Any other status fails with its status line anyway.
        if (d->reply.status >= 200 && d->reply.status < 300)
            throw closedGracefully();
        break;
    case Phase::Trailer:
        break; // the body itself is complete
    }
    // Any close that gets this far ends the reply, and a closed connection is never kept alive.
    d->phase = Phase::Done;
    d->finish();
    d->reply.keepAlive = false;
}

// Filled as soon as the final head is read, before the body is complete.
const QList<QByteArray> &ReplyReader::setCookies() const
{
    return d->reply.setCookies;
}

HttpReply ReplyReader::take()
{
    // Moves the reply out, so it is meant to be taken once the reader is done.
    return std::move(d->reply);
}

// Treats the end of the given bytes as a close, so a 2xx reply shorter than its announced length
// throws here.
HttpReply ReplyReader::parse(const QByteArray &bytes, bool requestWasHttp10, const ReplyLimits &limits)
{
    ReplyReader reader(requestWasHttp10, limits);
    if (!reader.feed(std::string_view(bytes.constData(), std::size_t(bytes.size()))))
        reader.closed();
    return reader.take();
}
