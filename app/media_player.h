#pragma once

#include "session/media_control.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

// Publishes an MPRIS 2 player for a MediaControl on the session bus, and
// announces each change of its properties (PropertiesChanged, built here:
// Qt's adaptors send none).
class MediaPlayer : public QObject
{
    Q_OBJECT

public:
    static const QString ObjectPath;
    static const QString ServiceName; // a second program adds ".instance<pid>"

    explicit MediaPlayer(MediaControl &control, QObject *parent = nullptr);
    ~MediaPlayer() override;

    // False, quietly, without a session bus.
    bool publish(QDBusConnection bus = QDBusConnection::sessionBus());
    QString serviceName() const { return m_service; }
    QDBusConnection bus() const { return m_bus; }

    // The state may have changed: what did goes out in one signal, soon.
    void stateChanged();

    // The player interface's properties that change, as they stand.
    QVariantMap playerProperties() const;
    MediaControl &control() const { return m_control; }

private:
    void announce();

    MediaControl &m_control;
    QDBusConnection m_bus;
    QString m_service;
    QVariantMap m_announced;
    QTimer m_announceSoon;
};
