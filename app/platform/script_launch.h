#pragma once

#include <QString>

#include "app_export.h"

// Starts an update's apply script detached, so that it outlives the app: PowerShell on Windows,
// /bin/sh elsewhere. True when it started.
TALVOR_APP_API bool startApplyScript(const QString &script);
