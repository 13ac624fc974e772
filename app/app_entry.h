#pragma once

// The two functions the host finds in the app library by name.

class QQuickView;

#if defined(_WIN32)
#define TALVOR_APP_EXPORT __declspec(dllexport)
#else
#define TALVOR_APP_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// Starts the app logic in `view`; `argv` are the UTF-8 arguments after the program name.
// Returns 0 once the app has taken over the view (it then shows its screens as they are ready).
using TalvorAppStart = int (*)(QQuickView *view, int argc, const char *const *argv);

// The window's close request. The app calls `answer(context)` once it allows the exit.
using TalvorAppExitRequest = void (*)(void (*answer)(void *context), void *context);

TALVOR_APP_EXPORT int talvorAppStart(QQuickView *view, int argc, const char *const *argv);
TALVOR_APP_EXPORT void talvorAppExitRequest(void (*answer)(void *context), void *context);
}
