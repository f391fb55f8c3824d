#pragma once

#include <QUrl>

// Which addresses a page may reach. Pages are written by strangers: an address that leaves
// the program is dispatched by the desktop by its scheme, to whatever program claims it.
namespace LinkPolicy {

// Only web addresses may be handed to the desktop (the user's own browser).
bool mayLeaveProgram(const QUrl &url);

// Addresses the embedded engine shows itself. Anything else would go to the desktop, and is
// refused.
bool mayShowInBrowser(const QUrl &url);

// Addresses a link may open in a tab of its own: web pages and the source of one.
bool mayOpenInTab(const QUrl &url);

} // namespace LinkPolicy
