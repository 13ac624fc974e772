/*
 * Supplies help topics and talks to the help service. Topic lists from the saved preference, the
 * compiled-in resource and the server pass through decode, so code after it meets only JSON
 * objects. velkHelpRefresh writes the preference that velkHelpSaved reads at the next load, while
 * shown and openFirst filter and order a list without touching the stored copy. Questions and
 * tickets share post, which reports a failed exchange as none and leaves the HTTP status for the
 * caller to judge.
 */
#include "velk_help.h"

#include "api/api.h"
#include "i18n/i18n.h"
#include "link/velk_net.h"
#include "platform/preferences.h"

#include <QCoroSignal>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

using namespace std::chrono_literals;

namespace {

// One key for every language: a successful refresh replaces the copy, whatever language that copy
// was in.
const QString kSavedKey = QStringLiteral("velk.help.topics");

// Empty while there is no Api instance, so callers check for one before they send anything.
QString helpUrl(const QString &path)
{
    return Api::instance() ? Api::instance()->base() + QStringLiteral("/api/v1/help/") + path : QString();
}

} // namespace

namespace VelkHelp {

QJsonArray decode(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return {};
    // An object without a "topics" array gives an empty list here, the same result as broken JSON.
    // For example, {"topics":[{"id":"a"},5]} yields one topic, because the 5 is dropped below.
    const QJsonArray list = document.isObject() ? document.object().value(u"topics").toArray() : document.array();
    QJsonArray topics;
    for (const QJsonValue &topic : list)
        if (topic.isObject())
            topics.append(topic);
    return topics;
}

QJsonArray builtIn()
{
    // Read and decoded once, at the first call. A resource that will not open leaves an empty list
    // for the rest of the run.
    static const QJsonArray topics = [] {
        QFile file(QStringLiteral(":/Talvor/assets/velk-help-builtin.json"));
        return file.open(QIODevice::ReadOnly) ? decode(QString::fromUtf8(file.readAll())) : QJsonArray();
    }();
    return topics;
}

QString searchText(const QJsonObject &topic)
{
    QStringList parts{topic.value(u"title").toString(), topic.value(u"summary").toString(),
                      topic.value(u"purpose").toString()};
    for (const char *key : {"tags", "steps"})
        for (const QJsonValue &entry : topic.value(QLatin1String(key)).toArray())
            parts.append(entry.toString());
    // The space between parts keeps a search word from matching across the end of one field and
    // the start of the next.
    return parts.join(u' ').toLower();
}

QJsonArray shown(const QJsonArray &topics, const QString &search)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // "  Pay CARD " becomes "pay" and "card", and both must occur, in any order and any field. A
    // search of white space alone leaves no words and so lists everything.
    const QStringList words = search.toLower().split(space, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return topics;
    QJsonArray out;
    for (const QJsonValue &topic : topics) {
        const QString text = searchText(topic.toObject());
        if (std::all_of(words.begin(), words.end(), [&](const QString &word) { return text.contains(word); }))
            out.append(topic);
    }
    return out;
}

QJsonArray openFirst(const QJsonArray &topics, const QString &openId)
{
    if (openId.isEmpty())
        return topics;
    // With ids a, b, c and `openId` b the result is b, a, c. An id that no topic has leaves the
    // order as it was.
    QJsonArray first, rest;
    for (const QJsonValue &topic : topics)
        (topic.toObject().value(u"id").toString() == openId ? first : rest).append(topic);
    for (const QJsonValue &topic : rest)
        first.append(topic);
    return first;
}

QString plainAnswer(const QString &answer) { return QString(answer).remove(QStringLiteral("**")); }

QCoro::Task<std::optional<QJsonObject>> post(QString kind, QJsonObject body)
{
    Api *api = Api::instance();
    if (!api)
        co_return std::nullopt;
    QNetworkRequest request{QUrl(helpUrl(kind))};
    request.setRawHeader("Content-Type", "application/json");
    QPointer<QNetworkReply> reply =
        api->client()->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // The reply is the timer's context object, so the timer dies with it. Aborting makes the reply
    // finish, which wakes the wait below.
    QTimer::singleShot(30s, reply, [reply] {
        if (reply && reply->isRunning())
            reply->abort();
    });
    // A reply that has already finished will not signal again, so waiting for it would never end.
    if (!reply->isFinished())
        co_await qCoro(reply.data(), &QNetworkReply::finished);
    // The reply can be destroyed during the wait; the QPointer is then null.
    if (!reply)
        co_return std::nullopt;
    // Deletion waits for the event loop, so the reads below still find the reply alive.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A 429 or 422 still carries the service's answer; a broken or timed-out exchange carries none.
    const QNetworkReply::NetworkError error = reply->error();
    // Qt numbers connection and proxy errors below ContentAccessDenied and errors about the HTTP
    // answer from there on. A 429 therefore passes, while an aborted request fails even if its
    // status line had arrived.
    if (status == 0 || (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        || error == QNetworkReply::ProtocolFailure)
        co_return std::nullopt;
    const std::optional<QString> text = velkUtf8(reply->readAll());
    if (!text)
        co_return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        co_return std::nullopt;
    QJsonObject answer = document.object();
    // Inserted last, so it replaces any "_status" the service itself sent.
    answer.insert(QStringLiteral("_status"), status);
    co_return answer;
}

} // namespace VelkHelp

QCoro::Task<QJsonArray> velkHelpSaved()
{
    // A saved copy that no longer decodes counts as none.
    if (const std::optional<QString> saved = Preferences::text(kSavedKey)) {
        const QJsonArray topics = VelkHelp::decode(*saved);
        if (!topics.isEmpty())
            co_return topics;
    }
    co_return VelkHelp::builtIn();
}

QCoro::Task<std::optional<QJsonArray>> velkHelpRefresh(QString lang)
{
    if (!Api::instance())
        co_return std::nullopt;
    QUrl url(helpUrl(QStringLiteral("app/") + QStringLiteral(TALVOR_FAMILY_ID)));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("lang"), lang);
    url.setQuery(query);
    const VelkReply reply = co_await velkGet(url, 8s);
    // The language is compared again after the wait, because a switch meanwhile would let the old
    // language overwrite the saved copy.
    if (!reply.ok() || lang != appLang())
        co_return std::nullopt;
    const std::optional<QString> text = velkUtf8(reply.body);
    if (!text)
        co_return std::nullopt;
    const QJsonArray topics = VelkHelp::decode(*text);
    if (topics.isEmpty())
        co_return std::nullopt;
    // Saved as a bare list without the "topics" wrapper, which decode reads equally well. If
    // saving fails the caller gets none, although the topics did arrive.
    if (!Preferences::setText(kSavedKey, QString::fromUtf8(QJsonDocument(topics).toJson(QJsonDocument::Compact))))
        co_return std::nullopt;
    co_return topics;
}
