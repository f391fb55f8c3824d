// Qt's own words in a Chinese program: standard buttons and the page's context menu.
#include "app/qttranslations.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QWebEnginePage>
#include <QAction>

#include "uitest.h"

class TestQtTranslations : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Whatever the system's language says.
        QLocale::setDefault(QLocale::c());
        QVERIFY(InstallQtTranslations(qApp));
    }

    void standardButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("OK") << int(QDialogButtonBox::Ok) << "确定";
        QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << "取消";
        QTest::newRow("Yes") << int(QDialogButtonBox::Yes) << "是(&Y)";
        QTest::newRow("No") << int(QDialogButtonBox::No) << "否(&N)";
    }

    void standardButtons()
    {
        QFETCH(int, button);
        QFETCH(QString, text);
        QDialogButtonBox box{QDialogButtonBox::StandardButtons(button)};
        QCOMPARE(box.button(QDialogButtonBox::StandardButton(button))->text(), text);
    }

    void pageContextMenu()
    {
        QWebEnginePage page;
        QCOMPARE(page.action(QWebEnginePage::Back)->text(), QStringLiteral("后退"));
        QCOMPARE(page.action(QWebEnginePage::Reload)->text(), QStringLiteral("重新加载"));
        QCOMPARE(page.action(QWebEnginePage::Copy)->text(), QStringLiteral("复制"));
    }
};

TENDRO_UI_TEST_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
