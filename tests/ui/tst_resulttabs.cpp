// The compare button and the result tabs it opens.
#include "app/mainwindow.h"
#include "app/startup.h"
#include "platform/webbrowser.h"
#include "search/catalogue.h"
#include "search/selection.h"
#include "uitest.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

using TestSupport::MessageRecorder;

namespace {

const QString NoShop = QStringLiteral("请先选择要搜索的网上商城！");
const QString NoGoods = QStringLiteral("请输入要搜索的商品！");

QStringList captions()
{
    QStringList list;
    for (int i = 0; i < frmMain->PageControl1->count(); ++i)
        list << frmMain->PageControl1->tabText(i).replace(QStringLiteral("&&"), QStringLiteral("&"));
    return list;
}

// Chooses shops as a confirmed dialog would have left them, without showing it.
void choose(const QList<qint32> &shops)
{
    SelectedShops = shops;
    MusicMode = false;
    QString field;
    for (qint32 shop : shops)
        field += ShopCatalogue.at(shop).Name + QLatin1Char(' ');
    frmMain->EdtShop->setText(field);
}

void search(const QString &goods)
{
    frmMain->EdtGoods->setEditText(goods);
    frmMain->SpeedButton2Click();
}

// Closes the modal dialog the launcher opens for an empty shop field, as its close box would.
void closeNextModalDialog()
{
    QTimer::singleShot(0, [] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        QApplication::activeModalWidget()->close();
    });
}

} // namespace

class TestResultTabs : public QObject {
    Q_OBJECT

    TestSupport::ProgramFixture m_program;

private slots:
    void init() { m_program.init(); }
    void cleanup() { m_program.cleanup(); }

