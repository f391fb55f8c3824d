// The search in the system browser: one xdg-open per chosen shop, each given its whole
// address as one argument.
#include "app/mainwindow.h"
#include "app/startup.h"
#include "search/addresses.h"
#include "search/catalogue.h"
#include "search/selection.h"
#include "shops/shopdialog.h"
#include "uitest.h"
#include "usershops/shopdirectory.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QTimer>

#include <algorithm>

using TestSupport::MessageRecorder;

namespace {

struct Invocation {
    qint64 pid;
    QStringList arguments;
};

} // namespace

class TestExternalLaunch : public QObject {
    Q_OBJECT

    TestSupport::ProgramFixture m_program;
    QTemporaryDir m_bin;
    QByteArray m_path;

    QString logPath() const { return m_bin.filePath(QStringLiteral("calls.log")); }

    // Every call of the stand-in, in the order the processes were started (by process id).
    QList<Invocation> invocations() const
    {
        QFile log(logPath());
        QList<Invocation> calls;
        if (!log.open(QIODevice::ReadOnly))
            return calls;
        for (const QByteArray &record : log.readAll().split('\x1e')) {
            if (record.isEmpty())
                continue;
            QList<QByteArray> fields = record.split('\x1f');
            Invocation call{fields.takeFirst().toLongLong(), {}};
            fields.removeLast(); // after the last separator
            for (const QByteArray &field : fields)
                call.arguments << QString::fromUtf8(field);
            calls << call;
        }
        std::sort(calls.begin(), calls.end(), [](const auto &a, const auto &b) { return a.pid < b.pid; });
        return calls;
    }

private slots:
    void initTestCase()
    {
        // A stand-in for xdg-open, first on PATH, that records its arguments.
        QFile script(m_bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "{ printf '%s\\037' \"$$\"; for a in \"$@\"; do printf '%s\\037' \"$a\"; done; printf '\\036'; } >> '"
                     + logPath().toUtf8() + "'\n");
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
        m_path = qgetenv("PATH");
        qputenv("PATH", m_bin.path().toUtf8() + ':' + m_path);
    }

    void cleanupTestCase() { qputenv("PATH", m_path); }

    void init()
    {
        QFile::remove(logPath());
        m_program.init();
    }

    void cleanup() { m_program.cleanup(); }

    void oneProcessPerShopWithTheWholeAddress()
    {
        MessageRecorder recorder;
        const QString goods = QStringLiteral("MP3 播放器");
        SelectedShops = {6, 0, 8, 18};
        frmMain->EdtShop->setText(QStringLiteral("x"));
        // Earlier result tabs go, and the start page comes back.
        frmMain->EdtGoods->setEditText(QStringLiteral("old"));
        frmMain->SpeedButton2Click();
        QCOMPARE(frmMain->PageControl1->count(), 4);

        frmMain->EdtGoods->setEditText(goods);
        frmMain->BtnIEClick();
        QCOMPARE(frmMain->PageControl1->count(), 0);
        QVERIFY(frmMain->PageControl1->isHidden());
        QVERIFY(!frmMain->Panel3->isHidden());
        QCOMPARE(frmMain->EdtGoods->itemText(frmMain->EdtGoods->count() - 1), goods);

        QTRY_COMPARE(invocations().size(), 4);
        const QList<Invocation> calls = invocations();
        const QString row8Host = QUrl(ShopCatalogue[8].HomeUrl).host();
        const QStringList expected = {
            ShopCatalogue[6].SearchUrl + goods, // a 'G' row: as typed, with its space
            ShopCatalogue[0].SearchUrl + QStringLiteral("MP3+%E6%92%AD%E6%94%BE%E5%99%A8"),
            QStringLiteral("http://%1/search_%2_all/").arg(row8Host, goods),
            ExternalAddress(18, goods),
        };
        for (int i = 0; i < 4; ++i)
            QCOMPARE(calls.at(i).arguments, QStringList{expected.at(i)});
        QVERIFY(calls.at(3).arguments.first().endsWith(
            QStringLiteral("/search/MP3+%E6%92%AD%E6%94%BE%E5%99%A8--0------basicsearch.html")));
        QVERIFY(recorder.shown.isEmpty());
    }

    void shopTextsWhateverTheMode()
    {
        MessageRecorder recorder;
        MusicMode = true;
        frmMain->EdtShop->setText(QStringLiteral("x"));
        frmMain->EdtGoods->setEditText(QString());
        frmMain->BtnIEClick();
        QCOMPARE(recorder.texts(), QStringList{QStringLiteral("请输入要搜索的商品！")});
    }

    // The user's own shops go to the system browser with the address of their result tab:
    // escaped in their charset, whichever it is, as a browser of today sends it.
    void userShopsWithCatalogueShops()
    {
        MessageRecorder recorder;
        int gbk = -1, path = -1;
        QCOMPARE(frmMain->Shops->addShop({QStringLiteral("国标店"), QStringLiteral("网上书店"), QStringLiteral("http://gbk.example/"),
                                          QStringLiteral("http://gbk.example/find?kw=%s"), UserShops::Charset::Gbk, {}, {}},
                                         &gbk),
                 QString());
        QCOMPARE(frmMain->Shops->addShop({QStringLiteral("路径店"), QStringLiteral("新的分类"), QStringLiteral("https://path.example/"),
                                          QStringLiteral("https://path.example/s/%s/list"), UserShops::Charset::Utf8, {}, {}},
                                         &path),
                 QString());
        frmShop->ApplyChoice({6, gbk, path}, false);
        frmMain->RefillShopField();
        QCOMPARE(frmMain->EdtShop->text(), ShopCatalogue[6].Name + QStringLiteral(" 国标店 路径店 "));
        frmMain->EdtGoods->setEditText(QStringLiteral("MP3 播放器"));
        QTest::mouseClick(frmMain->BtnIE, Qt::LeftButton);

        QTRY_COMPARE(invocations().size(), 3);
        const QList<Invocation> calls = invocations();
        QCOMPARE(calls.at(0).arguments, QStringList{ShopCatalogue[6].SearchUrl + QStringLiteral("MP3 播放器")});
        QCOMPARE(calls.at(1).arguments, QStringList{QStringLiteral("http://gbk.example/find?kw=MP3+%B2%A5%B7%C5%C6%F7")});
        QCOMPARE(calls.at(2).arguments, QStringList{QStringLiteral("https://path.example/s/MP3%20%E6%92%AD%E6%94%BE%E5%99%A8/list")});
        QVERIFY(recorder.shown.isEmpty());
    }

    // Confirmed on the music tab from the empty-field dialog: the music tab leaves the shop
    // choice empty, so no browser starts, but the history is updated.
    void musicChoiceFromTheDialogStartsNoBrowser()
    {
        MessageRecorder recorder;
        SelectedShops.clear();
        frmMain->EdtShop->clear();
        frmMain->EdtGoods->setEditText(QStringLiteral("月亮"));
        QTimer::singleShot(0, [] {
            QTRY_VERIFY(frmShop->isVisible());
            frmShop->ApplyChoice({}, true);
            frmShop->accept();
        });
        frmMain->BtnIEClick();
        QCOMPARE(recorder.texts(), QStringList{QStringLiteral("请先选择要搜索的网上商城！")});
        QVERIFY(MusicMode);
        QCOMPARE(frmMain->EdtGoods->itemText(frmMain->EdtGoods->count() - 1), QStringLiteral("月亮"));
        QTest::qWait(300);
        QVERIFY(invocations().isEmpty());
    }
};

TENDRO_UI_TEST_MAIN(TestExternalLaunch)
#include "tst_externallaunch.moc"
