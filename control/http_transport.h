#pragma once

#include "control/device_commands.h"
#include "net/http_client.h"

// The program's own transport of the actions: `ht` sends every command, `hdown`
// fetches every file, each with its own connection and cookie store.
class HttpTransport : public CommandTransport
{
public:
    QByteArray post(const QString &url, Deadline deadline, std::stop_token stop) override
    {
        return m_ht.post(url, deadline, std::move(stop));
    }
    QByteArray get(const QString &url, Deadline deadline, std::stop_token stop) override
    {
        return m_hdown.get(url, deadline, std::move(stop));
    }

private:
    HttpClient m_ht;
    HttpClient m_hdown;
};
