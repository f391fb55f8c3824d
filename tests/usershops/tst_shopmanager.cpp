// The manager of the user's shops, the tree's popup commands (sets, the last choice, the
// filter, hiding) and a damaged shop file, all in the program's windows, driven by clicks and
// keys.
#include "app/mainwindow.h"
#include "platform/desktop.h"
#include "search/catalogue.h"
#include "search/selection.h"
#include "shops/shopdialog.h"
#include "shops/shoptree.h"
#include "uitest.h"
#include "usershops/choiceextras.h"
#include "usershops/shopdirectory.h"
#include "usershops/shopeditor.h"
#include "usershops/shopmanager.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

using TestSupport::MessageRecorder;
using namespace UserShops;

namespace {

// Runs `act` on the modal window of type T as soon as it is open.
template <typename T>
void whenShown(std::function<void(T *)> act)
{
    QTimer::singleShot(0, [act] {
        T *window = nullptr;
        QTRY_VERIFY((window = qobject_cast<T *>(QApplication::activeModalWidget())) != nullptr);
        // Clicks give focus only inside the active window, as on a desktop.
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        act(window);
    });
}

// Types `text` into the focused widget, one key event a character, as an input method
// delivers committed text.
void typeText(const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Clicks into a field, as a person does, and types `text` over what it holds.
void typeInto(QWidget *field, const QString &text)
{
    // A dialog that was under another one is active again once that one has closed.
    QApplication::setActiveWindow(field->window());
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, field->height() / 2));
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(focus, Qt::Key_Delete);
    typeText(text);
}

// Clicks on the text of the row's first column (not on its tick box).
void clickRow(QTreeWidget *tree, QTreeWidgetItem *item)
{
    QApplication::setActiveWindow(tree->window());
    tree->scrollToItem(item);
    const QRect cell = tree->visualRect(tree->model()->index(tree->indexOfTopLevelItem(item), 0));
    const QPoint point = item->parent() ? tree->visualItemRect(item).center()
                                        : QPoint(cell.right() - 4, cell.center().y());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, point);
}

QTreeWidgetItem *shopNode(const QString &name)
{
    for (QTreeWidgetItemIterator it(frmShop->TreeView1); *it; ++it) {
        if ((*it)->type() == ShopNode::Type && static_cast<ShopNode *>(*it)->record().Name == name)
            return *it;
    }
    return nullptr;
}

void tick(const QString &name)
{
    QTreeWidgetItem *node = shopNode(name);
    QVERIFY2(node, qPrintable(name));
    frmShop->TreeView1->scrollToItem(node);
    QTest::mouseClick(frmShop->TreeView1->viewport(), Qt::LeftButton, {},
                      frmShop->TreeView1->checkBoxRect(node).center());
}

// The tree's popup menu, opened the way a right click opens it.
void openTreePopup()
{
    QWidget *viewport = frmShop->TreeView1->viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), viewport->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(viewport, &event);
    QTRY_VERIFY(frmShop->PopupMenu1->isVisible());
}

QAction *menuItem(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

QStringList visibleShops()
{
    QStringList names;
    for (QTreeWidgetItemIterator it(frmShop->TreeView1); *it; ++it) {
        const QTreeWidgetItem *node = *it;
        if (node->type() == ShopNode::Type && !node->isHidden() && !node->parent()->isHidden())
            names << static_cast<const ShopNode *>(node)->record().Name;
    }
    return names;
}

ShopDialogExtras *extras()
{
    return frmShop->findChild<ShopDialogExtras *>();
}

const UserShop BookShop{QStringLiteral("我的书店"), QStringLiteral("网上书店"), QStringLiteral("http://books.example/"),
                        QStringLiteral("http://books.example/find?k=%s"), Charset::Gbk, {}, {}};

} // namespace

class TestShopManager : public QObject {
    Q_OBJECT

    TestSupport::ProgramFixture m_program;

private slots:
    void init() { m_program.init(); }
    void cleanup() { m_program.cleanup(); }

