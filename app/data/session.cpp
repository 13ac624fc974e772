/*
 * Keeps the chosen store, its token and its account in step between memory, Preferences and the
 * secret store. init() restores them at start, openStore() switches stores, account() serves both
 * sign-in and registration, and signOut() drops the current store's login. m_tokens holds this
 * server's tokens by store slug, while the Api holds just the one in use. Because the store can
 * change or the session vanish during a wait, the coroutines note the slug beforehand and check a
 * QPointer afterwards.
 */
#include "session.h"

#include "api/api.h"
#include "data/cart.h"
#include "data/json_text.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"

#include <QJsonDocument>
#include <QPointer>
#include <QUrl>
#include <stdexcept>

namespace {

Session *s_instance = nullptr;
const QString kStoreKey = QStringLiteral("shop.store");
const QString kTokensKey = QStringLiteral("shop.tokens");
const QString kUnreachable = QStringLiteral("Could not reach TALVOR — check your internet connection.");

// One saved account per store, so switching back to a store can show its account before the server
// answers.
QString meKey(const QString &slug) { return QStringLiteral("shop.me.") + slug; }

// Tokens are kept per server that issued them, {"<base URL>": {"<slug>": "<token>"}}, and only ever
// sent back to it.
QString issuerKey(const QString &base)
{
    // A base address with and without its closing slash must give the same key, or saved tokens
    // would not be found again.
    return QUrl(base).adjusted(QUrl::StripTrailingSlash).toString();
}

// Tokens of the server at `own` from the saved entry, the other servers' entries in `others`.
// Tokens saved by an earlier version ({"<slug>": "<token>"}) were all issued by the built-in server.
// `upgraded` tells whether the entry had that earlier form.
QMap<QString, QString> tokensFor(const QJsonObject &saved, const QString &own, QJsonObject &others,
                                 bool &upgraded)
{
    QJsonObject byIssuer;
    QJsonObject earlier;
    for (auto it = saved.begin(); it != saved.end(); ++it) {
        // The value's type tells the two forms apart: an object is a server's entry, anything else
        // a single token under its slug. One entry may mix both.
        if (it.value().isObject())
            byIssuer.insert(issuerKey(it.key()), it.value());
        else
            earlier.insert(it.key(), it.value());
    }
    upgraded = !earlier.isEmpty();
    if (upgraded) {
        const QString builtIn = issuerKey(QStringLiteral(TALVOR_BASE_URL));
        QJsonObject merged = byIssuer.value(builtIn).toObject();
        for (auto it = earlier.begin(); it != earlier.end(); ++it) {
            // A token already filed under the server wins: with "root" as "t1" in the earlier form
            // and "t2" in the newer one, "t2" stays.
            if (!merged.contains(it.key()))
                merged.insert(it.key(), it.value());
        }
        byIssuer.insert(builtIn, merged);
    }
    QMap<QString, QString> tokens;
    // take() also removes this server's entry, so what remains is exactly the other servers'
    // share.
    const QJsonObject mine = byIssuer.take(own).toObject();
    for (auto it = mine.begin(); it != mine.end(); ++it)
        tokens.insert(it.key(), jsonText(it.value()));
    others = byIssuer;
    return tokens;
}

QJsonObject parseObject(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Throwing lets the callers' catch blocks treat damaged text as nothing saved.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw std::runtime_error("not a JSON object");
    return doc.object();
}

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

Session::Session(Api *api, QObject *parent) : QObject(parent), m_api(api) {}

Session *Session::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    return s_instance;
}

void Session::setInstance(Session *session) { s_instance = session; }
Session *Session::instance() { return s_instance; }

// Names the current store in token lookups, Preferences keys and requests; "root" stands in until
// a store is chosen.
QString Session::slug() const
{
    if (!m_store || !m_store->contains(u"slug"))
        return QStringLiteral("root");
    return jsonText(m_store->value(u"slug"));
}

QString Session::storeName() const { return m_store ? jsonText(m_store->value(u"name")) : QString(); }

QString Session::name() const { return m_me ? jsonText(m_me->value(u"name")) : QString(); }

// Both are needed: with a token but no account yet, the user counts as signed out until
// refreshMe() brings the account.
bool Session::signedIn() const { return m_me.has_value() && m_api->token().has_value(); }

