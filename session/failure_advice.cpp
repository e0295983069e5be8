/*
 * Turns a failure's text into one line of advice. socketError() and httpStatus() read a number
 * from the start of the text with anchored patterns, and adviceFor() tests them in a fixed order
 * where the first match wins. A refresh checks first whether the failure means the box lacks the
 * expected web application, and the result is empty when no case matches.
 */
#include "session/failure_advice.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

// Gives the tr() strings below the translation context FailureAdvice.
struct FailureAdvice
{
    Q_DECLARE_TR_FUNCTIONS(FailureAdvice)
};

// The system's error number in a socket failure's text; 0 for none.
int socketError(const QString &failure)
{
    // Anchored at the start: a text with the pattern anywhere else gives 0.
    static const QRegularExpression number(QStringLiteral("^Socket Error # (\\d+)"));
    const auto match = number.match(failure);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// An HTTP status line: the status code; 0 for none.
int httpStatus(const QString &failure)
{
    // "HTTP/1.1 503 Service Unavailable" gives 503; only three-digit codes at the very start are
    // read.
    static const QRegularExpression line(QStringLiteral("^HTTP/\\d\\.\\d (\\d{3})"));
    const auto match = line.match(failure);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// Linux numbers, and the Windows Sockets numbers of the same cases.
bool isOneOf(int error, std::initializer_list<int> numbers)
{
    // A list of numbers, so one case can hold each platform's code.
    return std::find(numbers.begin(), numbers.end(), error) != numbers.end();
}

const std::initializer_list<int> TimedOut { 110, 10060 };
const std::initializer_list<int> Refused { 111, 10061 };
const std::initializer_list<int> NoRoute { 113, 101, 10065, 10051 };

} // namespace

bool meansNotOrvex(const QString &failure)
{
    // The socket number is tested before the status, but either one alone is enough.
    return isOneOf(socketError(failure), Refused) || httpStatus(failure) == 404;
}

QString adviceFor(const QString &failure, bool refresh)
{
    // Tested first, so a refused connection during a refresh gets this line instead of the Refused
    // advice below.
    if (refresh && meansNotOrvex(failure))
        return FailureAdvice::tr("This is not an Orvex box: it has no Orvex web application.");
    const int error = socketError(failure);
    if (isOneOf(error, TimedOut))
        return FailureAdvice::tr(
            "No answer in time: is the box switched on and on this network? A box that is very slow "
            "may need another try.");
    if (isOneOf(error, Refused))
        return FailureAdvice::tr("The box's web application is not running: wait a minute and try again.");
    if (isOneOf(error, NoRoute))
        return FailureAdvice::tr("Nothing answers at that address: the box is off, or it has a new address. Search for "
                                 "devices.");
    if (failure.startsWith(QLatin1String("Connection Closed Gracefully")))
        return FailureAdvice::tr("The box closed the connection before its reply was complete: try again.");
    // Status 0 (none) falls through both tests; for example, 404 without refresh gives the
    // "refused the request" line.
    if (const int status = httpStatus(failure); status >= 500)
        return FailureAdvice::tr("The box's web application failed: try again; if it stays, restart the box.");
    else if (status >= 300)
        return FailureAdvice::tr("The box's web application refused the request.");
    return {};
}
