#pragma once

// The two functions the host finds in the app library by name.

#include "app_export.h"

class QQuickView;

extern "C" {

// Starts the app logic in `view`; `argv` are the UTF-8 arguments after the program name.
// Returns 0 once the app has taken over the view (it then shows its screens as they are ready).
using TalvorAppStart = int (*)(QQuickView *view, int argc, const char *const *argv);

// The window's close request. The app calls `answer(context)` once it allows the exit.
using TalvorAppExitRequest = void (*)(void (*answer)(void *context), void *context);

TALVOR_APP_API int talvorAppStart(QQuickView *view, int argc, const char *const *argv);
TALVOR_APP_API void talvorAppExitRequest(void (*answer)(void *context), void *context);
}
