#pragma once

// How many renderer processes the embedded browsers share at most. A search opens one tab per
// chosen shop, each on a host of its own, and left to itself the engine starts a renderer for
// every one: with all 38 shops that is 42 processes and about 1 GiB. Four renderers hold the
// same 38 loaded tabs in about 680 MiB and load them sooner, as the tabs no longer wait for
// dozens of processes to start on a small machine; the search press returns sooner too, as
// fewer processes start while it creates the tabs (with six or more it came near 100 ms on
// two cores). The price: tabs that share a renderer share its fate, so one page that crashes
// or hangs its renderer takes about a quarter of the search with it; each such tab shows the
// crash marker and can be reloaded from its menu. Measured with scripts/bench; the figures
// are in bench/RESULTS.md.
constexpr int RendererProcessLimit = 4;

// Gives the engine the limit above, unless the engine flags the user set in
// QTWEBENGINE_CHROMIUM_FLAGS already choose a process model. Call before the application
// object is created: the engine reads its flags once, when it starts.
void LimitRendererProcesses();
