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
#include <QTimer>
#include <QToolButton>


class TestChrome : public QObject {
    Q_OBJECT

    TestSupport::ProgramFixture m_program;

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
