#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringListModel>
#include <QVariantList>
#include <optional>

#include "app_export.h"
#include "widgets/screen_state.h"

// The sign-in and registration form: hands the typed values to the session and shows its answer.
// The view binds its fields to the five inputs; switching modes keeps them all.
class TALVOR_APP_API AccountFormState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool createMode READ createMode NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool hidePassword READ hidePassword WRITE setHidePassword NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString login MEMBER m_login NOTIFY inputsChanged)
    Q_PROPERTY(QString password MEMBER m_password NOTIFY inputsChanged)
    Q_PROPERTY(QString name MEMBER m_name NOTIFY inputsChanged)
    Q_PROPERTY(QString phone MEMBER m_phone NOTIFY inputsChanged)
    Q_PROPERTY(QString email MEMBER m_email NOTIFY inputsChanged)

public:
    explicit AccountFormState(QObject *parent = nullptr);

    bool createMode() const { return m_createMode; }
    bool busy() const { return isRunning(QStringLiteral("go")); }
    bool hidePassword() const { return m_hidePassword; }
    void setHidePassword(bool hide);
    QString error() const;

    // Submits the form in the current mode; ignored while a request is under way.
    Q_INVOKABLE void go();
    Q_INVOKABLE void switchMode();
    // The app has no password reset: the store's site has.
    Q_INVOKABLE void openReset() const;

signals:
    void inputsChanged();
    // Once after a successful sign-in or registration.
    void done();

private:
    QCoro::Task<> submit(bool createMode, QString login, QString password, QString name, QString phone,
                         QString email);

    bool m_createMode = false;
    bool m_hidePassword = true;
    std::optional<QString> m_error; // untranslated, so a language switch re-translates it
    QString m_login, m_password, m_name, m_phone, m_email;
};

// The Account tab: drawn from the session (signed in or out), the language choice and sign-out.
// It keeps nothing of its own; every session change redraws it.
class TALVOR_APP_API AccountScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    // The record's phone and e-mail, the ones present joined by " · ".
    Q_PROPERTY(QString details READ details NOTIFY changed)
    Q_PROPERTY(bool trade READ trade NOTIFY changed)
    Q_PROPERTY(QString points READ points NOTIFY changed)
    Q_PROPERTY(QString storeName READ storeName NOTIFY changed)
    // {code, name} per offered language, each named in itself.
    Q_PROPERTY(QVariantList languages READ languages CONSTANT)
    // The same names as a list model ("display"), for the drop-down list.
    Q_PROPERTY(QAbstractItemModel *languageNames READ languageNames CONSTANT)
    Q_PROPERTY(int languageIndex READ languageIndex NOTIFY changed)

public:
    explicit AccountScreenState(QObject *parent = nullptr);

    bool signedIn() const;
    QString name() const;
    QString details() const;
    bool trade() const;
    QString points() const;
    QString storeName() const;
    QVariantList languages() const;
    QAbstractItemModel *languageNames() { return &m_languageNames; }
    int languageIndex() const;

    Q_INVOKABLE void chooseLanguage(int index);
    // Empties the cart at once, then forgets this store's account.
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void openProfile() const;
    // The account record again from the server (points change with every order).
    Q_INVOKABLE void refresh();

private:
    QCoro::Task<> doSignOut();

    QStringListModel m_languageNames;
};

// Lets an action that needs an account wait for the sign-in screen's outcome. The view of that
// action pushes the screen; the screen reports once: true after a sign-in, false when it is left
// by the back control.
class TALVOR_APP_API SignInGate : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static SignInGate *instance();
    static SignInGate *create(QQmlEngine *, QJSEngine *);

    // Whether a sign-in screen is open and its outcome awaited; a second action then waits for
    // the same screen instead of opening another.
    bool waiting() const { return m_waiting; }
    QCoro::Task<bool> outcome();
    Q_INVOKABLE void finish(bool ok);

signals:
    void finished(bool ok);

private:
    // Qt 6.4 builds a default-constructible singleton itself instead of asking create().
    SignInGate() = default;

    bool m_waiting = false;
};
