#pragma once

#include "base/deadline.h"
#include "net/reply_reader.h"

#include <QByteArray>
#include <QNetworkCookieJar>
#include <QString>

#include <memory>
#include <stop_token>

struct RequestUrl;

// An HTTP client of the actions (`ht` for commands, `hdown` for files): its
// own connection and its own cookie store. Every call blocks until the
// exchange is complete or has failed; every wait inside it ends at the
// caller's deadline at the latest, and at once (with Failure::cancelled())
// when the caller's action is stopped. The host of a URL is an IPv4 address:
// the boxes are known by the addresses they sent from, so nothing is looked
// up. One thread uses a client at a time.
class HttpClient
{
public:
    // A wait's own bounds, each cut short by the caller's deadline.
    struct Bounds
    {
        milliseconds connect { 5000 }; // to set up a connection
        milliseconds idle { 10000 }; // without a byte going out or coming in
    };

    HttpClient();
    explicit HttpClient(Bounds bounds);
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // Command request: POST HTTP/1.0 on a new connection. Returns the body.
    QByteArray post(const QString &url, Deadline deadline, std::stop_token stop = {});
    // File request: GET HTTP/1.1, reusing the open connection to the same host
    // and port when the device has not closed it. Returns the body.
    QByteArray get(const QString &url, Deadline deadline, std::stop_token stop = {}, const ReplyLimits &limits = {});

    QNetworkCookieJar &cookies() { return m_cookies; }
    void closeConnection();

private:
    struct Connection;
    struct Progress
    {
        bool anyByte = false;
        bool timedOut = false;
    };

    void connectTo(const RequestUrl &url, Deadline deadline, std::stop_token stop);
    HttpReply exchange(const RequestUrl &url, const QByteArray &request, bool http10, Deadline deadline,
        std::stop_token stop, const ReplyLimits &limits, Progress &progress);
    bool connectionStillOpen() const;
    QByteArray cookieHeaderFor(const RequestUrl &url) const;
    void storeCookies(const RequestUrl &url, const QList<QByteArray> &setCookies);
    QByteArray finish(const RequestUrl &url, const HttpReply &reply);

    Bounds m_bounds;
    std::unique_ptr<Connection> m_connection;
    QNetworkCookieJar m_cookies;
};
