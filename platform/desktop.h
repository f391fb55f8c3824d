#pragma once

#include <QString>

#include <functional>

// Opening a file or an address with the desktop's associated program (the user's web browser
// for a web address). Tests replace the handler so that nothing is started.
namespace Desktop {

using OpenUrlHandler = std::function<void(const QString &address)>;

// Replaces the handler; returns the previous one. An empty handler restores the desktop's.
OpenUrlHandler setOpenUrlHandler(OpenUrlHandler handler);

// Hands `address` (a web address, or an absolute path of a local file) to the handler. Whether
// the desktop could open it is not reported.
void openUrl(const QString &address);

} // namespace Desktop
