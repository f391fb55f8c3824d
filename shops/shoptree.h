#pragma once

#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>

class TickDelegate;

// The shop node's own copy of its catalogue row, made when the node is created. The encoding
// of the keyword is not part of it: the dialog never builds an address.
struct ShopNodeData {
    QString Category;
    QString Name;
    QString HomeUrl;
    QString SearchUrl;
    // The user's own shop's index among every shop the user can pick; -1 for a catalogue row,
    // which is found by its name.
    int Index = -1;
};

// A shop entry of the tree (level 1, under its category).
class ShopNode : public QTreeWidgetItem {
public:
    static constexpr int Type = QTreeWidgetItem::UserType + 1;

    explicit ShopNode(const ShopNodeData &data);

    const ShopNodeData &record() const { return m_data; }

private:
    ShopNodeData m_data;
};

// The tree of the shop selection dialog. Like the platform's native tree with tick boxes, a
// left button press on a tick box toggles it at once (not on the release, as item views
// otherwise do), and every press is reported after the tree has handled it, so the dialog
// sees the tick as it stands after the press.
class ShopTree : public QTreeWidget {
    Q_OBJECT

public:
    explicit ShopTree(QWidget *parent = nullptr);

    // The node whose tick box lies under `pos` (viewport coordinates), or null.
    QTreeWidgetItem *checkBoxAt(const QPoint &pos) const;
    // The tick box of `node` in viewport coordinates; empty when the node shows none.
    QRect checkBoxRect(const QTreeWidgetItem *node) const;

signals:
    // A mouse button went down over the tree; emitted after the tree has processed it.
    void mouseDown(Qt::MouseButton button, const QPoint &pos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void reportPress(Qt::MouseButton button, const QPoint &pos);

    TickDelegate *m_delegate = nullptr;
};
