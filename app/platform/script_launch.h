#pragma once

#include <QString>

// Starts an update's apply script detached, so that it outlives the app: PowerShell on Windows,
// /bin/sh elsewhere. True when it started.
bool startApplyScript(const QString &script);
