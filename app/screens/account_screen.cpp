#include "account_screen.h"

#include "api/api.h"
#include "data/cart.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "platform/url_launcher.h"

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

void AccountFormState::go()
{
    // Enter in a field while the main button is disabled must not send twice.
    if (m_busy)
        return;
    submit(m_createMode, m_login, m_password, m_name, m_phone, m_email);
}

void AccountFormState::switchMode()
{
    m_createMode = !m_createMode;
    m_error.reset();
    emit changed();
}

void AccountFormState::openReset() const
{
    UrlLauncher::open(Api::instance()->base() + QStringLiteral("/store/") + Session::instance()->slug(), false);
}

QCoro::Task<> AccountFormState::submit(bool createMode, QString login, QString password, QString name,
                                       QString phone, QString email)
{
    QPointer<AccountFormState> self(this);
    Session *session = Session::instance();
    m_busy = true;
    m_error.reset();
    emit changed();

    std::optional<QString> result;
    if (createMode)
        result = co_await session->registerAccount(name, phone, email, password);
    else
        result = co_await session->signIn(login, password);
    if (!self)
        co_return;
    m_busy = false;
    m_error = result;
    emit changed();
    if (result)
        co_return;
    // Not waited for: the account's own cart replaces the local copy when it comes.
    Cart::instance()->load(session->api());
    emit done();
}

SignInGate *SignInGate::instance()
{
    static SignInGate *gate = new SignInGate;
    return gate;
}

SignInGate *SignInGate::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

QCoro::Task<bool> SignInGate::outcome()
{
    m_waiting = true;
    const bool ok = co_await qCoro(this, &SignInGate::finished);
    co_return ok;
}

void SignInGate::finish(bool ok)
{
    if (!m_waiting)
        return;
    m_waiting = false;
    emit finished(ok);
}
