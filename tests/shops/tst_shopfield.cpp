// The main window's shop field: opening the shop selection dialog and showing its choice.
#include "app/mainwindow.h"
#include "app/startup.h"
#include "search/catalogue.h"
#include "search/selection.h"
#include "shops/shopdialog.h"
#include "shops/shoptree.h"
#include "uitest.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

#include <functional>

using TestSupport::MessageRecorder;
using TestSupport::TestHome;

class TestShopField : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void confirmedShopsFillTheField();
    void musicChoiceSwitchesLabelAndButton();
    void closeBoxRewritesTheSameChoice();
    void clickAndKeyInFieldOpenTheDialog_data();
    void clickAndKeyInFieldOpenTheDialog();

private:
    // Runs `inDialog` inside the dialog's modal loop once `open` has shown it.
    void withDialog(const std::function<void()> &open, const std::function<void()> &inDialog);
    static void tick(const QList<int> &rows);

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<MessageRecorder> m_messages;
};

void TestShopField::init()
{
    m_home = std::make_unique<TestHome>();
    m_messages = std::make_unique<MessageRecorder>();
    CreateProgramObjects();
    frmMain->show();
}

void TestShopField::cleanup()
{
    ReleaseProgramObjects();
    m_messages.reset();
    m_home.reset();
}

// The zero-delay timer is posted before open() and fires in the first event loop that runs. If
// open() shows the dialog modally, that loop is the dialog's, and ran records that the dialog was
// visible at that moment.
void TestShopField::withDialog(const std::function<void()> &open, const std::function<void()> &inDialog)
{
    bool ran = false;
    QTimer::singleShot(0, frmShop, [&] {
        ran = frmShop->isVisible();
        inDialog();
        // If inDialog did not end the dialog, closing it ends the modal loop so that open() can
        // return. closeBoxRewritesTheSameChoice depends on this path.
        if (frmShop->isVisible())
            frmShop->close();
    });
    open();
    QVERIFY(ran);
    QVERIFY(!frmShop->isVisible());
}

// Ticks exactly these catalogue rows, as the tree's boxes would be ticked.
void TestShopField::tick(const QList<int> &rows)
{
    // All boxes are cleared first, so only the given rows end up ticked, whatever the dialog kept
    // from an earlier opening.
    for (int i = 0; i < frmShop->TreeView1->topLevelItemCount(); ++i)
        TfrmShop::SetSubtreeChecked(frmShop->TreeView1->topLevelItem(i), false);
    for (const int row : rows) {
        // Tree captions are "Name - HomeUrl". Requiring exactly one recursive exact match
        // guarantees that the right node is ticked.
        const QString caption = ShopCatalogue.at(row).Name + u" - "_qs + ShopCatalogue.at(row).HomeUrl;
        const auto found = frmShop->TreeView1->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        TfrmShop::SetNodeChecked(found.first(), true);
    }
}

// Confirming with BitBtn1 stores the choice in SelectedShops and writes each chosen name, followed
// by one space, into EdtShop. The label and BtnIE stay as they are in shop mode.
void TestShopField::confirmedShopsFillTheField()
{
    QCOMPARE(frmMain->Label1->text(), u"网店："_qs);
    withDialog([] { frmMain->SpeedButton1Click(); }, [] {
        tick({6, 16});
        frmShop->BitBtn1->click();
    });
    // The expected order (16 before 6) is neither the tick order nor row order, and the field's
    // text follows this list.
    QCOMPARE(SelectedShops, (QList<qint32>{16, 6}));
    QCOMPARE(frmMain->EdtShop->text(), u"TVSN电视购物 淘宝 "_qs);
    QCOMPARE(frmMain->Label1->text(), u"网店："_qs);
    QVERIFY(frmMain->BtnIE->isVisible());

    // Row 36's trailing space stays in the field.
    withDialog([] { frmMain->SpeedButton1Click(); }, [] {
        tick({36, 1});
        frmShop->BitBtn1->click();
    });
    QCOMPARE(frmMain->EdtShop->text(), u"当当 "_qs + ShopCatalogue.at(36).Name + u" "_qs);
}

// The music tab is entered after a shop choice of row 1. Returning to tab 0 without ticking
// anything is expected to bring back "当当 ". This shows the tree's ticks survive the switch to
// music.
void TestShopField::musicChoiceSwitchesLabelAndButton()
{
    withDialog([] { frmMain->SpeedButton1Click(); }, [] {
        tick({1});
        frmShop->BitBtn1->click();
    });
    withDialog([] { frmMain->SpeedButton1Click(); }, [] {
        frmShop->TabSet1->setCurrentIndex(1);
        frmShop->ChkLstMusic->item(0)->setCheckState(Qt::Unchecked);
        frmShop->BitBtn1->click();
    });
    QVERIFY(MusicMode);
    QCOMPARE(SelectedShops, QList<qint32>{1});
    QCOMPARE(frmMain->EdtShop->text(), u"百度音乐 "_qs);
    QCOMPARE(frmMain->Label1->text(), u"音乐："_qs);
    // In music mode BtnIE is hidden and the label changes to "音乐：".
    QVERIFY(frmMain->BtnIE->isHidden());

    withDialog([] { frmMain->SpeedButton1Click(); }, [] {
        frmShop->TabSet1->setCurrentIndex(0);
        frmShop->BitBtn1->click();
    });
    QVERIFY(!MusicMode);
    QCOMPARE(frmMain->EdtShop->text(), u"当当 "_qs);
    QCOMPARE(frmMain->Label1->text(), u"网店："_qs);
    QVERIFY(frmMain->BtnIE->isVisible());
}

// Row 30 is confirmed; then rows 0 and 2 are ticked and the box is closed without BitBtn1. The
// selection is expected to stay {30}, and the field is still rewritten from it.
void TestShopField::closeBoxRewritesTheSameChoice()
{
    withDialog([] { frmMain->SpeedButton1Click(); }, [] {
        tick({30});
        frmShop->BitBtn1->click();
    });
    // A marker: if the field still read "?" afterwards, closing the box would not have rewritten
    // it.
    frmMain->EdtShop->setText(u"?"_qs);
    withDialog([] { frmMain->SpeedButton1Click(); }, [] { tick({0, 2}); });
    QCOMPARE(SelectedShops, QList<qint32>{30});
    QCOMPARE(frmMain->EdtShop->text(), ShopCatalogue.at(30).Name + u" "_qs);
}

void TestShopField::clickAndKeyInFieldOpenTheDialog_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("click") << false;
    QTest::newRow("key") << true;
}

// Runs once with a left click and once with the key 'A' in EdtShop. withDialog checks that either
// one shows the dialog.
void TestShopField::clickAndKeyInFieldOpenTheDialog()
{
    QFETCH(bool, byKey);
    QLineEdit *field = frmMain->EdtShop;
    const auto open = [byKey, field] {
        if (byKey) {
            field->setFocus();
            QTest::keyClick(field, Qt::Key_A);
        } else {
            QTest::mouseClick(field, Qt::LeftButton);
        }
    };
    withDialog(open, [] {
        tick({6});
        frmShop->BitBtn1->click();
    });
    QCOMPARE(SelectedShops, QList<qint32>{6});
    // The field names the new choice at once, however the dialog was opened.
    QCOMPARE(field->text(), u"淘宝 "_qs);
}

TENDRO_UI_TEST_MAIN(TestShopField)
#include "tst_shopfield.moc"
