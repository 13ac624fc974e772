/*
 * Backs the account tab, its sign-in form and a gate on which other actions wait for a sign-in.
 * The form submits through the session, which answers with an error text or nothing; success
 * starts loading the cart and then raises done(). The tab's getters read the session at each call,
 * and the session's change signal is passed on so that bindings read them again. The gate stands
 * apart: outcome() suspends its caller until finish() delivers the result.
 */
#include "account_screen.h"

#include "api/api.h"
#include "data/cart.h"
#include "data/json_text.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "platform/url_launcher.h"
#include "widgets/shop_widgets.h"

#include <QCoroSignal>
#include <QPointer>

AccountFormState::AccountFormState(QObject *parent) : ScreenState(parent)
{
}

void AccountFormState::setHidePassword(bool hide)
{
    if (hide == m_hidePassword)
        return;
    m_hidePassword = hide;
    emit changed();
}

QString AccountFormState::error() const { return m_error ? t(*m_error) : QString(); }

// busy() asks about the same "go" key, so the two must change together.
void AccountFormState::go()
{
    // Enter in a field while the main button is disabled must not send twice.
    act(QStringLiteral("go"), [this] { return submit(m_createMode, m_login, m_password, m_name, m_phone, m_email); });
}

// The error belongs to the mode being left, so it goes; the typed values stay.
void AccountFormState::switchMode()
{
    m_createMode = !m_createMode;
    m_error.reset();
    emit changed();
}

void AccountFormState::openReset() const
{
    // The address is built here from the session's slug, not received as a link, so it is opened
    // without the server-link check.
    UrlLauncher::open(Api::instance()->base() + QStringLiteral("/store/") + Session::instance()->slug(), false);
}

QCoro::Task<> AccountFormState::submit(bool createMode, QString login, QString password, QString name,
                                       QString phone, QString email)
{
    // The form may be destroyed while the request is under way; no member may be touched after the
    // wait until this pointer is checked. The inputs are taken by value, so later typing does not
    // alter them.
    QPointer<AccountFormState> self(this);
    Session *session = Session::instance();
    m_error.reset();
    emit changed();

    std::optional<QString> result;
    if (createMode)
        result = co_await session->registerAccount(name, phone, email, password);
    else
        result = co_await session->signIn(login, password);
    if (!self)
        co_return;
    m_error = result;
    emit changed();
    if (result)
        co_return;
    // Not waited for: the account's own cart replaces the local copy when it comes.
    Cart::instance()->load(session->api());
    emit done();
}

AccountScreenState::AccountScreenState(QObject *parent) : ScreenState(parent)
{
    connect(Session::instance(), &Session::changed, this, &AccountScreenState::changed);
    QStringList names;
    for (const AppLanguage &language : appLanguages())
        names.append(language.name);
    m_languageNames.setStringList(names);
}

bool AccountScreenState::signedIn() const { return Session::instance()->signedIn(); }

QString AccountScreenState::name() const { return Session::instance()->name(); }

QString AccountScreenState::details() const
{
    const QJsonObject me = Session::instance()->meRecord();
    QStringList parts;
    for (const char *key : {"phone", "email"}) {
        const QString text = jsonText(me.value(QLatin1String(key)));
        if (!text.isEmpty())
            parts.append(text);
    }
    // Joining only the non-empty parts leaves no stray separator: with just an e-mail, the result
    // is that e-mail alone.
    return parts.join(QStringLiteral(" · "));
}

bool AccountScreenState::trade() const
{
    const QJsonValue trade = Session::instance()->meRecord().value(u"trade");
    // Only a JSON true counts; a number 1 or the text "true" gives false.
    return trade.isBool() && trade.toBool();
}

QString AccountScreenState::points() const
{
    const QJsonValue points = Session::instance()->meRecord().value(u"points");
    // A missing or null balance shows as "0", also when the record is empty.
    return points.isUndefined() || points.isNull() ? QStringLiteral("0") : jsonText(points);
}

QString AccountScreenState::storeName() const { return Session::instance()->storeName(); }

QVariantList AccountScreenState::languages() const
{
    QVariantList out;
    for (const AppLanguage &language : appLanguages())
        out.append(QVariantMap{{QStringLiteral("code"), language.code}, {QStringLiteral("name"), language.name}});
    return out;
}

int AccountScreenState::languageIndex() const
{
    const QList<AppLanguage> &all = appLanguages();
    for (qsizetype i = 0; i < all.size(); ++i)
        if (all.at(i).code == appLang())
            return int(i);
    // A current language that is not on offer selects the first entry.
    return 0;
}

void AccountScreenState::chooseLanguage(int index)
{
    const QList<AppLanguage> &all = appLanguages();
    // Choosing the current language again is no switch: nothing is rebuilt.
    if (index < 0 || index >= all.size() || all.at(index).code == appLang())
        return;
    setLang(all.at(index).code);
}

void AccountScreenState::signOut() { doSignOut(); }

void AccountScreenState::openProfile() const { openShopPage(QStringLiteral("/shop/profile/edit")); }

void AccountScreenState::refresh()
{
    if (Session::instance()->signedIn())
        Session::instance()->refreshMe();
}

QCoro::Task<> AccountScreenState::doSignOut()
{
    co_await Session::instance()->signOut();
}

SignInGate *SignInGate::instance()
{
    // Never deleted, so the gate lasts for the whole process.
    static SignInGate *gate = new SignInGate;
    return gate;
}

SignInGate *SignInGate::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine could take ownership and delete an object that C++ code still
    // uses.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

QCoro::Task<bool> SignInGate::outcome()
{
    // Set before suspending, so waiting() is true as soon as the call returns its task. Several
    // callers may wait; one signal answers them together.
    m_waiting = true;
    const bool ok = co_await qCoro(this, &SignInGate::finished);
    co_return ok;
}

void SignInGate::finish(bool ok)
{
    // A report nobody waits for is dropped, so a screen may report again, say on closing after a
    // sign-in, without a second signal.
    if (!m_waiting)
        return;
    // Cleared before the signal, so code that it runs finds the gate free and can wait anew.
    m_waiting = false;
    emit finished(ok);
}
