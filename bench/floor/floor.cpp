// The floor of the stack: the smallest Qt WebEngine program, with engine defaults, logging the
// same events as the program so both are measured the same way.
//   tendro_floor             one window with one view showing a blank page
//   tendro_floor URL...      one window with a tab per address, one view per tab, all loading
//                            at once from the first moment the event loop runs
#include "app/benchlog.h"

#include <QApplication>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

namespace {

// The program's window opens at this size on a fresh home.
constexpr int Width = 831;
constexpr int Height = 619;

void openTabs(QTabWidget *tabs, const QStringList &addresses)
{
    BenchLog::event("launch-start");
    for (const QString &address : addresses) {
        auto *view = new QWebEngineView;
        const QUrl url = QUrl::fromUserInput(address);
        tabs->addTab(view, url.host());
        view->load(url);
    }
    BenchLog::launchReturned(tabs);
}

} // namespace

int main(int argc, char **argv)
{
    BenchLog::init();
    QApplication app(argc, argv);
    const QStringList addresses = QApplication::arguments().mid(1);

    if (addresses.isEmpty()) {
        QWebEngineView view;
        view.setUrl(QUrl(QStringLiteral("about:blank")));
        view.resize(Width, Height);
        BenchLog::watchStartup(&view);
        view.show();
        return app.exec();
    }

    QTabWidget tabs;
    tabs.resize(Width, Height);
    BenchLog::watchStartup(&tabs);
    tabs.show();
    QTimer::singleShot(0, &tabs, [&tabs, addresses] { openTabs(&tabs, addresses); });
    return app.exec();
}
