/*
 * Qt Test suite that drives the shop-picking dialog with real mouse and key events on its tree,
 * then checks tick states, the count label and the global selection it writes back. init resets
 * the shared globals (SelectedShops, MusicMode and each engine's Selected flag) and builds and
 * shows a fresh dialog, so no test sees another's ticks. initTestCase fills the catalogue once and
 * swaps the desktop URL opener for a recorder, so browse actions land in m_opened and nothing is
 * launched. The helpers find nodes by caption, press the centre of a node's tick box and list
 * ticked nodes in tree order, and the tests state their expectations as catalogue row indices.
 */
#include "platform/desktop.h"
#include "search/catalogue.h"
#include "search/selection.h"
#include "shops/shopdialog.h"
#include "shops/shoptree.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <memory>

class TestShopDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void treeIsBuiltFromCatalogue();
    void musicListAndChrome();
    void tickingCategoryTicksItsShops();
    void tickingShopsAdjustsTheirCategory();
    void pressBesideTickBoxChangesNothing();
    void doubleClickOnTickBoxTogglesTwice();
    void pressOfOtherButtonSpreadsTick_data();
    void pressOfOtherButtonSpreadsTick();
    void keyboardTickChangesOneNode();
    void confirmingGivesTreeOrder();
    void confirmingOnMusicTab();
    void closeBoxKeepsResults();
    void escapeDoesNothingEnterConfirms();
    void browseOpensEntryAddress_data();
    void browseOpensEntryAddress();
    void browseIsOfferedForShopsOnly();
    void applyChoiceTicksAndConfirms();

private:
    // Returns the first node in iterator order whose caption matches.
    QTreeWidgetItem *node(const QString &caption) const;
    // Goes from a catalogue row to its tree node through the row's Name, so the lookup depends on
    // the caption prefix match in node.
    QTreeWidgetItem *shop(int row) const { return node(ShopCatalogue.at(row).Name); }
    void press(QTreeWidgetItem *target, Qt::MouseButton button = Qt::LeftButton);
    static QList<QTreeWidgetItem *> ticked(QTreeWidget *tree);
    static QList<bool> engineSelection();

    // Owned here and destroyed in cleanup, so each test's dialog is gone before the next init
    // builds another.
    std::unique_ptr<TfrmShop> m_dialog;
    // Every address handed to the replaced URL handler, in order; cleared in init.
    QStringList m_opened;
};

void TestShopDialog::initTestCase()
{
    FillCatalogue();
    // The handler captures this and stays installed for the whole run, recording addresses instead
    // of opening them.
    Desktop::setOpenUrlHandler([this](const QString &address) { m_opened << address; });
}

void TestShopDialog::init()
{
    // The globals are reset before the dialog is built, so each test starts from the same state;
    // musicListAndChrome relies on every engine starting selected.
    SelectedShops.clear();
    MusicMode = false;
    for (TMusicEngine &engine : MusicEngines)
        engine.Selected = true;
    m_opened.clear();
    m_dialog = std::make_unique<TfrmShop>();
    m_dialog->show();
    // Waiting for exposure gives the tree its real geometry, which checkBoxRect and the synthetic
    // clicks need.
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
}

void TestShopDialog::cleanup()
{
    m_dialog.reset();
}

// A category node by its caption, or a shop node by the name before " - ".
QTreeWidgetItem *TestShopDialog::node(const QString &caption) const
{
    // The iterator walks depth first in display order, so a category is visited before its shops.
    for (QTreeWidgetItemIterator it(m_dialog->TreeView1); *it; ++it) {
        const QString text = (*it)->text(0);
        // Shop captions are "Name - HomeUrl", so a shop matches on its name alone, while a
        // category caption must match exactly.
        if (text == caption || text.startsWith(caption + QStringLiteral(" - ")))
            return *it;
    }
    // qFatal ends the run, so callers never receive a null node.
    qFatal("no tree node %s", qPrintable(caption));
}

