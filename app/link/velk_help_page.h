#pragma once

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QObject>
#include <QQmlEngine>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>

#include "app_export.h"
#include "widgets/keyed_rows_model.h"
#include "widgets/screen_state.h"

// The help centre page: topics from the device then the server, the search over them, the questions
// asked on this visit with their answers, and contact tickets.
class TALVOR_APP_API VelkHelpPageState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QJsonArray topics READ topics NOTIFY changed)
    // The same topics for the view, keyed by `cardKey`: a reload or an answer arriving changes the
    // cards in place, so the focused card stays focused. Each row: key, topic.
    Q_PROPERTY(KeyedRowsModel *topicRows READ topicRows CONSTANT)
    Q_PROPERTY(bool offline READ offline NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    Q_PROPERTY(QString openId READ openId NOTIFY changed)
    Q_PROPERTY(QVariantList chats READ chats NOTIFY changed)
    Q_PROPERTY(bool asking READ asking NOTIFY changed)
    // Why the last ticket was not taken, for the contact dialog that stays open with what was typed;
    // empty while none was refused. The ticket under way is `running.contact`.
    Q_PROPERTY(QString contactError READ contactError NOTIFY changed)
    // Ids of the opened topic cards; opening one does not rebuild the list (keyboard focus stays).
    Q_PROPERTY(QStringList expanded READ expanded NOTIFY expandedChanged)

public:
    explicit VelkHelpPageState(QObject *parent = nullptr);

    // The topics to list: those the search finds, the `openId` topic first.
    QJsonArray topics() const;
    KeyedRowsModel *topicRows() { return &m_topicRows; }
    bool offline() const { return m_offline; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    QString openId() const { return m_openId; }
    // Newest first: question, answered, answer (shown as it is, or a fixed text in the current
    // language), sources (id and title of each).
    QVariantList chats() const;
    bool asking() const { return m_asking; }
    QString contactError() const;

    // Saved or built-in topics at once, then the server's in the app's language; a later language
    // switch asks the server again.
    Q_INVOKABLE void load();
    // Asks the help service; false (and nothing sent) for an empty question or while one is under way,
    // so the view keeps what was typed.
    Q_INVOKABLE bool sendQuestion(const QString &question);
    // A source chip: that topic first and opened, with the search cleared.
    Q_INVOKABLE void openSource(const QString &id);
    QStringList expanded() const { return QStringList(m_expanded.begin(), m_expanded.end()); }
    Q_INVOKABLE void toggle(const QString &id);
    // The contact dialog's Send: checks the two needed inputs and opens a ticket. Its number goes
    // into a notice that waits to be closed (the shopper is asked to note it); a refusal, with the
    // service's own reason when it gives one, goes to `contactError`.
    Q_INVOKABLE void contact(const QString &name, const QString &contact, const QString &message);
    Q_INVOKABLE void forgetContactError();
    Q_INVOKABLE void openHelpCenter();

    // For the view: the topic's key, which changes when it becomes the `openId` topic.
    Q_INVOKABLE QString cardKey(const QString &id) const;

signals:
    void expandedChanged();
    // A ticket was opened: the dialog can close.
    void contactSent();

private:
    struct Chat
    {
        QString question;
        std::optional<QString> answer;
        bool fixedAnswer = false; // one of our own texts, translated when read
        QJsonArray sources;
    };

    QCoro::Task<> doLoad(bool savedFirst);
    QCoro::Task<> doAsk(std::shared_ptr<Chat> chat);
    QCoro::Task<> doContact(QString name, QString contact, QString message);

    QJsonArray m_topics;
    int m_loads = 0; // a load that a later one followed is dropped when it comes back
    bool m_offline = false;
    QString m_searchText;
    QString m_openId;
    QList<std::shared_ptr<Chat>> m_chats;
    bool m_asking = false;
    QString m_contactError; // untranslated
    QSet<QString> m_expanded;
    KeyedRowsModel m_topicRows;
};
