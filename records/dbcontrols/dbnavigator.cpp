#include "records/dbcontrols/dbnavigator.h"

#include "platform/db/dbtable.h"
#include "platform/errors.h"
#include "records/dbcontrols/datalink.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

namespace {

constexpr int GlyphSize = 16;

void triangle(QPainter &painter, qreal tipX, bool pointsLeft)
{
    const qreal baseX = pointsLeft ? tipX + 5 : tipX - 5;
    QPainterPath path;
    path.moveTo(tipX, 8);
    path.lineTo(baseX, 3);
    path.lineTo(baseX, 13);
    path.closeSubpath();
    painter.drawPath(path);
}

void drawGlyph(QPainter &painter, TDBNavigator::NavigateBtn which)
{
    const QColor ink(0x20, 0x20, 0x20);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    switch (which) {
    case TDBNavigator::nbFirst:
        painter.drawRect(QRectF(4, 3, 2, 10));
        triangle(painter, 6.5, true);
        break;
    case TDBNavigator::nbPrior:
        triangle(painter, 5.5, true);
        break;
    case TDBNavigator::nbNext:
        triangle(painter, 10.5, false);
        break;
    case TDBNavigator::nbLast:
        triangle(painter, 9.5, false);
        painter.drawRect(QRectF(10, 3, 2, 10));
        break;
    case TDBNavigator::nbInsert:
        painter.drawRect(QRectF(3, 7, 10, 2));
        painter.drawRect(QRectF(7, 3, 2, 10));
        break;
    case TDBNavigator::nbDelete:
        painter.drawRect(QRectF(3, 7, 10, 2));
        break;
    case TDBNavigator::nbEdit: {
        QPainterPath path;
        path.moveTo(8, 3);
        path.lineTo(13, 12);
        path.lineTo(3, 12);
        path.closeSubpath();
        painter.drawPath(path);
        break;
    }
    case TDBNavigator::nbPost:
        painter.setPen(QPen(QColor(0x10, 0x80, 0x10), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
        break;
    case TDBNavigator::nbCancel:
        painter.setPen(QPen(QColor(0xb0, 0x20, 0x20), 2.2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(4, 4), QPointF(12, 12));
        painter.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case TDBNavigator::nbRefresh: {
        painter.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 300 * 16);
        QPainterPath head;
        head.moveTo(10.5, 1.5);
        head.lineTo(14, 4.5);
        head.lineTo(9.5, 6);
        head.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawPath(head);
        break;
    }
    }
}

QIcon glyph(TDBNavigator::NavigateBtn which)
{
    QPixmap picture(GlyphSize, GlyphSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    drawGlyph(painter, which);
    painter.end();
    return QIcon(picture);
}

} // namespace

TDBNavigator::TDBNavigator(QWidget *parent)
    : QWidget(parent)
    , m_link(new DataLink(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < ButtonCount; ++i) {
        const auto which = NavigateBtn(i);
        auto *button = new QToolButton(this);
        button->setIcon(glyph(which));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The buttons never take the focus, so an edit keeps its text until the table asks.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, [this, which] { runCommand([this, which] { BtnClick(which); }); });
        layout->addWidget(button);
        m_buttons[size_t(i)] = button;
    }
    connect(m_link, &DataLink::dataChange, this, &TDBNavigator::updateButtons);
    connect(m_link, &DataLink::editingChange, this, &TDBNavigator::updateButtons);
    updateButtons();
}

void TDBNavigator::setDataSource(TDataSource *source)
{
    m_link->setDataSource(source);
    updateButtons();
}

void TDBNavigator::setHints(const QStringList &hints)
{
    for (int i = 0; i < ButtonCount && i < hints.size(); ++i)
        m_buttons[size_t(i)]->setToolTip(hints[i]);
}

void TDBNavigator::setFlat(bool flat)
{
    for (QToolButton *button : m_buttons)
        button->setAutoRaise(flat);
}

void TDBNavigator::updateButtons()
{
    const TDbTable *table = m_link->dataSet();
    const bool active = table && table->active();
    const bool canModify = active && table->canModify();
    const bool editing = active && table->editing();
    m_buttons[nbFirst]->setEnabled(active && !table->bof());
    m_buttons[nbPrior]->setEnabled(active && !table->bof());
    m_buttons[nbNext]->setEnabled(active && !table->eof());
    m_buttons[nbLast]->setEnabled(active && !table->eof());
    m_buttons[nbInsert]->setEnabled(canModify);
    m_buttons[nbDelete]->setEnabled(canModify && !(table->bof() && table->eof()));
    m_buttons[nbEdit]->setEnabled(canModify && !editing);
    m_buttons[nbPost]->setEnabled(canModify && editing);
    m_buttons[nbCancel]->setEnabled(canModify && editing);
    m_buttons[nbRefresh]->setEnabled(canModify);
}

void TDBNavigator::BtnClick(NavigateBtn which)
{
    TDbTable *table = m_link->dataSet();
    if (!table)
        return;
    switch (which) {
    case nbFirst: table->first(); break;
    case nbPrior: table->prior(); break;
    case nbNext: table->next(); break;
    case nbLast: table->last(); break;
    case nbInsert: table->insert(); break;
    case nbDelete: table->deleteRecord(); break;
    case nbEdit: table->edit(); break;
    case nbPost: table->post(); break;
    case nbCancel: table->cancel(); break;
    case nbRefresh: table->refresh(); break;
    }
}