void TestShopDialog::press(QTreeWidgetItem *target, Qt::MouseButton button)
{
    const QRect box = m_dialog->TreeView1->checkBoxRect(target);
    // An empty box means the node has no visible tick box; a failing QVERIFY here returns from
    // press only, and the calling test is already marked failed.
    QVERIFY(!box.isEmpty());
    // Item geometry is relative to the viewport, so the click goes to the viewport and not to the
    // tree widget.
    QTest::mouseClick(m_dialog->TreeView1->viewport(), button, {}, box.center());
}

QList<QTreeWidgetItem *> TestShopDialog::ticked(QTreeWidget *tree)
{
    QList<QTreeWidgetItem *> nodes;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        // Only fully Checked nodes count, and the list keeps tree order, which the tests compare
        // against directly.
        if ((*it)->checkState(0) == Qt::Checked)
            nodes << *it;
    }
    return nodes;
}

QList<bool> TestShopDialog::engineSelection()
{
    QList<bool> selection;
    // std::as_const keeps the range-for from detaching the global QList.
    for (const TMusicEngine &engine : std::as_const(MusicEngines))
        selection << engine.Selected;
    return selection;
}

void TestShopDialog::treeIsBuiltFromCatalogue()
{
    // Each category in top-level order with its shops' catalogue rows in child order. Together the
    // lists name rows 0 to 37, each exactly once, and the categories follow the order in which
    // they first appear in the catalogue (rows 0, 6, 7, 8, 11, 13, 20, 21, 23, 35).
    const QList<QPair<QString, QList<int>>> expected = {
        {u"网上商城"_qs, {0, 1, 2, 3, 4, 5, 16, 19, 26, 31, 33, 37}},
        {u"网络拍卖"_qs, {6, 15, 17, 18, 32}},
        {u"网上书店"_qs, {7, 9, 10, 24, 25}},
        {u"电脑数码"_qs, {8, 14, 30, 34}},
        {u"数卡商店"_qs, {11, 12}},
        {u"音像制品"_qs, {13}},
        {u"台湾网店"_qs, {20}},
        {u"美国购物"_qs, {21, 22}},
        {u"网上药店"_qs, {23, 27, 28, 29}},
        {u"Google购物搜索"_qs, {35, 36}},
    };
    QTreeWidget *tree = m_dialog->TreeView1;
    QCOMPARE(tree->topLevelItemCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QTreeWidgetItem *category = tree->topLevelItem(i);
        const QList<int> &rows = expected[i].second;
        QCOMPARE(category->text(0), expected[i].first);
        QCOMPARE(category->childCount(), rows.size());
        QVERIFY(category->isExpanded());
        // Categories are plain items; only shops carry the ShopNode type.
        QVERIFY(category->type() != ShopNode::Type);
        for (int j = 0; j < rows.size(); ++j) {
            QTreeWidgetItem *child = category->child(j);
            QCOMPARE(child->type(), ShopNode::Type);
            QCOMPARE(child->childCount(), 0);
            const TEShop &row = ShopCatalogue.at(rows[j]);
            // Row 36's name ends with a space, which the caption keeps.
            QCOMPARE(child->text(0), row.Name + u" - "_qs + row.HomeUrl);
            // The static_cast is sound because the type was just checked to be ShopNode::Type.
            const ShopNodeData &data = static_cast<ShopNode *>(child)->record();
            QCOMPARE(data.Category, row.Category);
            QCOMPARE(data.Name, row.Name);
            QCOMPARE(data.HomeUrl, row.HomeUrl);
            QCOMPARE(data.SearchUrl, row.SearchUrl);
        }
    }
    QVERIFY(ticked(tree).isEmpty());
    QVERIFY(m_dialog->Label1->text().isEmpty());
    // A fresh dialog has no ticks, and the count label stays hidden and empty until the first
    // tick-box press.
    QVERIFY(m_dialog->Label1->isHidden());
}