    void managerAddsAShopThroughItsForm()
    {
        MessageRecorder recorder;
        whenShown<ShopManager>([](ShopManager *manager) {
            whenShown<ShopEditor>([](ShopEditor *editor) {
                typeInto(editor->nameEdit, BookShop.name);
                typeInto(editor->categoryBox, BookShop.category);
                typeInto(editor->homeEdit, BookShop.homeUrl);
                typeInto(editor->searchEdit, QStringLiteral("ftp://books.example/find?k="));
                QVERIFY2(editor->problemLabel->text().contains(u"%s"), qPrintable(editor->problemLabel->text()));
                QVERIFY(!editor->buttons->button(QDialogButtonBox::Ok)->isEnabled());
                typeInto(editor->searchEdit, QStringLiteral("ftp://books.example/find?k=%s"));
                QVERIFY2(editor->problemLabel->text().contains(u"http"), qPrintable(editor->problemLabel->text()));
                typeInto(editor->searchEdit, BookShop.searchUrl);
                QCOMPARE(editor->problemLabel->text(), QString());
                editor->charsetBox->setFocus();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // UTF-8 -> GBK
                click(editor->buttons->button(QDialogButtonBox::Ok));
            });
            click(manager->addButton);
            QCOMPARE(manager->ownList->topLevelItemCount(), 1);
            clickRow(manager->ownList, manager->ownList->topLevelItem(0));
            QVERIFY(manager->tryButton->isEnabled());
            typeInto(manager->sampleEdit, QStringLiteral("书"));
            QSignalSpy tried(manager, &ShopManager::tryRequested);
            click(manager->tryButton);
            QCOMPARE(tried.size(), 1);
            QCOMPARE(tried.first().at(1).toString(), u"http://books.example/find?k=%CA%E9"_qs); // GBK
            QTest::keyClick(manager, Qt::Key_Escape);
        });
        frmMain->mnuShopManager->trigger();

        QCOMPARE(recorder.texts(), QStringList());
        // "试一下" opened the search in a result tab.
        QCOMPARE(frmMain->PageControl1->count(), 1);
        QCOMPARE(frmMain->PageControl1->tabText(0), BookShop.name);
        // The shop is in the file and in the tree, after the category's catalogue rows.
        QList<UserShop> saved;
        QString problem;
        QVERIFY(readShopList(m_program.home().path(QStringLiteral("myshops.ini")), saved, problem));
        QCOMPARE(saved, QList<UserShop>{BookShop});
        QTreeWidgetItem *node = shopNode(BookShop.name);
        QVERIFY(node);
        QCOMPARE(node->text(0), BookShop.name + QStringLiteral(" - ") + BookShop.homeUrl);
        QCOMPARE(node->parent()->text(0), u"网上书店"_qs);
        QCOMPARE(node->parent()->indexOfChild(node), node->parent()->childCount() - 1);
        QCOMPARE(frmShop->NodeShop(node), 38);
    }

    void hiddenShopsLeaveTheTree()
    {
        MessageRecorder recorder;
        const QString taobao = ShopCatalogue.at(6).Name;
        QCOMPARE(visibleShops().size(), 38);
        // Hidden from the manager's list of catalogue shops: untick with the space bar.
        whenShown<ShopManager>([taobao](ShopManager *manager) {
            QTabBar *tabs = manager->pages->tabBar();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
            QTreeWidgetItem *row = manager->builtInList->topLevelItem(6);
            QCOMPARE(row->text(0), taobao);
            clickRow(manager->builtInList, row);
            QTest::keyClick(manager->builtInList, Qt::Key_Space);
            QTest::keyClick(manager, Qt::Key_Escape);
        });
        frmMain->mnuShopManager->trigger();
        QVERIFY(!shopNode(taobao));
        QVERIFY(frmMain->Shops->matchName(taobao).isEmpty());

        // Hidden from the tree's popup menu, shown again with one command.
        const QString jd = ShopCatalogue.at(30).Name;
        whenShown<TfrmShop>([jd](TfrmShop *dialog) {
            clickRow(dialog->TreeView1, shopNode(jd));
            openTreePopup();
            QVERIFY(extras()->mnuHideShop->isVisible());
            extras()->mnuHideShop->trigger();
            QVERIFY(!shopNode(jd));
            openTreePopup();
            extras()->mnuShowHidden->trigger();
            dialog->reject();
        });
        click(frmMain->SpeedButton1);
        QVERIFY(shopNode(jd) && shopNode(taobao));
        // Back in its place: the first shop of its category, as the catalogue orders it.
        QCOMPARE(shopNode(taobao)->parent()->child(0), shopNode(taobao));
        QCOMPARE(visibleShops().size(), 38);
        QVERIFY(recorder.shown.isEmpty());
    }

