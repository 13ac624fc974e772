#pragma once

#include <QString>
#include <QtGlobal>

#include "app_export.h"

// What only some features need lives in libraries of its own beside the app library
// (data/app-NAME.so, app-NAME.dll): starting needs neither them nor what they link (the multimedia
// stack, the archive readers). A part is loaded on first use by its full path in the app library's
// own folder, never found through a search path, and stays loaded for the run.

// The entry point `symbol` of part `name`, or null when the part is missing, cannot be loaded or
// lacks it; `why` then says which, for the log.
QFunctionPointer appPartEntry(const QString &name, const char *symbol, QString *why = nullptr);

// Tests look for the parts in another folder; empty: the app library's own again.
TALVOR_APP_API void setAppPartFolder(const QString &folder);
