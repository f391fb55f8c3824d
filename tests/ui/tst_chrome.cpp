// The main window's frame: layout, actions, menus, the view toggles and the page toolbar's
// three states.
#include "app/floatingwindow.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "uitest.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QToolBar>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>


class TestChrome : public QObject {
    Q_OBJECT

    TestSupport::ProgramFixture m_program;

    // Opens 查看(&V) by a click on its title, or by Alt+V from the goods box focused by a
    // click, and chooses `item` in it by a click, or by its letter `letter` when given.
    static void chooseFromViewMenu(QAction *item, Qt::Key letter)
    {
        const bool byKeys = letter != Qt::Key_unknown;
        if (byKeys) {
            frmMain->activateWindow();
            QTRY_VERIFY(frmMain->isActiveWindow());
            QTest::mouseClick(frmMain->EdtGoods->lineEdit(), Qt::LeftButton);
        }
        // The menu runs a modal loop of its own: the choice is made from inside it.
        bool chosen = false;
        QTimer::singleShot(0, [&] {
            // A failed check must not leave the modal menu open.
            const auto closeOnFailure = qScopeGuard([&] {
                if (!chosen && QApplication::activePopupWidget())
                    QApplication::activePopupWidget()->close();
            });
            QTRY_COMPARE(QApplication::activePopupWidget(), frmMain->N3);
            QMenu *menu = frmMain->N3;
            if (byKeys)
                QTest::keyClick(menu, letter);
            else
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            chosen = true;
        });
        if (byKeys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::AltModifier);
        else
            QTest::mouseClick(frmMain->ToolBar1->findChild<QToolButton *>(QStringLiteral("N3Button")), Qt::LeftButton);
        QTRY_VERIFY(chosen);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        // An accelerator's click of the menu title ends 100 ms after it began (the menu ran
        // in between); the title takes the next accelerator only then, as for a person.
        QTest::qWait(200);
    }

private slots:
    void init()
    {
        m_program.init();
        frmMain->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmMain));
    }

    void cleanup() { m_program.cleanup(); }

    void searchBandPositions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("left");
        QTest::addColumn<QSize>("size");
        QTest::newRow("EdtShop") << "EdtShop" << 40 << QSize(313, 21);
        QTest::newRow("SpeedButton1") << "SpeedButton1" << 350 << QSize(23, 22);
        QTest::newRow("EdtGoods") << "EdtGoods" << 465 << QSize(145, 21);
        QTest::newRow("SpeedButton2") << "SpeedButton2" << 613 << QSize(33, 25);
        QTest::newRow("BtnIE") << "BtnIE" << 648 << QSize(33, 25);
    }

    void searchBandPositions()
    {
        QFETCH(QString, name);
        QFETCH(int, left);
        QFETCH(QSize, size);
        auto *control = frmMain->Panel2->findChild<QWidget *>(name);
        QVERIFY(control);
        QCOMPARE(control->x(), left);
        QCOMPARE(control->size(), size);
    }

    void texts()
    {
        QCOMPARE(frmMain->Label1->text(), QStringLiteral("网店："));
        QCOMPARE(frmMain->Label2->text(), QStringLiteral("求购商品："));
        QCOMPARE(frmMain->SpeedButton1->toolTip(), QStringLiteral("选择网上商店"));
        QCOMPARE(frmMain->SpeedButton2->toolTip(), QStringLiteral("Tendro"));
        QCOMPARE(frmMain->BtnIE->toolTip(), QStringLiteral("在系统浏览器中显示Tendro结果"));
        QStringList menus;
        for (QToolButton *button : frmMain->ToolBar1->findChildren<QToolButton *>())
            if (button->menu() && !button->objectName().startsWith(QLatin1String("qt_")))
                menus << button->text();
        QCOMPARE(menus, (QStringList{QStringLiteral("文件(&F)"), QStringLiteral("编辑(&E)"), QStringLiteral("我的网购(&B)"),
                                     QStringLiteral("查看(&V)"), QStringLiteral("选项(&O)"), QStringLiteral("帮助(&H)")}));
        QStringList file;
        for (QAction *item : frmMain->File1->actions())
            file << (item->isSeparator() ? QStringLiteral("-") : item->text());
        QCOMPARE(file, (QStringList{QStringLiteral("关闭当前页(&C)"), QStringLiteral("关闭所有页"), QStringLiteral("-"),
                                    QStringLiteral("保存...(&S)"), QStringLiteral("-"), QStringLiteral("页面设置"),
                                    QStringLiteral("打印预览"), QStringLiteral("打印(&P)"), QStringLiteral("-"),
                                    QStringLiteral("退出(&X)")}));
        QStringList popup;
        for (QAction *item : frmMain->PopupMenu1->actions())
            popup << item->text();
        QCOMPARE(popup, (QStringList{QStringLiteral("关闭(&C)"), QStringLiteral("保存(&S)"), QStringLiteral("打印(&P)"),
                                     QStringLiteral("刷新(&R)")}));
    }

    void menuAccelerators()
    {
        frmMain->activateWindow();
        QTRY_VERIFY(frmMain->isActiveWindow());
        // The menu drops down modally: note which one and close it.
        QWidget *opened = nullptr;
        QTimer::singleShot(0, [&opened] {
            QTRY_VERIFY(QApplication::activePopupWidget());
            opened = QApplication::activePopupWidget();
            opened->close();
        });
        QTest::keyClick(frmMain, Qt::Key_V, Qt::AltModifier);
        QCOMPARE(opened, frmMain->N3);
    }

    void pageToolbarTooltips()
    {
        const QList<std::pair<const char *, QString>> buttons = {
            {"TBtnPrior", QStringLiteral("前一页")},    {"TBtnNext", QStringLiteral("后一页")},
            {"TBtnClose", QStringLiteral("关闭当前页")}, {"BtnCloseAll", QStringLiteral("关闭所有页")},
            {"TBtnSave", QStringLiteral("保存当前页")},  {"TBtnPrint", QStringLiteral("打印当前页")},
            {"TBtnPreview", QStringLiteral("打印预览")}, {"TBtnVorn", QStringLiteral("我的网购")},
            {"TBtnHelp", QStringLiteral("帮助")}};
        QStringList order;
        for (QToolButton *b : frmMain->ToolBar2->findChildren<QToolButton *>())
            if (!b->objectName().startsWith(QLatin1String("qt_"))) // Qt's own overflow button
                order << b->objectName();
        QCOMPARE(order.size(), buttons.size());
        for (int i = 0; i < buttons.size(); ++i) {
            QCOMPARE(order.at(i), QLatin1String(buttons.at(i).first));
            auto *button = frmMain->ToolBar2->findChild<QToolButton *>(QLatin1String(buttons.at(i).first));
            // The button's own tooltip survives its action's changes.
            button->defaultAction()->setEnabled(!button->defaultAction()->isEnabled());
            QCOMPARE(button->toolTip(), buttons.at(i).second);
        }
    }

    // With no result tab only the records, help, view, ads and exit commands are available.
    void actionsEnabledWithoutTabs()
    {
        frmMain->ActionList1Update();
        for (QAction *action : {frmMain->ActPrior, frmMain->ActNext, frmMain->ActClose, frmMain->ActCloseAll,
                                frmMain->ActSave, frmMain->ActPreview, frmMain->ActPrint, frmMain->ActPageSetup,
                                frmMain->ActCopy, frmMain->ActCut, frmMain->ActPaste, frmMain->ActSelectAll})
            QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
        for (QAction *action : {frmMain->ActVorn, frmMain->ActHelp, frmMain->NViewStatusBar, frmMain->NViewToolBar,
                                frmMain->mnuCancelAd, frmMain->f11})
            QVERIFY(action->isEnabled());
    }

    void hintsReachTheStatusBar()
    {
        QStatusTipEvent tip(QStringLiteral("选择网上商店"));
        QCoreApplication::sendEvent(frmMain, &tip);
        QCOMPARE(frmMain->StatusPanel0->text(), QStringLiteral("选择网上商店"));
        QCOMPARE(frmMain->StatusPanel0->width(), 200);
    }

    void statusBarToggle()
    {
        frmMain->NViewStatusBarClick();
        QVERIFY(!frmMain->NViewStatusBar->isChecked());
        QVERIFY(frmMain->StatusBar1->isHidden());
        QStatusTipEvent tip(QStringLiteral("latest"));
        QCoreApplication::sendEvent(frmMain, &tip);
        frmMain->NViewStatusBarClick();
        QVERIFY(!frmMain->StatusBar1->isHidden());
        QCOMPARE(frmMain->StatusPanel0->text(), QStringLiteral("latest"));
    }

    void dockedToolbarToggle()
    {
        frmMain->NViewToolBarClick();
        QVERIFY(frmMain->ToolBar2->isHidden());
        frmMain->NViewToolBarClick();
        QVERIFY(!frmMain->ToolBar2->isHidden());
        QVERIFY(frmMain->isPageToolbarDocked());
    }

    // Every case of the view toggles, chosen the way a person does: the menu title clicked
    // and the item clicked, or Alt+V and the item's letter, with the focus in the goods box.
    void viewTogglesFromTheMenu_data()
    {
        QTest::addColumn<bool>("byKeys");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("toolbar");
        // Check mark and whether the status bar / page toolbar / float window shows, after
        // the first choice and after the second.
        QTest::addColumn<QList<bool>>("after");
        for (const bool byKeys : {false, true}) {
            const char *way = byKeys ? "Alt+V, letter: " : "mouse: ";
            QTest::newRow(QByteArray(way).append("status bar").constData())
                << byKeys << "status" << "docked" << QList<bool>{false, false, true, true};
            QTest::newRow(QByteArray(way).append("docked toolbar").constData())
                << byKeys << "toolbar" << "docked" << QList<bool>{false, false, true, true};
            QTest::newRow(QByteArray(way).append("floating toolbar shown").constData())
                << byKeys << "toolbar" << "floating" << QList<bool>{false, false, true, true};
            QTest::newRow(QByteArray(way).append("floating toolbar closed by its close box").constData())
                << byKeys << "toolbar" << "closed" << QList<bool>{false, true, true, false};
        }
    }

    void viewTogglesFromTheMenu()
    {
        QFETCH(bool, byKeys);
        QFETCH(QString, item);
        QFETCH(QString, toolbar);
        QFETCH(QList<bool>, after);
        const bool status = item == QLatin1String("status");
        QAction *action = status ? frmMain->NViewStatusBar : frmMain->NViewToolBar;
        if (toolbar != QLatin1String("docked")) {
            frmMain->FloatPageToolbar(QRect(100, 300, 300, 27));
            if (toolbar == QLatin1String("closed"))
                QTest::mouseClick(frmMain->floatWindow()->closeBox(), Qt::LeftButton);
        }
        const auto shown = [&] {
            if (status)
                return frmMain->StatusBar1->isVisible();
            if (frmMain->isPageToolbarDocked())
                return frmMain->ToolBar2->isVisible();
            return frmMain->floatWindow()->isVisible();
        };
        for (int round = 0; round < 2; ++round) {
            chooseFromViewMenu(action, byKeys ? (status ? Qt::Key_B : Qt::Key_T) : Qt::Key_unknown);
            QCOMPARE(action->isChecked(), after.at(2 * round));
            QCOMPARE(shown(), after.at(2 * round + 1));
            QCOMPARE(frmMain->isPageToolbarDocked(), toolbar == QLatin1String("docked"));
        }
    }

    // Alt chords open their menus from whichever field has the focus; only typing into the
    // shop field asks for the shop dialog.
    void altChordsOpenTheMenusFromAnyField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("menu");
        const QList<std::pair<Qt::Key, const char *>> menus = {
            {Qt::Key_F, "File1"}, {Qt::Key_E, "E2"}, {Qt::Key_B, "N7"},
            {Qt::Key_V, "N3"},    {Qt::Key_O, "O1"}, {Qt::Key_H, "e1"}};
        for (const char *field : {"EdtShop", "EdtGoods"})
            for (const auto &[key, menu] : menus)
                QTest::newRow(qPrintable(QStringLiteral("%1 Alt+%2").arg(QLatin1String(field), QChar(key))))
                    << field << int(key) << menu;
    }

    void altChordsOpenTheMenusFromAnyField()
    {
        QFETCH(QString, field);
        QFETCH(int, key);
        QFETCH(QString, menu);
        TestSupport::MessageRecorder messages;
        frmMain->activateWindow();
        QTRY_VERIFY(frmMain->isActiveWindow());
        // The shop field is reached with Tab: a click on it would open the dialog.
        if (field == QLatin1String("EdtShop"))
            frmMain->EdtShop->setFocus(Qt::TabFocusReason);
        else
            QTest::mouseClick(frmMain->EdtGoods->lineEdit(), Qt::LeftButton);
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(field == QLatin1String("EdtShop") ? focused == frmMain->EdtShop
                                                  : frmMain->EdtGoods->isAncestorOf(focused) || focused == frmMain->EdtGoods);
        QWidget *opened = nullptr;
        QTimer::singleShot(0, [&opened] {
            QTRY_VERIFY(QApplication::activePopupWidget() || QApplication::activeModalWidget());
            opened = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                       : QApplication::activeModalWidget();
            opened->close();
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::AltModifier);
        QTRY_VERIFY(opened);
        QCOMPARE(opened->objectName(), menu);
    }

    // In the read-only shop field, keys that would type into it ask for the shop dialog;
    // keys that only move, leave or belong to a menu or shortcut do not.
    void keysInTheShopField_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("opensDialog");
        QTest::newRow("a letter") << int(Qt::Key_A) << int(Qt::NoModifier) << true;
        QTest::newRow("capital letter") << int(Qt::Key_A) << int(Qt::ShiftModifier) << true;
        QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier) << true;
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << true;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false;
        QTest::newRow("Down") << int(Qt::Key_Down) << int(Qt::NoModifier) << false;
        QTest::newRow("End") << int(Qt::Key_End) << int(Qt::NoModifier) << false;
        QTest::newRow("F5") << int(Qt::Key_F5) << int(Qt::NoModifier) << false;
        QTest::newRow("Alt+X, no menu of that letter") << int(Qt::Key_X) << int(Qt::AltModifier) << false;
        QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier) << false;
    }

    void keysInTheShopField()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, opensDialog);
        frmMain->activateWindow();
        QTRY_VERIFY(frmMain->isActiveWindow());
        frmMain->EdtShop->setFocus(Qt::TabFocusReason);
        bool shown = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&shown] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                shown = true;
                modal->close();
            }
        });
        watch.start(10);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTest::qWait(200);
        QCOMPARE(shown, opensDialog);
    }

    // Dragging the docked toolbar and releasing it, even over the cool bar, floats it.
    void draggingTheToolbarFloatsIt()
    {
        QToolBar *bar = frmMain->ToolBar2;
        const QPoint empty(bar->width() - 4, bar->height() / 2);
        QTest::mousePress(bar, Qt::LeftButton, {}, empty);
        QMouseEvent move(QEvent::MouseMove, QPointF(empty - QPoint(30, 0)), bar->mapToGlobal(QPointF(empty - QPoint(30, 0))),
                         Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(bar, &move);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, empty - QPoint(30, 0));
        QVERIFY(!frmMain->isPageToolbarDocked());
        QVERIFY(frmMain->floatWindow());
        QVERIFY(frmMain->floatWindow()->isVisible());
        QCOMPARE(frmMain->floatWindow()->firstControl(), bar);
        QCOMPARE(frmMain->CoolBar1->layout()->count(), 2); // its band went with it
    }

    void floatingToolbarStates()
    {
        frmMain->FloatPageToolbar(QRect(100, 100, 300, 27));
        TfrmFLoating *window = frmMain->floatWindow();
        QVERIFY(window && window->isVisible());

        // The close box hides it while the view item stays checked.
        QTest::mouseClick(window->closeBox(), Qt::LeftButton);
        QVERIFY(!window->isVisible());
        QVERIFY(frmMain->NViewToolBar->isChecked());
        // The item then removes the check and shows the window; once more, the reverse.
        frmMain->NViewToolBarClick();
        QVERIFY(!frmMain->NViewToolBar->isChecked());
        QVERIFY(window->isVisible());
        frmMain->NViewToolBarClick();
        QVERIFY(frmMain->NViewToolBar->isChecked());
        QVERIFY(!window->isVisible());
        QVERIFY(!frmMain->isPageToolbarDocked());
    }

    void dockingBack()
    {
        frmMain->FloatPageToolbar(QRect(100, 100, 300, 27));
        TfrmFLoating *window = frmMain->floatWindow();

        bool accept = true;
        QRect rect(1, 2, 3, 4);
        frmMain->CoolBar1DockOver(frmMain->ToolBar1, {}, accept, rect);
        QVERIFY(!accept);
        QCOMPARE(rect, QRect(1, 2, 3, 4)); // refused: left as it was
        frmMain->CoolBar1DockOver(window, {}, accept, rect);
        QVERIFY(accept);
        QCOMPARE(rect, QRect(frmMain->CoolBar1->mapToGlobal(QPoint(0, 0)), frmMain->CoolBar1->size()));

        // Dragging the float window by its title bar and releasing it over the cool bar docks.
        const QPoint target = frmMain->CoolBar1->mapToGlobal(QPoint(20, 5));
        QTest::mousePress(window->titleBar(), Qt::LeftButton, {}, QPoint(2, 2));
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(target), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window->titleBar(), &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(target), Qt::LeftButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(window->titleBar(), &release);

        QVERIFY(frmMain->isPageToolbarDocked());
        QVERIFY(!window->isVisible());
        QVERIFY(!frmMain->ToolBar2->isHidden());
        // Its band comes back below the search band.
        QCOMPARE(frmMain->CoolBar1->layout()->indexOf(frmMain->ToolBar2), 2);
        // Docked again, it can be torn off again.
        frmMain->FloatPageToolbar(QRect(50, 50, 300, 27));
        QVERIFY(!frmMain->isPageToolbarDocked());
    }

    void exitClosesThroughTheCloseSequence()
    {
        frmMain->EdtGoods->addItem(QStringLiteral("x"));
        frmMain->f11->trigger();
        QVERIFY(!frmMain->isVisible());
        QCOMPARE(m_program.home().read(QStringLiteral("tq4m.1")), QByteArray("x\r\n"));
    }
};

TENDRO_UI_TEST_MAIN(TestChrome)
#include "tst_chrome.moc"
