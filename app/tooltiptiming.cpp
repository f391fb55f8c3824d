#include "app/tooltiptiming.h"

#include <QApplication>
#include <QHelpEvent>
#include <QProxyStyle>
#include <QToolTip>
#include <QWidget>

namespace {

int g_delayMs = 700;
int g_durationMs = 10000;

class TooltipStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return g_delayMs;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Shows every tooltip for the set duration; Qt would otherwise scale it with the text length.
class TooltipDuration : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->toolTip().isEmpty() || widget->toolTipDuration() > 0)
            return false;
        auto *help = static_cast<QHelpEvent *>(event);
        QToolTip::showText(help->globalPos(), widget->toolTip(), widget, {}, g_durationMs);
        return true;
    }
};

} // namespace

void setTooltipTiming(int delayMs, int durationMs)
{
    g_delayMs = delayMs;
    g_durationMs = durationMs;
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    QApplication::setStyle(new TooltipStyle(QApplication::style()->name()));
    qApp->installEventFilter(new TooltipDuration(qApp));
}
