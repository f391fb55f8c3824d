#include "browse/findbar.h"

#include "platform/webbrowser.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>

FindBar::FindBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FindBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);

    auto *label = new QLabel(QStringLiteral("查找："), this);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("FindField"));
    m_field->setPlaceholderText(QStringLiteral("在本页中查找"));
    m_field->setClearButtonEnabled(true);
    m_field->setMinimumWidth(200);
    m_field->installEventFilter(this);
    label->setBuddy(m_field);

    const auto button = [this](const char *name, QStyle::StandardPixmap icon, const QString &tip) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(tip);
        b->setAutoRaise(true);
        return b;
    };
    m_previous = button("FindPrevious", QStyle::SP_ArrowUp, QStringLiteral("上一个（Shift+F3）"));
    m_next = button("FindNext", QStyle::SP_ArrowDown, QStringLiteral("下一个（F3）"));
    m_case = new QCheckBox(QStringLiteral("区分大小写"), this);
    m_case->setObjectName(QStringLiteral("FindCase"));
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("FindCount"));
    m_close = button("FindClose", QStyle::SP_TitleBarCloseButton, QStringLiteral("关闭查找栏（Esc）"));

    layout->addWidget(label);
    layout->addWidget(m_field);
    layout->addWidget(m_previous);
    layout->addWidget(m_next);
    layout->addWidget(m_case);
    layout->addWidget(m_count);
    layout->addStretch(1);
    layout->addWidget(m_close);

    connect(m_field, &QLineEdit::textChanged, this, [this] { find(false); });
    connect(m_next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(m_previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(m_case, &QCheckBox::toggled, this, [this] {
        // The marks of the other spelling go first, or the count would mix both.
        clearMarks();
        find(false);
    });
    connect(m_close, &QToolButton::clicked, this, &FindBar::close);
    hide();
}

void FindBar::setBrowser(TWebBrowser *browser)
{
    if (browser == m_browser)
        return;
    clearMarks();
    if (m_browser)
        disconnect(m_browser->page(), nullptr, this, nullptr);
    m_browser = browser;
    m_count->clear();
    if (m_browser && isVisible() && !m_field->text().isEmpty())
        find(false);
}

void FindBar::open()
{
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
    if (!m_field->text().isEmpty())
        find(false);
}

void FindBar::findNext()
{
    if (!isVisible()) {
        open();
        return;
    }
    find(false);
}

void FindBar::findPrevious()
{
    if (!isVisible()) {
        open();
        return;
    }
    find(true);
}

void FindBar::close()
{
    clearMarks();
    m_count->clear();
    hide();
    if (m_browser)
        m_browser->setFocus(Qt::OtherFocusReason);
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            find(key->modifiers() & Qt::ShiftModifier);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FindBar::find(bool backward)
{
    if (!m_browser)
        return;
    const QString text = m_field->text();
    if (text.isEmpty()) {
        clearMarks();
        m_count->clear();
        return;
    }
    QWebEnginePage::FindFlags flags;
    if (backward)
        flags |= QWebEnginePage::FindBackward;
    if (m_case->isChecked())
        flags |= QWebEnginePage::FindCaseSensitively;
    QPointer<FindBar> self(this);
    QPointer<TWebBrowser> searched(m_browser);
    m_browser->page()->findText(text, flags, [self, searched, text](const QWebEngineFindTextResult &result) {
        // An answer for a page no longer searched, or for an older text, is dropped.
        if (self && searched && self->m_browser == searched && self->m_field->text() == text)
            self->showResult(result);
    });
}

void FindBar::showResult(const QWebEngineFindTextResult &result)
{
    if (m_field->text().isEmpty())
        return;
    if (result.numberOfMatches() == 0) {
        m_count->setText(QStringLiteral("找不到"));
        m_field->setStyleSheet(QStringLiteral("QLineEdit { background: #f6d4d4; }"));
        return;
    }
    m_field->setStyleSheet(QString());
    m_count->setText(QStringLiteral("第 %1 个，共 %2 个").arg(result.activeMatch()).arg(result.numberOfMatches()));
}

void FindBar::clearMarks()
{
    m_field->setStyleSheet(QString());
    if (m_browser)
        m_browser->page()->findText(QString());
}