void TestShopDialog::musicListAndChrome()
{
    QListWidget *list = m_dialog->ChkLstMusic;
    QCOMPARE(list->count(), MusicEngines.size());
    for (int i = 0; i < list->count(); ++i) {
        // Music items join name and address with a bare "-", unlike the " - " in tree captions.
        QCOMPARE(list->item(i)->text(), MusicEngines[i].Name + u"-"_qs + MusicEngines[i].HomeUrl);
        // All checked because init set every engine's Selected flag.
        QCOMPARE(list->item(i)->checkState(), Qt::Checked);
    }
    QCOMPARE(m_dialog->windowTitle(), u"Tendro - 选择网上商店"_qs);
    QCOMPARE(m_dialog->size(), QSize(374, 455));
    QCOMPARE(m_dialog->TabSet1->count(), 2);
    QCOMPARE(m_dialog->TabSet1->tabText(0), u"Tendro"_qs);
    QCOMPARE(m_dialog->TabSet1->tabText(1), u"音乐搜索"_qs);
    QCOMPARE(m_dialog->TabSet1->currentIndex(), 0);
    QCOMPARE(m_dialog->Notebook1->currentWidget(), m_dialog->TreeView1);
    QCOMPARE(m_dialog->BitBtn1->text(), u"确定"_qs);
    QCOMPARE(m_dialog->BitBtn1->size(), QSize(63, 23));
    // Default button, so Return confirms; escapeDoesNothingEnterConfirms relies on this.
    QVERIFY(m_dialog->BitBtn1->isDefault());
    QCOMPARE(m_dialog->mnuBrowse->text(), u"浏览(&B)"_qs);
}

void TestShopDialog::tickingCategoryTicksItsShops()
{
    QTreeWidgetItem *mall = node(u"网上商城"_qs);
    press(mall);
    // 13 is the category plus its 12 shops; the label counts shops only, giving 12.
    QCOMPARE(ticked(m_dialog->TreeView1).size(), 13);
    for (int i = 0; i < mall->childCount(); ++i)
        QCOMPARE(mall->child(i)->checkState(0), Qt::Checked);
    QVERIFY(m_dialog->Label1->isVisible());
    QCOMPARE(m_dialog->Label1->text(), u"选择对: 12 个网站进行搜索"_qs);

    // With the whole category ticked, unticking one shop leaves the category ticked.
    press(shop(16));
    // Unticking one shop of a fully ticked category leaves the category ticked, and the count
    // drops to 11.
    QCOMPARE(mall->checkState(0), Qt::Checked);
    QCOMPARE(m_dialog->Label1->text(), u"选择对: 11 个网站进行搜索"_qs);

    press(mall); // unticks, together with its shops
    press(mall); // ticks again: all twelve
    // The second press restores all twelve, including the shop that was unticked by hand.
    QCOMPARE(m_dialog->Label1->text(), u"选择对: 12 个网站进行搜索"_qs);
    press(mall);
    QVERIFY(ticked(m_dialog->TreeView1).isEmpty());
    // After the third press the label stays visible and reads 0 instead of hiding.
    QCOMPARE(m_dialog->Label1->text(), u"选择对: 0 个网站进行搜索"_qs);
}

void TestShopDialog::tickingShopsAdjustsTheirCategory()
{
    QTreeWidgetItem *auctions = node(u"网络拍卖"_qs);
    press(shop(6));
    // The category comes first because tree order puts a parent before its children.
    QCOMPARE(ticked(m_dialog->TreeView1), (QList<QTreeWidgetItem *>{auctions, shop(6)}));
    QCOMPARE(m_dialog->Label1->text(), u"选择对: 1 个网站进行搜索"_qs);

    press(shop(15));
    press(shop(6)); // a sibling is still ticked
    QCOMPARE(auctions->checkState(0), Qt::Checked);
    press(shop(15)); // the last one
    QCOMPARE(auctions->checkState(0), Qt::Unchecked);
    QVERIFY(ticked(m_dialog->TreeView1).isEmpty());
}

void TestShopDialog::pressBesideTickBoxChangesNothing()
{
    QTreeWidget *tree = m_dialog->TreeView1;
    QTreeWidgetItem *mall = node(u"网上商城"_qs);
    const QRect row = tree->visualItemRect(mall);
    // The click lands 4 pixels inside the row's right edge, well away from the tick box, so
    // nothing is ticked and the category does not collapse.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(row.right() - 4, row.center().y()));
    QVERIFY(ticked(tree).isEmpty());
    QVERIFY(m_dialog->Label1->isHidden());
    QVERIFY(mall->isExpanded());
}

