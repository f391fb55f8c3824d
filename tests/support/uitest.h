#pragma once
// Helpers for tests that build the program's windows: a private home directory, answers to
// the program's messages, and the set-up Qt WebEngine needs before the application exists.

#include "app/startup.h"
#include "platform/messages.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace TestSupport {

// A fresh home directory for the program, removed afterwards. The ad strip starts switched
// off so that no test reaches for the ad server.
class TestHome {
public:
    explicit TestHome(bool adsOn = false)
    {
        qputenv("TENDRO_HOME", m_dir.path().toUtf8());
        if (!adsOn)
            write(QStringLiteral("tq4m.ini"), "[AD]\r\nAD=0\r\n");
    }
    ~TestHome() { qunsetenv("TENDRO_HOME"); }

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString dir() const { return m_dir.path(); }

    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QByteArray read(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
};

// The program's windows, created as at start-up in a fresh home directory, and released
// again: one for each test function (a test class's init() and cleanup()).
class ProgramFixture {
public:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        CreateProgramObjects();
    }
    void cleanup()
    {
        ReleaseProgramObjects();
        m_home.reset();
    }
    TestHome &home() { return *m_home; }

private:
    std::unique_ptr<TestHome> m_home;
};

// Records every message of the program and answers it without a modal loop: with the next
// queued answer, else OK, Cancel or No (the cautious choice).
class MessageRecorder {
public:
    MessageRecorder()
    {
        m_previous = Messages::setHandler([this](const Messages::Message &message) {
            shown << message;
            if (onShow)
                onShow(message);
            if (!answers.isEmpty())
                return answers.takeFirst();
            return message.buttons == Messages::Buttons::Ok ? Messages::Answer::Ok
                 : message.buttons == Messages::Buttons::OkCancel ? Messages::Answer::Cancel
                                                                   : Messages::Answer::No;
        });
    }
    ~MessageRecorder() { Messages::setHandler(m_previous); }

    QStringList texts() const
    {
        QStringList list;
        for (const auto &message : shown)
            list << message.text;
        return list;
    }

    QList<Messages::Message> shown;
    QList<Messages::Answer> answers;
    std::function<void(const Messages::Message &)> onShow;

private:
    Messages::Handler m_previous;
};

// Qt WebEngine must be told to share OpenGL contexts before the application object exists.
// Unless a test points the browsers at its own server, every page request goes to a closed
// local port, so that no test ever reaches the internet.
inline void prepareWebEngine()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--proxy-server"))
        flags += " --proxy-server=http://127.0.0.1:1";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

} // namespace TestSupport

// QTEST_MAIN for tests that create web views.
#define TENDRO_UI_TEST_MAIN(TestClass)                                                     \
    int main(int argc, char **argv)                                                        \
    {                                                                                      \
        TestSupport::prepareWebEngine();                                                   \
        QApplication app(argc, argv);                                                      \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                           \
        TestClass test;                                                                    \
        QTEST_SET_MAIN_SOURCE_PATH                                                         \
        return QTest::qExec(&test, argc, argv);                                            \
    }
