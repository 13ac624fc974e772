#pragma once

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "app_export.h"

// The family's help service: help topics (loose JSON objects) kept on the device, fetched from the
// platform, searched, and the service's question and ticket calls.

// The topics to show before any network answer: the saved copy, else the built-in document.
TALVOR_APP_API QCoro::Task<QJsonArray> velkHelpSaved();

// The server's topics in the language `lang` where it has them (English otherwise), saved as the new
// copy on the device; none on any failure or an empty list, and when the app's language is no longer
// `lang` by the time they come (nothing is saved then).
TALVOR_APP_API QCoro::Task<std::optional<QJsonArray>> velkHelpRefresh(QString lang);

namespace VelkHelp {

// A help document (an object with "topics", or a bare list) to its topics; anything else is empty.
TALVOR_APP_API QJsonArray decode(const QString &text);

// POSTs `body` as JSON to "/api/v1/help/" + kind and gives the answer object with its HTTP status
// under "_status"; none when no JSON object came back.
QCoro::Task<std::optional<QJsonObject>> post(QString kind, QJsonObject body);

// The document compiled into the app, for a first start without network.
QJsonArray builtIn();

// What a search looks through: title, summary, purpose, tags and steps, lower-cased.
TALVOR_APP_API QString searchText(const QJsonObject &topic);

// The topics holding every word of `search` (words split at white space, any case, substring match).
TALVOR_APP_API QJsonArray shown(const QJsonArray &topics, const QString &search);

// `topics` with those whose "id" is `openId` moved to the front, each group in its own order.
TALVOR_APP_API QJsonArray openFirst(const QJsonArray &topics, const QString &openId);

// An answer as shown: plain text with the bold markers "**" taken out.
TALVOR_APP_API QString plainAnswer(const QString &answer);

} // namespace VelkHelp
