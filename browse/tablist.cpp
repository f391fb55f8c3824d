#include "browse/tablist.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int IndexRole = Qt::UserRole + 1;

QString rowText(const TabListEntry &entry)
{
    QString text = entry.openedFromLink ? QStringLiteral("↳ ") + entry.name : entry.name;
    text += QStringLiteral("　[") + entry.state + QLatin1Char(']');
    if (!entry.title.isEmpty())
        text += QStringLiteral("　") + entry.title;
    return text;
}

} // namespace

TabListPopup::TabListPopup(const QList<TabListEntry> &entries, int current, QWidget *parent)
    : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("TabListPopup"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("TabListFilter"));
    m_filter->setPlaceholderText(QStringLiteral("输入网店名称或网页标题筛选"));
    m_filter->setClearButtonEnabled(true);
    m_filter->installEventFilter(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("TabListView"));
    m_list->setUniformItemSizes(true);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_filter);
    layout->addWidget(m_list);

    for (int i = 0; i < entries.size(); ++i) {
        auto *item = new QListWidgetItem(QStringLiteral("%1. ").arg(i + 1) + rowText(entries.at(i)), m_list);
        item->setData(IndexRole, i);
        item->setToolTip(entries.at(i).title);
        if (i == current) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
            m_list->setCurrentItem(item);
        }
    }
    connect(m_filter, &QLineEdit::textChanged, this, &TabListPopup::applyFilter);
    connect(m_list, &QListWidget::itemActivated, this, [this] { choose(); });
    connect(m_list, &QListWidget::itemClicked, this, [this] { choose(); });

    const int rows = std::min<int>(int(entries.size()), 20);
    resize(420, m_filter->sizeHint().height() + 14 + std::max(rows, 3) * m_list->sizeHintForRow(0) + 8);
    m_filter->setFocus();
}

bool TabListPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_filter && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // The arrows move through the list while the typing stays in the field.
            QApplication::sendEvent(m_list, event);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            choose();
            return true;
        case Qt::Key_Escape:
            close();
            return true;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TabListPopup::applyFilter(const QString &text)
{
    const QString wanted = text.trimmed();
    QListWidgetItem *first = nullptr;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        const bool shown = wanted.isEmpty() || item->text().contains(wanted, Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (shown && !first)
            first = item;
    }
    // The first match is the one Enter takes, unless the current row still matches.
    if (!m_list->currentItem() || m_list->currentItem()->isHidden())
        m_list->setCurrentItem(first);
}

void TabListPopup::choose()
{
    QListWidgetItem *item = m_list->currentItem();
    if (!item || item->isHidden())
        return;
    const int index = item->data(IndexRole).toInt();
    close();
    emit chosen(index);
}

TabListButton::TabListButton(EntriesProvider entries, std::function<int()> current, QWidget *parent)
    : QToolButton(parent)
    , m_entries(std::move(entries))
    , m_current(std::move(current))
{
    setObjectName(QStringLiteral("TabListButton"));
    setArrowType(Qt::DownArrow);
    setAutoRaise(true);
    setToolTip(QStringLiteral("列出所有页"));
    setStatusTip(toolTip());
    connect(this, &QToolButton::clicked, this, &TabListButton::showList);
}

void TabListButton::showList()
{
    const QList<TabListEntry> entries = m_entries();
    if (entries.isEmpty())
        return;
    m_popup = new TabListPopup(entries, m_current(), this);
    connect(m_popup, &TabListPopup::chosen, this, &TabListButton::tabChosen);
    // Below the button, right-aligned with it, kept on the screen.
    QPoint place = mapToGlobal(QPoint(width() - m_popup->width(), height()));
    if (QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        place.setX(std::clamp(place.x(), area.left(), std::max(area.left(), area.right() - m_popup->width())));
        place.setY(std::min(place.y(), std::max(area.top(), area.bottom() - m_popup->height())));
    }
    m_popup->move(place);
    m_popup->show();
    m_popup->filter()->setFocus(Qt::PopupFocusReason);
}
