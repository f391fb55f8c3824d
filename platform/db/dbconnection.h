#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <future>

struct sqlite3;

// A table or query opened through a connection: told when the connection closes.
class TDbConnectionClient {
public:
    // Closes the client at once, dropping whatever is pending; runs no events.
    virtual void connectionClosing() = 0;

protected:
    ~TDbConnectionClient() = default;
};

// The connection to one database file, named by a connection string such as
// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/home/u/tq4m;Jet OLEDB:Database Password=pw".
//
// The file is opened with the password as its encryption key, shared with other processes:
// read-write without exclusive locking, waiting a while for a lock another process holds.
// Every post and delete is committed to disk (synchronous=FULL) before it returns.
class TDbConnection : public QObject {
    Q_OBJECT

public:
    explicit TDbConnection(QObject *parent = nullptr);
    ~TDbConnection() override;

    const QString &connectionString() const { return m_connectionString; }
    void setConnectionString(const QString &text) { m_connectionString = text; }

    // The statements that lay out an empty database: run in one transaction when open() meets
    // a database without any table. A file that does not exist is created that way, encrypted
    // with the password, under a temporary name first so that a failure leaves no half-made file.
    void setSchema(const QStringList &statements) { m_schema = statements; }

    // Does nothing when connected. Throws TendroError with the engine's text (wrong password or
    // not a database: "file is encrypted or is not a database") or the connection string's
    // fault; the text is kept in openError(). A file that exists is never rewritten for a
    // failed open.
    void open();
    // Starts the work of open() on a worker thread and returns at once. The next open() with
    // the same connection string and schema takes that result (a handle, or the same error at
    // the same moment) instead of opening again. The key derivation of an encrypted file is
    // slow by design; this lets it run while the windows are being built.
    void openInBackground();
    // Closes every table and query opened through the connection first; their pending edits
    // are dropped.
    void close();
    bool connected() const { return m_db != nullptr; }
    // The text of the last failed open; empty after a successful one.
    const QString &openError() const { return m_openError; }
    bool readOnly() const;

    // For tables and queries: the open database. Throws TendroError when not connected, with
    // the text of the failed open when there was one.
    sqlite3 *handle() const;
    void attach(TDbConnectionClient *client);
    void detach(TDbConnectionClient *client);

    // Runs SQL without a result (every statement of the text).
    void execute(const QString &sql);
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;
    qint64 lastInsertRowId() const;

signals:
    void connectedChanged(bool connected);

private:
    struct Opened {
        QString connectionString;
        QStringList schema;
        sqlite3 *db = nullptr;
        QString error;
    };
    static Opened openFile(const QString &connectionString, const QStringList &schema);
    static void createDatabase(const QString &path, const QString &password, const QStringList &schema);
    static void layOutIfEmpty(sqlite3 *db, const QStringList &schema);
    void discardBackgroundOpen();

    QString m_connectionString;
    QStringList m_schema;
    QString m_openError;
    sqlite3 *m_db = nullptr;
    std::future<Opened> m_backgroundOpen;
    QList<TDbConnectionClient *> m_clients;
};
