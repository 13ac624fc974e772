#pragma once

#include <QString>

#include "app_export.h"

// Opens web pages, telephone numbers and e-mail addresses in the system's handler.
namespace UrlLauncher {

// Links from a server open only with a scheme a browser, dialler or mail client handles,
// so a hostile answer cannot start a local program through a file: or custom scheme.
TALVOR_APP_API bool isSafeServerLink(const QString &url);

// Returns whether a handler was started.
bool open(const QString &url, bool fromServer = true);

} // namespace UrlLauncher
