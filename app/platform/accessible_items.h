#pragma once

#include "app_export.h"

class QQmlEngine;

// Makes what screen readers learn from Qt Quick items dependable; call it once the window exists and
// before the event loop runs.
// - Qt Quick looks up its accessibility type once per run and keeps the answer, also the answer
//   "none" it gets while its QML types are not registered yet. A screen reader that asks about the
//   window before the first QML file is loaded (the session is restored first) then finds every
//   name, state and action of that run empty. Importing QtQuick first registers them.
// - The Accessible attached object has no "unavailable" state: a disabled button is announced as
//   usable and its Press action still runs. Every accessible item now reports itself disabled while
//   it is not enabled, and refuses its actions then.
TALVOR_APP_API void prepareAccessibility(QQmlEngine *engine);
