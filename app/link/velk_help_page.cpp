/*
 * Keeps the help page's topics, search, questions and contact error, and turns them into what the
 * view reads. State changes end in the changed signal, which also rebuilds the keyed topic rows;
 * opening and closing cards has its own signal and leaves the rows alone. Loading, asking and
 * sending a ticket are coroutines that can outlive the page, so each holds a QPointer to it and
 * checks that after a network wait before touching members.
 */
#include "velk_help_page.h"

#include "api/api.h"
#include "i18n/i18n.h"
#include "link/velk_help.h"
#include "link/velk_link_text.h"
#include "platform/url_launcher.h"
#include "widgets/notices.h"

#include <QPointer>
#include <QVariantMap>

namespace {

// These texts are stored untranslated and pass through rt when read, so an answer or error already
// on the page follows a language switch.
const QString kNoInternet = QStringLiteral("No internet — showing the help saved on this device.");
const QString kTooMany = QStringLiteral("Too many requests — please try again later.");
const QString kNotSent = QStringLiteral("Could not send — please try again.");

// Why the help service refused a ticket, when it says so in text ("Enter a valid phone number or email.").
QString refusal(const std::optional<QJsonObject> &answer)
{
    // Empty both when there was no answer and when "error" is missing or not text; doContact then
    // falls back to its own wording.
    return answer ? answer->value(u"error").toString().trimmed() : QString();
}

} // namespace

VelkHelpPageState::VelkHelpPageState(QObject *parent) : ScreenState(parent)
{
    // The rows follow from topics, search and `openId` together, so they are rebuilt on every
    // change instead of in each setter.
    connect(this, &VelkHelpPageState::changed, this, [this] {
        QVariantList rows;
        for (const QJsonValue &topic : topics()) {
            const QJsonObject object = topic.toObject();
            rows.append(QVariantMap{{QStringLiteral("key"), cardKey(object.value(u"id").toString())},
                                    {QStringLiteral("topic"), object}});
        }
        m_topicRows.setRows(rows);
    });
    // The topics on screen stay until those in the new language come.
    connect(LanguageNotifier::instance(), &LanguageNotifier::changed, this, [this] {
        // Before the first load a language switch needs no request, since load will read the
        // language itself. The saved copy is read again only when there are no topics to keep on
        // screen.
        if (m_loads > 0)
            doLoad(m_topics.isEmpty());
    });
}

QJsonArray VelkHelpPageState::topics() const
{
    // The search filters first, so the `openId` topic leads only if it matches. That is why
    // openSource clears the search.
    return VelkHelp::openFirst(VelkHelp::shown(m_topics, m_searchText), m_openId);
}

void VelkHelpPageState::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit changed();
}

QVariantList VelkHelpPageState::chats() const
{
    QVariantList out;
    for (const auto &chat : m_chats) {
        QVariantList sources;
        for (const QJsonValue &source : chat->sources) {
            const QJsonObject topic = source.toObject();
            sources.append(QVariantMap{{QStringLiteral("id"), topic.value(u"id").toString()},
                                       {QStringLiteral("title"), topic.value(u"title").toString()}});
        }
        // Only our own fixed texts are translated here; the service's answer is shown as it came,
        // and a question still waiting has an empty one.
        const QString answer = !chat->answer ? QString() : chat->fixedAnswer ? rt(*chat->answer) : *chat->answer;
        out.append(QVariantMap{{QStringLiteral("question"), chat->question},
                               {QStringLiteral("answered"), chat->answer.has_value()},
                               {QStringLiteral("answer"), answer},
                               {QStringLiteral("sources"), sources}});
    }
    return out;
}

void VelkHelpPageState::load() { doLoad(true); }

QCoro::Task<> VelkHelpPageState::doLoad(bool savedFirst)
{
    QPointer<VelkHelpPageState> self(this);
    // Each load takes a number and gives up once a later one exists. If load 1 is waiting when a
    // language switch starts load 2, load 1 comes back to find m_loads at 2 and changes nothing.
    const int load = ++m_loads;
    if (savedFirst) {
        const QJsonArray saved = co_await velkHelpSaved();
        if (!self || load != m_loads)
            co_return;
        m_topics = saved;
        emit changed();
    }
    const std::optional<QJsonArray> fresh = co_await velkHelpRefresh(appLang());
    if (!self || load != m_loads)
        co_return;
    // After a failed refresh the topics already shown stay, and only the offline mark changes. The
    // mark covers every reason for which velkHelpRefresh gives none.
    if (fresh)
        m_topics = *fresh;
    m_offline = !fresh;
    emit changed();
}

bool VelkHelpPageState::sendQuestion(const QString &question)
{
    const QString trimmed = question.trimmed();
    if (trimmed.isEmpty() || m_asking)
        return false;
    auto chat = std::make_shared<Chat>();
    chat->question = trimmed;
    m_chats.prepend(chat);
    // Set before doAsk starts, because without an Api instance that coroutine runs to its end at
    // once and clears the flag. Set afterwards, it would stay true and block later questions.
    m_asking = true;
    emit changed();
    doAsk(chat);
    return true;
}

