#pragma once

#include <QStringList>
#include <QWidget>

#include <array>

class DataLink;
class QToolButton;
class TDataSource;

// A bar of ten buttons that move through and edit the table of a data source. Their enabled
// states follow the table: first and prior while not at its beginning, next and last while not
// at its end, insert and refresh while it can be written, delete while it can be written and
// holds a record, edit while it can be written and is browsing, post and cancel while it is
// being edited. Delete does not ask: the table's own rules ask where asking is wanted.
class TDBNavigator : public QWidget {
    Q_OBJECT

public:
    enum NavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
    static constexpr int ButtonCount = nbRefresh + 1;

    explicit TDBNavigator(QWidget *parent = nullptr);

    void setDataSource(TDataSource *source);
    QToolButton *button(NavigateBtn which) const { return m_buttons[size_t(which)]; }
    // One hint a button, in button order.
    void setHints(const QStringList &hints);
    void setFlat(bool flat);

    // What the button does, whether it is enabled or not. Throws what the table throws.
    void BtnClick(NavigateBtn which);

private:
    void updateButtons();

    DataLink *m_link;
    std::array<QToolButton *, ButtonCount> m_buttons{};
};