QCoro::Task<> Session::init()
{
    QPointer<Session> self(this);
    try {
        if (const auto saved = Preferences::text(kStoreKey))
            m_store = parseObject(*saved);

        std::optional<QString> secret = co_await SecretStore::instance().read(kTokensKey);
        if (!self)
            co_return;
        if (!secret) {
            if (const auto legacy = Preferences::text(kTokensKey)) {
                // Tokens left in the clear by an earlier version move to the secret store. They leave
                // the preference store even when the secret store is missing: then they last this run only.
                co_await SecretStore::instance().write(kTokensKey, *legacy);
                if (!self)
                    co_return;
                // Removed after the write has ended, so an app closed in between finds the old
                // copy at its next start.
                Preferences::remove(kTokensKey);
                secret = legacy;
            }
        }
        if (secret) {
            bool upgraded = false;
            // The other servers' tokens are kept aside unused, so that saveTokens() can write them
            // back.
            m_tokens = tokensFor(parseObject(*secret), issuerKey(m_api->base()), m_otherServersTokens, upgraded);
            if (upgraded) {
                co_await saveTokens();
                if (!self)
                    co_return;
            }
        }
        // The token comes before restoreMe(), which restores no account without one.
        m_api->setToken(m_store && m_tokens.contains(slug()) ? std::optional(m_tokens.value(slug()))
                                                              : std::nullopt);
        restoreMe();
    } catch (...) {
        // A damaged entry restores nothing from that point on.
    }
    if (!self)
        co_return;
    // Reached after a damaged entry too, so loading always ends while the session exists, if need
    // be with nobody signed in.
    m_loaded = true;
    emit changed();
    // Not awaited: start-up goes on with the saved account, and a fresh one replaces it when the
    // answer arrives.
    if (m_api->token())
        refreshMe();
}

void Session::restoreMe()
{
    // Throws on damaged text; both callers catch that and go on without an account.
    if (const auto saved = Preferences::text(meKey(slug())); saved && m_api->token())
        m_me = parseObject(*saved);
}

QCoro::Task<> Session::openStore(QJsonObject entry)
{
    QJsonObject record;
    record.insert("slug", entry.value("slug"));
    record.insert("name", entry.value("name"));
    for (const char *key : {"tagline", "logo"}) {
        const QJsonValue value = entry.value(QLatin1String(key));
        // A missing or null tagline or logo is stored as empty text, so the record has both
        // members.
        record.insert(QLatin1String(key), value.isUndefined() || value.isNull() ? QJsonValue("") : value);
    }
    // Order matters: slug() reads m_store, the token is looked up by that slug, and restoreMe()
    // needs both. The old account is reset because restoreMe() leaves m_me alone when it finds
    // nothing.
    m_store = record;
    const QString key = slug();
    m_api->setToken(m_tokens.contains(key) ? std::optional(m_tokens.value(key)) : std::nullopt);
    m_me.reset();
    try {
        Preferences::setText(kStoreKey, compact(record));
        restoreMe();
    } catch (...) {
    }
    emit changed();
    if (m_api->token())
        refreshMe();
    co_return;
}

void Session::storeInfo(const QJsonObject &info)
{
    // Details of another store are ignored. The contains() test is needed because a missing slug
    // reads as empty text, which would match a store whose slug is empty.
    if (!m_store || jsonText(info.value("slug")) != slug() || !info.contains(u"slug"))
        return;
    // Merged member by member: what `info` does not mention keeps its value.
    for (auto it = info.begin(); it != info.end(); ++it)
        m_store->insert(it.key(), it.value());
    Preferences::setText(kStoreKey, compact(*m_store));
}

// An empty result means there is nothing to report, otherwise it is the text to show: the server's
// own message for an ApiException, kUnreachable for other failures.
QCoro::Task<std::optional<QString>> Session::account(QString path, QJsonObject body)
{
    QPointer<Session> self(this);
    // Taken before the wait, so token and account are filed under the store that was asked even if
    // slug() has changed by the time the answer comes.
    const QString storeSlug = slug();
    body.insert("store", storeSlug);
    try {
        const QJsonObject reply = co_await m_api->postJson(path, body);
        if (!self)
            co_return std::nullopt;
        const QJsonValue token = reply.value("token");
        const QJsonValue me = reply.value("me");
        // Another store may have been chosen meanwhile: the answer is kept for the store it was asked
        // for and signs nobody in to the store shown now.
        const bool current = slug() == storeSlug;
        if (current)
            m_api->setToken(token.isString() ? std::optional(token.toString()) : std::nullopt);
        // Filed even when another store is showing; openStore() finds it on the way back.
        if (token.isString())
            m_tokens.insert(storeSlug, token.toString());
        if (!me.isObject())
            co_return kUnreachable;
        if (current)
            m_me = me.toObject();
        co_await saveTokens();
        if (!self)
            co_return std::nullopt;
        saveMe(storeSlug, me.toObject());
        emit changed();
        co_return std::nullopt;
    } catch (const ApiException &e) {
        co_return e.message;
    } catch (...) {
        co_return kUnreachable;
    }
}