    void setNamingARemovedShop()
    {
        MessageRecorder recorder;
        int own = -1;
        QCOMPARE(frmMain->Shops->addShop(BookShop, &own), QString());
        const QString jd = ShopCatalogue.at(30).Name;
        whenShown<TfrmShop>([jd](TfrmShop *dialog) {
            tick(jd);
            tick(BookShop.name);
            whenShown<QInputDialog>([](QInputDialog *ask) {
                typeText(QStringLiteral("数码"));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                QVERIFY(ask->isHidden());
            });
            openTreePopup();
            extras()->mnuSaveSet->trigger();
            dialog->reject();
        });
        click(frmMain->SpeedButton1);
        QCOMPARE(frmMain->Shops->sets().size(), 1);
        // In tree order: 网上书店 comes before 电脑数码.
        QCOMPARE(frmMain->Shops->sets().first(), (ChoiceSet{u"数码"_qs, false, {BookShop.name, jd}}));

        QCOMPARE(frmMain->Shops->removeShop(own), QString());
        whenShown<TfrmShop>([](TfrmShop *) {
            openTreePopup();
            QAction *set = menuItem(extras()->mnuSets, u"数码"_qs);
            QVERIFY(set);
            set->trigger();
        });
        click(frmMain->SpeedButton1);
        QCOMPARE(SelectedShops, QList<qint32>{30});
        QCOMPARE(frmMain->EdtShop->text(), jd + QLatin1Char(' '));
        QCOMPARE(recorder.shown.size(), 1);
        QVERIFY2(recorder.texts().first().contains(BookShop.name) && !recorder.texts().first().contains(jd),
                 qPrintable(recorder.texts().first()));
    }

    void lastChoiceAcrossRuns_data()
    {
        QTest::addColumn<bool>("music");
        QTest::newRow("shops") << false;
        QTest::newRow("music") << true;
    }

    void lastChoiceAcrossRuns()
    {
        QFETCH(bool, music);
        MessageRecorder recorder;
        const QString taobao = ShopCatalogue.at(6).Name, tvsn = ShopCatalogue.at(16).Name;
        whenShown<TfrmShop>([music, taobao, tvsn](TfrmShop *dialog) {
            if (music) {
                QTest::mouseClick(dialog->TabSet1, Qt::LeftButton, {}, dialog->TabSet1->tabRect(1).center());
                QListWidget *list = dialog->ChkLstMusic;
                list->setCurrentRow(0);
                list->setFocus();
                QTest::keyClick(list, Qt::Key_Space); // only the second engine stays ticked
            } else {
                tick(taobao);
                tick(tvsn);
            }
            click(dialog->BitBtn1);
        });
        click(frmMain->SpeedButton1);
        const QList<qint32> shops = SelectedShops;
        QCOMPARE(shops, music ? QList<qint32>{} : (QList<qint32>{16, 6}));

        // The next run starts with an empty shop field, as always.
        ReleaseProgramObjects();
        CreateProgramObjects();
        QVERIFY(frmMain->EdtShop->text().isEmpty());
        QVERIFY(SelectedShops.isEmpty());
        whenShown<TfrmShop>([](TfrmShop *) {
            openTreePopup();
            QVERIFY(extras()->mnuApplyLast->isEnabled());
            extras()->mnuApplyLast->trigger();
        });
        click(frmMain->SpeedButton1);
        QCOMPARE(MusicMode, music);
        if (music) {
            QVERIFY(!MusicEngines.at(0).Selected && MusicEngines.at(1).Selected);
            QCOMPARE(frmMain->EdtShop->text(), MusicEngines.at(1).Name + QLatin1Char(' '));
        } else {
            QCOMPARE(SelectedShops, shops);
            QCOMPARE(frmMain->EdtShop->text(), tvsn + QLatin1Char(' ') + taobao + QLatin1Char(' '));
        }
        QVERIFY(recorder.shown.isEmpty());
    }

    void filterNarrowsTheTree()
    {
        whenShown<TfrmShop>([](TfrmShop *dialog) {
            const QRect treeArea = dialog->Notebook1->geometry();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
            QVERIFY(extras()->filterEdit->isVisible());
            QCOMPARE(QApplication::focusWidget(), extras()->filterEdit);
            typeText(QStringLiteral("google"));
            QCOMPARE(visibleShops(), (QStringList{ShopCatalogue.at(35).Name, ShopCatalogue.at(36).Name}));
            // A category's name shows all its shops.
            typeInto(extras()->filterEdit, QStringLiteral("美国"));
            QCOMPARE(visibleShops(), (QStringList{ShopCatalogue.at(21).Name, ShopCatalogue.at(22).Name}));
            // Enter does not confirm; Escape closes the box and the whole tree is back.
            QTest::keyClick(extras()->filterEdit, Qt::Key_Return);
            QVERIFY(dialog->isVisible());
            extras()->filterEdit->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY(extras()->filterEdit->isHidden());
            QCOMPARE(visibleShops().size(), 38);
            QCOMPARE(dialog->Notebook1->geometry(), treeArea);
            QVERIFY(dialog->isVisible());
            dialog->reject();
        });
        click(frmMain->SpeedButton1);
        QVERIFY(SelectedShops.isEmpty());
    }

