#pragma once

#include <QString>

#include "app_export.h"

// The family layer's own texts (apps page, self-update, shared profile, help centre) in twelve
// languages; other languages, and texts the table lacks, fall back to the app's t().
TALVOR_APP_API QString rt(const QString &text);

struct VelkApp;

// The app's description in the current language: its registry translation when there is one,
// else rt() of the English text.
TALVOR_APP_API QString velkAbout(const VelkApp &app);
