#pragma once

#include <QList>

class QWebEngineView;
class QWidget;

// An opt-in event log for the benchmarks under bench/: with TENDRO_BENCH_LOG=<file> in the
// environment, the program appends one line per event to that file,
//   <CLOCK_MONOTONIC in ns> <CPU time of the calling thread in ns> <event> [detail]
// so a driver that noted the same clock when it started the process can tell how long each
// step took, and how much of that the thread spent working. Without the variable every call returns after testing one flag: the normal run
// pays nothing else.
namespace BenchLog {

// Reads the environment once; call first thing in main. Logs "main".
void init();
bool enabled();

// Appends one event line.
void event(const char *name, const char *detail = nullptr);

// Logs "painted" once the first expose of `window` has been painted and flushed, and "idle"
// at the first moment after that when the event loop has nothing left to do. Call before the
// window is shown.
void watchStartup(QWidget *window);

// Logs "launch-end" (the launch has returned), then each view's first finished load as
// "loaded <n> ok|failed" and "loaded-all" after the last one, with the longest stretch the
// user-interface thread spent without returning to its event loop in between ("ui-stall").
// The views are the browsers found under `container`.
void launchReturned(QWidget *container);
void watchLoads(const QList<QWebEngineView *> &views);

} // namespace BenchLog