QCoro::Task<std::optional<QString>> Session::signIn(QString login, QString password)
{
    QJsonObject body;
    body.insert("login", login.trimmed());
    // Sent exactly as typed, unlike the login, since spaces can be part of a password.
    body.insert("password", password);
    co_return co_await account(QStringLiteral("/api/v1/shop/login"), body);
}

QCoro::Task<std::optional<QString>> Session::registerAccount(QString name, QString phone, QString email,
                                                             QString password)
{
    QJsonObject body;
    body.insert("name", name.trimmed());
    body.insert("phone", phone.trimmed());
    body.insert("email", email.trimmed());
    body.insert("password", password);
    co_return co_await account(QStringLiteral("/api/v1/shop/register"), body);
}

QCoro::Task<> Session::refreshMe()
{
    QPointer<Session> self(this);
    const QString asked = slug();
    // Carried out of the handler in a flag because C++ does not allow co_await inside a catch
    // block.
    bool tokenRefused = false;
    try {
        const QJsonObject reply = co_await m_api->get(QStringLiteral("/api/v1/shop/me"));
        // An answer for a store that is no longer chosen belongs to nobody.
        if (!self || slug() != asked || !reply.value("me").isObject())
            co_return;
        m_me = reply.value("me").toObject();
        saveMe(asked, *m_me);
        emit changed();
    } catch (const ApiException &e) {
        // Only a 401 ends the login. Other failures, such as being offline or a 500, leave the
        // saved account in place.
        tokenRefused = e.status == 401;
    } catch (...) {
    }
    if (tokenRefused && self && slug() == asked)
        co_await signOut();
}

QCoro::Task<> Session::signOut()
{
    QPointer<Session> self(this);
    // Noted before the wait: the store may change while the tokens are saved, and the account
    // removed below must be this one's. Signing out is local; no request goes to the server.
    const QString key = slug();
    m_tokens.remove(key);
    m_api->setToken(std::nullopt);
    m_me.reset();
    // The cart and its badge go at once (the server keeps it for the next sign-in); a cart answer
    // still on its way was asked with the old token and is dropped.
    if (Cart::instance())
        Cart::instance()->clear();
    co_await saveTokens();
    if (!self)
        co_return;
    Preferences::remove(meKey(key));
    emit changed();
}

QCoro::Task<> Session::saveTokens()
{
    QJsonObject tokens;
    for (auto it = m_tokens.begin(); it != m_tokens.end(); ++it)
        tokens.insert(it.key(), it.value());
    // Starts from the other servers' entries, as the write replaces the whole saved text and would
    // otherwise lose them.
    QJsonObject saved = m_otherServersTokens;
    // With no tokens left, this server's entry goes away altogether instead of staying as an empty
    // object.
    if (tokens.isEmpty())
        saved.remove(issuerKey(m_api->base()));
    else
        saved.insert(issuerKey(m_api->base()), tokens);
    co_await SecretStore::instance().write(kTokensKey, compact(saved));
}

void Session::saveMe(const QString &storeSlug, const QJsonObject &me)
{
    Preferences::setText(meKey(storeSlug), compact(me));
}

QCoro::QmlTask Session::pickStore(const QJsonObject &store) { return openStore(store); }

namespace {
// Gives QML a plain string in place of an optional: empty for success, otherwise the message. The
// task is taken by value so that it lives in this coroutine's frame while awaited.
QCoro::Task<QString> messageOf(QCoro::Task<std::optional<QString>> task)
{
    co_return (co_await std::move(task)).value_or(QString());
}
} // namespace

QCoro::QmlTask Session::signInFromQml(const QString &login, const QString &password)
{
    return messageOf(signIn(login, password));
}

QCoro::QmlTask Session::signOutFromQml() { return signOut(); }