    // The browse command opens a user shop's own home address, also on a partner shop's
    // domain, where a catalogue row would open the partner entry address.
    void browseOpensTheHomeAddress()
    {
        QStringList opened;
        const Desktop::OpenUrlHandler previous = Desktop::setOpenUrlHandler([&opened](const QString &address) { opened << address; });
        const UserShop shop{QStringLiteral("当当新店"), QStringLiteral("网上书店"), QStringLiteral("https://www.dangdang.com/"),
                            QStringLiteral("https://search.dangdang.com/?key=%s"), Charset::Utf8, {}, {}};
        QCOMPARE(frmMain->Shops->addShop(shop), QString());
        whenShown<TfrmShop>([](TfrmShop *dialog) {
            clickRow(dialog->TreeView1, shopNode(u"当当新店"_qs));
            openTreePopup();
            QVERIFY(dialog->mnuBrowse->isVisible());
            dialog->mnuBrowse->trigger();
            dialog->reject();
        });
        click(frmMain->SpeedButton1);
        Desktop::setOpenUrlHandler(previous);
        QCOMPARE(opened, QStringList{shop.homeUrl});
    }

    void importAsksBeforeReplacing_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("keep mine") << false;
        QTest::newRow("replace mine") << true;
    }

    void importAsksBeforeReplacing()
    {
        QFETCH(bool, replace);
        MessageRecorder recorder;
        recorder.answers << (replace ? Messages::Answer::Yes : Messages::Answer::No);
        QCOMPARE(frmMain->Shops->addShop(BookShop), QString());
        UserShop theirs = BookShop;
        theirs.searchUrl = QStringLiteral("http://other.example/?q=%s");
        const UserShop fresh{QStringLiteral("新店"), QStringLiteral("网上商城"), QStringLiteral("http://new.example/"),
                             QStringLiteral("http://new.example/s/%s"), Charset::Utf8, {}, {}};
        ShopFile list;
        list.shops << theirs << fresh;
        const QString path = m_program.home().path(QStringLiteral("theirs.ini"));
        m_program.home().write(QStringLiteral("theirs.ini"), formatShopFile(list));

        whenShown<ShopManager>([path](ShopManager *manager) {
            manager->askFileName = [path](bool save) { return save ? QString() : path; };
            click(manager->importButton);
            QCOMPARE(manager->ownList->topLevelItemCount(), 2);
            QTest::keyClick(manager, Qt::Key_Escape);
        });
        frmMain->mnuShopManager->trigger();
        QCOMPARE(recorder.shown.size(), 1);
        QCOMPARE(recorder.shown.first().buttons, Messages::Buttons::YesNo);
        QVERIFY2(recorder.texts().first().contains(BookShop.name), qPrintable(recorder.texts().first()));
        const int mine = frmMain->Shops->indexOf(BookShop.name);
        QCOMPARE(frmMain->Shops->userShop(mine)->searchUrl, replace ? theirs.searchUrl : BookShop.searchUrl);
        QVERIFY(frmMain->Shops->indexOf(fresh.name) >= 0);
        QVERIFY(shopNode(fresh.name));
    }

    void damagedFileIsReportedAndKept()
    {
        ReleaseProgramObjects();
        const QByteArray damaged = "[shop]\nname = 甲\nsearch = http://a.example/?q=\n";
        m_program.home().write(QStringLiteral("myshops.ini"), damaged);
        MessageRecorder recorder;
        CreateProgramObjects();
        QCOMPARE(recorder.shown.size(), 1);
        QVERIFY2(recorder.texts().first().contains(u"第 3 行"), qPrintable(recorder.texts().first()));
        QCOMPARE(visibleShops().size(), 38);

        // A confirmed choice still works; the file keeps every byte.
        whenShown<TfrmShop>([](TfrmShop *dialog) {
            tick(ShopCatalogue.at(0).Name);
            click(dialog->BitBtn1);
        });
        click(frmMain->SpeedButton1);
        QCOMPARE(SelectedShops, QList<qint32>{0});
        QCOMPARE(recorder.shown.size(), 1);
        QCOMPARE(m_program.home().read(QStringLiteral("myshops.ini")), damaged);
    }
};

TENDRO_UI_TEST_MAIN(TestShopManager)
#include "tst_shopmanager.moc"
