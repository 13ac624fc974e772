#pragma once

// What leaves the app library: the host's two entry points and what the tests and benchmarks link
// against. Everything else is hidden, so loading the library binds far fewer symbols.
// Plain compiler attributes rather than Qt's macros: Qt-free sources (the Windows helpers) include
// app headers too.
#if defined(_WIN32)
#if defined(TALVOR_APP_LIBRARY)
#define TALVOR_APP_API __declspec(dllexport)
#else
#define TALVOR_APP_API __declspec(dllimport)
#endif
#else
#define TALVOR_APP_API __attribute__((visibility("default")))
#endif
