#pragma once

#include "platform/messages.h"

// Shows a message as a modal message box captioned with the application title. The owner is
// the message's window, or the active window when it has none.
Messages::Answer showMessageBox(const Messages::Message &message);