    // Return and keypad Enter typed into the goods box, focused by a click, search once.
    void enterInTheGoodsBoxSearchesOnce_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }

    void enterInTheGoodsBoxSearchesOnce()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        MessageRecorder messages;
        frmMain->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmMain));
        frmMain->activateWindow();
        choose({6, 30});
        QTest::mouseClick(frmMain->EdtGoods->lineEdit(), Qt::LeftButton);
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QTest::keyClicks(focused, QStringLiteral("mp3"));
        QTest::keyClick(focused, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(captions(), (QStringList{QStringLiteral("淘宝"), QStringLiteral("京东商城")}));
        QCOMPARE(NextPageId, 2); // one search: two tabs, made once
        QCOMPARE(frmMain->EdtGoods->count(), 1);
        QCOMPARE(frmMain->EdtGoods->itemText(0), QStringLiteral("mp3"));
        QCOMPARE(frmMain->EdtGoods->currentText(), QStringLiteral("mp3"));
        QVERIFY(messages.shown.isEmpty());
    }

    void emptyFields_data()
    {
        QTest::addColumn<bool>("shopChosen");
        QTest::addColumn<QString>("goods");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("shop empty") << false << "书" << QStringList{NoShop};
        QTest::newRow("goods empty") << true << "" << QStringList{NoGoods};
        QTest::newRow("goods only spaces and a tab") << true << " \t " << QStringList{NoGoods};
        QTest::newRow("both empty") << false << "" << QStringList{NoShop, NoGoods};
    }

    // A missing choice or product gives its message and changes nothing.
    void emptyFields()
    {
        QFETCH(bool, shopChosen);
        QFETCH(QString, goods);
        QFETCH(QStringList, messages);
        MessageRecorder recorder;
        choose({6});
        search(QStringLiteral("old"));
        QCOMPARE(frmMain->PageControl1->count(), 1);
        if (!shopChosen) {
            // Nothing chosen: the dialog, closed by its close box, leaves the field empty.
            SelectedShops.clear();
            frmMain->EdtShop->clear();
            closeNextModalDialog();
        }
        search(goods);
        QCOMPARE(recorder.texts(), messages);
        QCOMPARE(frmMain->PageControl1->count(), 1); // the earlier tabs stay
        QCOMPARE(frmMain->EdtGoods->count(), 1);
    }

    void musicTextsFollowTheModeAtTheStart()
    {
        MessageRecorder recorder;
        MusicMode = true;
        frmMain->EdtShop->setText(QStringLiteral("雅虎音乐 "));
        search(QString());
        QCOMPARE(recorder.texts(), QStringList{QStringLiteral("请输入要搜索的名称！")});
        frmMain->EdtShop->clear();
        closeNextModalDialog();
        search(QStringLiteral("x"));
        QCOMPARE(recorder.texts().last(), QStringLiteral("请先选择要使用的音乐搜索引擎！"));
    }

    void ideographicSpaceCountsAsGoods()
    {
        MessageRecorder recorder;
        choose({6});
        search(QStringLiteral("\u3000"));
        QVERIFY(recorder.shown.isEmpty());
        QCOMPARE(frmMain->PageControl1->count(), 1);
    }

    void oneTabPerShopInChoiceOrder()
    {
        choose({16, 6, 36});
        search(QStringLiteral("书"));
        QCOMPARE(captions(), (QStringList{QStringLiteral("TVSN电视购物"), QStringLiteral("淘宝"),
                                          QStringLiteral("英文_Google_Product_Search ")}));
        QCOMPARE(frmMain->PageControl1->currentIndex(), 0);
        QVERIFY(!frmMain->PageControl1->isHidden());
        QVERIFY(frmMain->Panel3->isHidden());
        QCOMPARE(NextPageId, 3);
    }

    void musicTabsForSelectedEngines()
    {
        MusicMode = true;
        frmMain->EdtShop->setText(QStringLiteral("x"));
        search(QStringLiteral("月亮"));
        QCOMPARE(captions(), (QStringList{QStringLiteral("雅虎音乐"), QStringLiteral("百度音乐")}));
        MusicEngines[0].Selected = false;
        search(QStringLiteral("月亮"));
        QCOMPARE(captions(), QStringList{QStringLiteral("百度音乐")});
    }

    void tagsContinueAcrossSearches()
    {
        choose({0, 1, 2});
        search(QStringLiteral("a"));
        search(QStringLiteral("b"));
        QCOMPARE(frmMain->PageControl1->count(), 3);
        for (int i = 0; i < 3; ++i) {
            frmMain->PageControl1->setCurrentIndex(i);
            TWebBrowser *browser = frmMain->GetActiveWebBrowser();
            QVERIFY(browser);
            QCOMPARE(browser->Tag(), 4 + i);
            QCOMPARE(browser->parentWidget(), frmMain->PageControl1->widget(i));
        }
    }

    void goodsHistory_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("goods");
        QTest::addColumn<QStringList>("after");
        QStringList ten, eleven;
        for (int i = 0; i < 11; ++i)
            (i < 10 ? ten : eleven) << QString::number(i);
        eleven = ten + eleven;
        QTest::newRow("ten: appended") << ten << "new" << ten + QStringList{QStringLiteral("new")};
        QTest::newRow("eleven: oldest goes") << eleven << "new" << eleven.mid(1) + QStringList{QStringLiteral("new")};
        QTest::newRow("equal entry: unchanged, not moved") << QStringList{"a", "b"} << "a" << QStringList{"a", "b"};
        QTest::newRow("untrimmed") << QStringList{"书"} << "书 " << QStringList{"书", "书 "};
        QTest::newRow("case-sensitive") << QStringList{"mp3"} << "MP3" << QStringList{"mp3", "MP3"};
    }

    void goodsHistory()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, goods);
        QFETCH(QStringList, after);
        choose({6});
        frmMain->EdtGoods->addItems(before);
        search(goods);
        QStringList items;
        for (int i = 0; i < frmMain->EdtGoods->count(); ++i)
            items << frmMain->EdtGoods->itemText(i);
        QCOMPARE(items, after);
        QCOMPARE(frmMain->EdtGoods->currentText(), goods);
    }

    void closingTabs()
    {
        choose({0, 1, 2});
        search(QStringLiteral("a"));
        frmMain->PageControl1->setCurrentIndex(1);
        frmMain->ActCloseExecute();
        QCOMPARE(captions(), (QStringList{ShopCatalogue[0].Name, ShopCatalogue[2].Name}));
        QCOMPARE(frmMain->PageControl1->currentIndex(), 1); // the former third
        frmMain->ActCloseExecute();
        QCOMPARE(frmMain->PageControl1->currentIndex(), 0); // the last closed: the first
        frmMain->ActCloseExecute();
        QCOMPARE(frmMain->PageControl1->count(), 0);
        QVERIFY(frmMain->PageControl1->isHidden());
        QVERIFY(!frmMain->Panel3->isHidden()); // the start page returns
        QCOMPARE(frmMain->GetActiveWebBrowser(), nullptr);
        frmMain->ActCloseExecute(); // nothing to close: only the visibility rule
        QVERIFY(!frmMain->Panel3->isHidden());
    }

    void closeAll()
    {
        MessageRecorder recorder;
        choose({0, 1});
        search(QStringLiteral("a"));
        recorder.answers << Messages::Answer::Cancel;
        frmMain->ActCloseAllExecute();
        QCOMPARE(frmMain->PageControl1->count(), 2);
        QCOMPARE(recorder.shown.last().text, QStringLiteral("确实要关闭所有查询结果吗？"));
        QCOMPARE(recorder.shown.last().buttons, Messages::Buttons::OkCancel);
        recorder.answers << Messages::Answer::Ok;
        frmMain->ActCloseAllExecute();
        QCOMPARE(frmMain->PageControl1->count(), 0);
        QVERIFY(!frmMain->Panel3->isHidden());
    }

    void tabActionsFollowTheActiveTab()
    {
        choose({0, 1, 2});
        search(QStringLiteral("a"));
        const auto states = [] {
            frmMain->ActionList1Update();
            return QList<bool>{frmMain->ActPrior->isEnabled(), frmMain->ActNext->isEnabled(),
                               frmMain->ActClose->isEnabled(), frmMain->ActCloseAll->isEnabled()};
        };
        QCOMPARE(states(), (QList<bool>{false, true, true, true}));
        frmMain->ActNextExecute();
        QCOMPARE(states(), (QList<bool>{true, true, true, true}));
        frmMain->ActNextExecute();
        QCOMPARE(states(), (QList<bool>{true, false, true, true}));
        frmMain->ActNextExecute(); // no wrap-around
        QCOMPARE(frmMain->PageControl1->currentIndex(), 2);
        frmMain->ActPriorExecute();
        frmMain->ActPriorExecute();
        frmMain->ActPriorExecute();
        QCOMPARE(frmMain->PageControl1->currentIndex(), 0);
    }

    void rightPressMakesTheTabCurrent()
    {
        choose({0, 1, 2});
        search(QStringLiteral("a"));
        frmMain->show();
        QTabBar *bar = frmMain->PageControl1->tabBar();
        QTest::mousePress(bar, Qt::RightButton, {}, bar->tabRect(2).center());
        QCOMPARE(frmMain->PageControl1->currentIndex(), 2);
        QTest::mousePress(bar, Qt::MiddleButton, {}, bar->tabRect(1).center());
        QCOMPARE(frmMain->PageControl1->currentIndex(), 2);
    }

    void refreshWithoutDocumentDoesNothing()
    {
        choose({0});
        search(QStringLiteral("a"));
        QVERIFY(!frmMain->GetActiveWebBrowser()->Document());
        frmMain->R1Click();
    }
};

TENDRO_UI_TEST_MAIN(TestResultTabs)
#include "tst_resulttabs.moc"
