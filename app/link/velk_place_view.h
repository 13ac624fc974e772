#pragma once

#include <QJsonObject>
#include <QVariantMap>

#include "app_export.h"

// What the view needs to draw one placement, read once from the server's object: its kind, its
// texts trimmed, its colours resolved, its buttons and cards. Keys:
//   id, pos, kind ("text", "image", "video", "countdown", "buttons", "cards", "quote"; "slider"
//   draws as "cards"), title, text, label, url, src, link, alt, caption, until, after, by,
//   gradient (bool), bg1, bg2, fg (colours; fg is the theme's on-surface colour without a gradient),
//   buttons (label, url, primary), cards (url, img, icon, title, text).
TALVOR_APP_API QVariantMap velkPlaceView(const QJsonObject &placement);

// The member in its text form with white space removed at both ends; absent: empty.
QString velkPlaceText(const QJsonObject &placement, const QString &key);
