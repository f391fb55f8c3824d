#include "shops/shoptree.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>

// Leaves mouse ticking to the tree (which ticks on the press); keyboard ticking stays with the
// delegate, so the space key toggles the current node alone.
class TickDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    using QStyledItemDelegate::initStyleOption;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return false;
        default:
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        }
    }
};

ShopNode::ShopNode(const ShopNodeData &data)
    : QTreeWidgetItem(Type)
    , m_data(data)
{
}

ShopTree::ShopTree(QWidget *parent)
    : QTreeWidget(parent)
    , m_delegate(new TickDelegate(this))
{
    setItemDelegate(m_delegate);
}

QRect ShopTree::checkBoxRect(const QTreeWidgetItem *node) const
{
    const QModelIndex index = indexFromItem(node);
    if (!index.isValid())
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    m_delegate->initStyleOption(&option, index);
    if (!option.features.testFlag(QStyleOptionViewItem::HasCheckIndicator))
        return {};
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

QTreeWidgetItem *ShopTree::checkBoxAt(const QPoint &pos) const
{
    QTreeWidgetItem *node = itemAt(pos);
    if (node && checkBoxRect(node).contains(pos))
        return node;
    return nullptr;
}

void ShopTree::mousePressEvent(QMouseEvent *event)
{
    QTreeWidget::mousePressEvent(event);
    reportPress(event->button(), event->position().toPoint());
}

void ShopTree::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click on a tick box toggles it again, as the first did;
    // it must not also expand or collapse the node.
    const QPoint pos = event->position().toPoint();
    if (checkBoxAt(pos)) {
        reportPress(event->button(), pos);
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

void ShopTree::reportPress(Qt::MouseButton button, const QPoint &pos)
{
    if (button == Qt::LeftButton) {
        if (QTreeWidgetItem *node = checkBoxAt(pos))
            node->setCheckState(0, node->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    emit mouseDown(button, pos);
}