void TestShopDialog::doubleClickOnTickBoxTogglesTwice()
{
    // A double click arrives as a press, a release and a double click: each press toggles.
    ShopTree *tree = m_dialog->TreeView1;
    QTreeWidgetItem *pharmacies = node(u"网上药店"_qs);
    const QPoint box = tree->checkBoxRect(pharmacies).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, box);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, box);
    QVERIFY(ticked(tree).isEmpty());
    // The label reads 0, so at least one toggle happened, yet the node ends unticked, so the
    // number of toggles was even.
    QCOMPARE(m_dialog->Label1->text(), u"选择对: 0 个网站进行搜索"_qs);
    QVERIFY(pharmacies->isExpanded());
}

void TestShopDialog::pressOfOtherButtonSpreadsTick_data()
{
    // The left button is left out because a left press toggles the tick instead of only spreading
    // it.
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void TestShopDialog::pressOfOtherButtonSpreadsTick()
{
    QFETCH(Qt::MouseButton, button);
    QTreeWidget *tree = m_dialog->TreeView1;
    QTreeWidgetItem *books = node(u"网上书店"_qs);

    // A tick set without the mouse is spread by the next press on its box, which does not
    // toggle it.
    TfrmShop::SetNodeChecked(books, true);
    press(books, button);
    QCOMPARE(books->checkState(0), Qt::Checked);
    // 6 is the category plus its five shops; the label counts the five.
    QCOMPARE(ticked(tree).size(), 6);
    QCOMPARE(m_dialog->Label1->text(), u"选择对: 5 个网站进行搜索"_qs);

    TfrmShop::SetNodeChecked(shop(7), false);
    press(shop(7), button);
    QCOMPARE(books->checkState(0), Qt::Checked); // siblings are still ticked
    // The press spreads the by-hand untick of row 7, so the count falls from 5 to 4.
    QCOMPARE(m_dialog->Label1->text(), u"选择对: 4 个网站进行搜索"_qs);

    // A shop ticked alone gets its category ticked by the press.
    TfrmShop::SetNodeChecked(shop(13), true);
    press(shop(13), button);
    QCOMPARE(node(u"音像制品"_qs)->checkState(0), Qt::Checked);
    // Row 13 is the only shop in its category; the count becomes 4 books plus this one.
    QCOMPARE(m_dialog->Label1->text(), u"选择对: 5 个网站进行搜索"_qs);
}

void TestShopDialog::keyboardTickChangesOneNode()
{
    QTreeWidget *tree = m_dialog->TreeView1;
    QTreeWidgetItem *mall = node(u"网上商城"_qs);
    tree->setFocus();
    tree->setCurrentItem(mall);
    QTest::keyClick(tree, Qt::Key_Space);
    QCOMPARE(ticked(tree), QList<QTreeWidgetItem *>{mall});
    // Space toggles only the current node, with no spreading and no label update.
    QVERIFY(m_dialog->Label1->isHidden());

    // The confirmation reads the actual ticks of the shop nodes.
    tree->setCurrentItem(shop(19));
    QTest::keyClick(tree, Qt::Key_Space);
    m_dialog->BitBtn1->click();
    // The category ticked by Space has no ticked shops under it, so only row 19 is reported.
    QCOMPARE(SelectedShops, QList<qint32>{19});
}

void TestShopDialog::confirmingGivesTreeOrder()
{
    // Preset values show that confirming overwrites them.
    SelectedShops = {3, 4};
    MusicMode = true;
    press(shop(6));
    press(shop(16));
    m_dialog->BitBtn1->click();
    // Row 16 sits under the first category and row 6 under the second, so tree order gives 16
    // before 6.
    QCOMPARE(SelectedShops, (QList<qint32>{16, 6}));
    QCOMPARE(MusicMode, false);
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QVERIFY(m_dialog->isHidden());
    // Confirming on the shop tab leaves the engine flags as they were.
    QCOMPARE(engineSelection(), (QList<bool>{true, true}));

    // Nothing ticked is a valid choice.
    m_dialog->show();
    // Row 16 made the category ticked, so this press unticks it along with its shops; the next
    // press unticks the last ticked auction shop.
    press(node(u"网上商城"_qs)); // unticks it with its shops
    press(shop(6));
    m_dialog->BitBtn1->click();
    QVERIFY(SelectedShops.isEmpty());
}

void TestShopDialog::confirmingOnMusicTab()
{
    SelectedShops = {16, 6};
    press(shop(0));
    // Saved to show that the label comes back unchanged after a visit to the music tab.
    const QString count = m_dialog->Label1->text();

    m_dialog->TabSet1->setCurrentIndex(1);
    QCOMPARE(m_dialog->windowTitle(), u"Tendro - 音乐搜索"_qs);
    QCOMPARE(m_dialog->Notebook1->currentWidget(), m_dialog->ChkLstMusic);
    // The count label is hidden while the music list is showing.
    QVERIFY(m_dialog->Label1->isHidden());

    m_dialog->ChkLstMusic->item(0)->setCheckState(Qt::Unchecked);
    m_dialog->BitBtn1->click();
    QCOMPARE(MusicMode, true);
    QCOMPARE(engineSelection(), (QList<bool>{false, true}));
    // A music-tab confirmation copies the list's checks into the engines and leaves SelectedShops
    // alone.
    QCOMPARE(SelectedShops, (QList<qint32>{16, 6}));

    // The dialog reopens where it was left; back on the shop tab the count line returns as it was.
    m_dialog->show();
    // The same dialog object reopens on the tab it was left on.
    QCOMPARE(m_dialog->TabSet1->currentIndex(), 1);
    m_dialog->TabSet1->setCurrentIndex(0);
    QCOMPARE(m_dialog->windowTitle(), u"Tendro - 选择网上商店"_qs);
    QCOMPARE(m_dialog->Notebook1->currentWidget(), m_dialog->TreeView1);
    QVERIFY(m_dialog->Label1->isVisible());
    QCOMPARE(m_dialog->Label1->text(), count);
    m_dialog->BitBtn1->click();
    QCOMPARE(MusicMode, false);
    QCOMPARE(SelectedShops, QList<qint32>{0});
    // The engine flags keep the values from the earlier music confirmation.
    QCOMPARE(engineSelection(), (QList<bool>{false, true}));
}

void TestShopDialog::closeBoxKeepsResults()
{
    SelectedShops = {16, 6};
    MusicMode = true;
    MusicEngines[0].Selected = false;
    // Hidden first so exec shows it modally; the zero-delay timer then runs inside exec's event
    // loop.
    m_dialog->hide();
    QTimer::singleShot(0, this, [this] {
        press(shop(30));
        m_dialog->ChkLstMusic->item(0)->setCheckState(Qt::Checked);
        // Closing through close() ends exec as Rejected, so none of the globals take the changes
        // made in the dialog.
        m_dialog->close();
    });
    QCOMPARE(m_dialog->exec(), int(QDialog::Rejected));
    QCOMPARE(SelectedShops, (QList<qint32>{16, 6}));
    QCOMPARE(MusicMode, true);
    QCOMPARE(engineSelection(), (QList<bool>{false, true}));
    // The ticks are not put back.
    QCOMPARE(shop(30)->checkState(0), Qt::Checked);
}

void TestShopDialog::escapeDoesNothingEnterConfirms()
{
    press(shop(1));
    m_dialog->TreeView1->setFocus();
    QTest::keyClick(m_dialog->TreeView1, Qt::Key_Escape);
    // Escape does not reject the dialog: it stays visible and nothing is written.
    QVERIFY(m_dialog->isVisible());
    QVERIFY(SelectedShops.isEmpty());

    QTest::keyClick(m_dialog->TreeView1, Qt::Key_Return);
    // Return reaches the default button, which confirms.
    QVERIFY(m_dialog->isHidden());
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(SelectedShops, QList<qint32>{1});
}

void TestShopDialog::browseOpensEntryAddress_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("entryHost");  // empty: the home address is opened unchanged
    QTest::addColumn<QString>("entryPath");

    // The host comes from the search address, parsed in tolerant mode.
    QTest::newRow("当当") << 1 << QUrl(ShopCatalogue.at(1).SearchUrl, QUrl::TolerantMode).host()
                        << u"/transfer/transfer.aspx?from=J-6705518&backurl="_qs;
    QTest::newRow("红孩子") << 33 << QUrl(ShopCatalogue.at(33).HomeUrl).host()
                         << u"/Union/Redirect.aspx?Source=95312&Url="_qs;
    QTest::newRow("淘宝") << 6 << QString() << QString();
    QTest::newRow("卓越亚马逊") << 0 << QString() << QString();
}

