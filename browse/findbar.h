#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QWebEngineFindTextResult;
class TWebBrowser;

// The find bar under the result tabs: searches the page of the current tab as the user types,
// moves to the next or previous match, and says how many there are.
class FindBar : public QWidget {
    Q_OBJECT

public:
    explicit FindBar(QWidget *parent = nullptr);

    // The page searched from now on; the marks of the previous one are cleared.
    void setBrowser(TWebBrowser *browser);

    // Shows the bar with the focus in its field, the text selected.
    void open();
    void findNext();
    void findPrevious();
    // Hides the bar, clears the page's marks and gives the focus back to the page.
    void close();

    QLineEdit *field() const { return m_field; }
    QLabel *countLabel() const { return m_count; }
    QCheckBox *caseOption() const { return m_case; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void find(bool backward);
    void showResult(const QWebEngineFindTextResult &result);
    void clearMarks();

    QPointer<TWebBrowser> m_browser;
    QLineEdit *m_field = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QLabel *m_count = nullptr;
    QCheckBox *m_case = nullptr;
    QToolButton *m_close = nullptr;
};
