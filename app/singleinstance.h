#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QLocalServer;

// One running program per home directory, as browsers keep one per profile: two would each
// keep their own goods history and settings, and the last to close would win. A second start
// hands its command line to the running one and ends.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(const QString &home, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Hands `arguments` (the program name first) to the program already running on this home
    // and returns false once it has them; otherwise makes this process the one that receives
    // later starts and returns true. When no channel can be set up the program runs as before.
    bool claim(const QStringList &arguments);

    QString serverName() const { return m_name; }

    // Asked before a later start's command line is taken: a program on its way out refuses,
    // and the later start then runs by itself.
    void setAccepting(std::function<bool()> accepting) { m_accepting = std::move(accepting); }

signals:
    // A later start's command line, the program name first.
    void argumentsReceived(const QStringList &arguments);

private:
    bool handOff(const QStringList &arguments);
    void accept();

    QString m_name;
    QLocalServer *m_server = nullptr;
    std::function<bool()> m_accepting;
};