void TestShopDialog::browseOpensEntryAddress()
{
    QFETCH(int, row);
    QFETCH(QString, entryHost);
    QFETCH(QString, entryPath);

    const QString home = ShopCatalogue.at(row).HomeUrl;
    const QString expected = entryHost.isEmpty()
        ? home
        : u"http://"_qs + entryHost + entryPath + home;
    m_dialog->TreeView1->setCurrentItem(shop(row));
    // Calls the popup handler directly; it sets mnuBrowse's visibility from the current node.
    m_dialog->PopupMenu1Popup();
    QVERIFY(m_dialog->mnuBrowse->isVisible());
    m_dialog->mnuBrowse->trigger();
    // Exactly one address is opened per trigger.
    QCOMPARE(m_opened, QStringList{expected});
}

void TestShopDialog::browseIsOfferedForShopsOnly()
{
    QTreeWidget *tree = m_dialog->TreeView1;
    m_dialog->PopupMenu1Popup();
    QVERIFY(!m_dialog->mnuBrowse->isVisible()); // nothing selected yet

    // A right press selects the node under the pointer, so the menu acts on that node.
    const QRect caption = tree->visualItemRect(shop(33));
    // A right press on the caption, away from the tick box, makes that shop the current node.
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, QPoint(caption.right() - 4, caption.center().y()));
    m_dialog->PopupMenu1Popup();
    QVERIFY(m_dialog->mnuBrowse->isVisible());

    tree->setCurrentItem(node(u"网上药店"_qs));
    m_dialog->PopupMenu1Popup();
    QVERIFY(!m_dialog->mnuBrowse->isVisible());
    m_dialog->mnuBrowseClick();
    // Calling the click handler with a category current opens nothing.
    QVERIFY(m_opened.isEmpty());
}

