#pragma once

// How many renderer processes the embedded browsers share at most. A search opens one tab per
// chosen shop, each on a host of its own, and left to itself the engine starts a renderer for
// every one: with all 38 shops that is 42 processes and about 1 GiB. Six renderers hold the
// same 38 loaded tabs in about 700 MiB and load them sooner, since the tabs no longer wait
// for dozens of processes to start on a small machine; fewer than six saves little more
// memory (about 12 MiB a renderer) but lets one crashed or hung page take more tabs down
// with it, as tabs that share a renderer share its fate. Measured with scripts/bench; the
// figures are in bench/RESULTS.md.
constexpr int RendererProcessLimit = 6;

// Gives the engine the limit above, unless the engine flags the user set in
// QTWEBENGINE_CHROMIUM_FLAGS already choose a process model. Call before the application
// object is created: the engine reads its flags once, when it starts.
void LimitRendererProcesses();