// The coroutine shares ownership of the chat, so the entry it fills in stays valid throughout the
// wait.
QCoro::Task<> VelkHelpPageState::doAsk(std::shared_ptr<Chat> chat)
{
    QPointer<VelkHelpPageState> self(this);
    QJsonObject body;
    body.insert(QStringLiteral("app"), QStringLiteral(TALVOR_FAMILY_ID));
    body.insert(QStringLiteral("question"), chat->question);
    body.insert(QStringLiteral("lang"), appLang());
    const std::optional<QJsonObject> reply = co_await VelkHelp::post(QStringLiteral("ask"), body);
    if (!self)
        co_return;
    m_asking = false;
    if (!reply) {
        chat->answer = kNoInternet;
        chat->fixedAnswer = true;
    } else if (reply->value(u"_status").toInt() == 429) {
        chat->answer = kTooMany;
        chat->fixedAnswer = true;
    } else {
        chat->answer = VelkHelp::plainAnswer(reply->value(u"answer").toString());
        // Entries that are not objects are dropped, since chats reads an id and a title from each
        // source.
        for (const QJsonValue &source : reply->value(u"sources").toArray())
            if (source.isObject())
                chat->sources.append(source);
    }
    emit changed();
}

void VelkHelpPageState::openSource(const QString &id)
{
    m_openId = id;
    m_searchText.clear();
    // Inserted rather than toggled, so a card that is already open stays open.
    m_expanded.insert(id);
    emit changed();
    emit expandedChanged();
}

void VelkHelpPageState::toggle(const QString &id)
{
    // remove tells whether the id was there: an open card closes, and a closed one is inserted and
    // so opens.
    if (!m_expanded.remove(id))
        m_expanded.insert(id);
    emit expandedChanged();
}

QString VelkHelpPageState::cardKey(const QString &id) const
{
    // Topic "pay" has the key "help-pay-false" and, once it is the `openId` topic,
    // "help-pay-true". The view thus treats it as a new card, and the previous `openId` topic
    // changes its key back.
    return QStringLiteral("help-%1-%2").arg(id, id == m_openId ? QStringLiteral("true") : QStringLiteral("false"));
}

QString VelkHelpPageState::contactError() const { return m_contactError.isEmpty() ? QString() : rt(m_contactError); }

void VelkHelpPageState::forgetContactError()
{
    if (m_contactError.isEmpty())
        return;
    m_contactError.clear();
    emit changed();
}

void VelkHelpPageState::contact(const QString &name, const QString &contact, const QString &message)
{
    // Checked on trimmed text, so blanks alone do not count as input. The name may be empty.
    if (contact.trimmed().isEmpty() || message.trimmed().isEmpty()) {
        m_contactError = QStringLiteral("Please write your message and a phone number or email.");
        emit changed();
        return;
    }
    // The trimmed strings go into doContact by value, so its coroutine owns them for as long as
    // the request takes.
    act(QStringLiteral("contact"), [=, this] { return doContact(name.trimmed(), contact.trimmed(), message.trimmed()); });
}

QCoro::Task<> VelkHelpPageState::doContact(QString name, QString contact, QString message)
{
    QPointer<VelkHelpPageState> self(this);
    // The previous refusal disappears as the new attempt starts, so an old reason is not shown
    // beside a ticket under way.
    forgetContactError();
    QJsonObject body;
    body.insert(QStringLiteral("app"), QStringLiteral(TALVOR_FAMILY_ID));
    body.insert(QStringLiteral("name"), name);
    body.insert(QStringLiteral("contact"), contact);
    body.insert(QStringLiteral("message"), message);
    const std::optional<QJsonObject> reply = co_await VelkHelp::post(QStringLiteral("ticket"), body);
    if (reply && reply->value(u"ok").toBool()) {
        // Shown even when the page was left meanwhile: the ticket is open and its number is the
        // shopper's only handle on it. The number follows the translated thanks as it is.
        Notices::instance()->show(rt(QStringLiteral("Thank you — we will reply on your phone or email. Ticket no.")) + u' '
                                      + reply->value(u"ticket_id").toVariant().toString(),
                                  {}, {}, true);
        if (self)
            emit contactSent();
        co_return;
    }
    if (!self)
        co_return;
    // Our own text for 429 wins over any reason the service sends. Next comes the service's
    // reason, and last the general text, which also covers having no answer at all.
    if (reply && reply->value(u"_status").toInt() == 429)
        m_contactError = kTooMany;
    else if (const QString reason = refusal(reply); !reason.isEmpty())
        m_contactError = reason;
    else
        m_contactError = kNotSent;
    emit changed();
}

void VelkHelpPageState::openHelpCenter()
{
    if (Api::instance())
        UrlLauncher::open(Api::instance()->base() + QStringLiteral("/help/"));
}