void TestShopDialog::applyChoiceTicksAndConfirms()
{
    press(shop(30));
    m_dialog->ApplyChoice({6, 16}, false);
    // SelectedShops follows tree order (16, 6), not the order given to ApplyChoice.
    QCOMPARE(SelectedShops, (QList<qint32>{16, 6}));
    QCOMPARE(MusicMode, false);
    // ApplyChoice replaces the existing ticks: row 30 is cleared, and rows 6 and 16 are ticked
    // together with their categories.
    QCOMPARE(ticked(m_dialog->TreeView1),
             (QList<QTreeWidgetItem *>{node(u"网上商城"_qs), shop(16), node(u"网络拍卖"_qs), shop(6)}));
    QCOMPARE(m_dialog->Label1->text(), u"选择对: 2 个网站进行搜索"_qs);

    MusicEngines[1].Selected = false;
    m_dialog->ChkLstMusic->item(1)->setCheckState(Qt::Unchecked);
    m_dialog->ApplyChoice({}, true);
    QCOMPARE(MusicMode, true);
    QCOMPARE(m_dialog->TabSet1->currentIndex(), 1);
    QCOMPARE(engineSelection(), (QList<bool>{true, true}));
    // With music chosen, the dialog switches to the music tab and both engines end up selected,
    // even though engine 1's flag and list item were cleared just before; SelectedShops is left
    // unchanged.
    QCOMPARE(SelectedShops, (QList<qint32>{16, 6}));
}

// QTEST_MAIN builds the application object; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_MAIN(TestShopDialog)
#include "tst_shopdialog.moc"
