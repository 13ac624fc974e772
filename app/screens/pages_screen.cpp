/*
 * Fetches the chosen store's pages and help entries, and the text of a single page, and keeps each
 * reply in an optional that stays empty until a load succeeds. The read methods build their lists
 * and texts from that stored state on each call, so new data reaches the view only through the
 * changed signal a load emits. Every network call is a coroutine that may outlive its screen, so
 * each takes its arguments by value and tests a QPointer before it touches the screen again.
 */
#include "pages_screen.h"

#include "api/api.h"
#include "data/json_text.h"
#include "data/session.h"
#include "i18n/i18n.h"
#include "platform/url_launcher.h"
#include "screens/navigator.h"
#include "widgets/notices.h"
#include "widgets/shop_widgets.h"

#include <QJsonArray>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

namespace {

Query storeQuery(const QString &slug) { return {{QStringLiteral("store"), slug}}; }

QJsonObject emailBody(const QString &email)
{
    QJsonObject body;
    body.insert(QStringLiteral("email"), email);
    return body;
}

} // namespace

PagesScreenState::PagesScreenState(QObject *parent)
    : ScreenState(parent), m_email(jsonText(Session::instance()->meRecord().value(u"email")))
{
}

// Rows keep the order and number of the reply's array, because openPage uses a row's index in that
// same array. Skipping an entry here would make later rows open the wrong page.
QVariantList PagesScreenState::pages() const
{
    QVariantList out;
    if (!m_data)
        return out;
    for (const QJsonValue &value : m_data->value(u"pages").toArray()) {
        const QJsonObject page = value.toObject();
        out.append(QVariantMap{{QStringLiteral("slug"), jsonText(page.value(u"slug"))},
                               {QStringLiteral("title"), t(jsonText(page.value(u"title")))}});
    }
    return out;
}

QString PagesScreenState::prospectus() const { return m_data ? jsonText(m_data->value(u"prospectus")) : QString(); }

bool PagesScreenState::hasProspectus() const { return !prospectus().isEmpty(); }

QVariantList PagesScreenState::help() const
{
    QVariantList out;
    if (!m_data)
        return out;
    for (const QJsonValue &value : m_data->value(u"help").toArray()) {
        const QJsonObject entry = value.toObject();
        QStringList steps;
        // The bullet goes on after translation, so the lookup key stays the server's own text.
        for (const QJsonValue &step : entry.value(u"steps").toArray())
            steps.append(QStringLiteral("• ") + t(jsonText(step)));
        out.append(QVariantMap{{QStringLiteral("title"), t(jsonText(entry.value(u"title")))},
                               {QStringLiteral("summary"), t(jsonText(entry.value(u"summary")))},
                               {QStringLiteral("steps"), steps}});
    }
    return out;
}

void PagesScreenState::load() { doLoad(Session::instance()->slug()); }

void PagesScreenState::openPage(int index) const
{
    const QJsonArray pages = m_data ? m_data->value(u"pages").toArray() : QJsonArray();
    if (index < 0 || index >= pages.size())
        return;
    const QJsonObject page = pages.at(index).toObject();
    // Passes the title untranslated, because PageScreenState::title() translates it on reading;
    // the text from pages() would be looked up a second time.
    Navigator::instance()->push(QStringLiteral("PageScreen"),
                                {{QStringLiteral("pageSlug"), jsonText(page.value(u"slug"))},
                                 {QStringLiteral("pageTitle"), jsonText(page.value(u"title"))}});
}

void PagesScreenState::openProspectus() const
{
    // A server-relative path only: anything else put after the base could point the browser elsewhere
    // ("@host" would make the base a user name).
    const QString path = prospectus();
    if (!path.startsWith(u'/'))
        return;
    UrlLauncher::open(Api::instance()->base() + path, true);
}

void PagesScreenState::subscribe()
{
    // E-mail and slug are captured as they are now, so editing the input while the call runs does
    // not change what is sent.
    act(QStringLiteral("subscribe"),
        [this, email = m_email.trimmed(), slug = Session::instance()->slug()] { return doSubscribe(email, slug); });
}

QCoro::Task<> PagesScreenState::doLoad(QString slug)
{
    QPointer<PagesScreenState> self(this);
    try {
        const QJsonObject reply = co_await Api::instance()->get(QStringLiteral("/api/v1/shop/pages"), storeQuery(slug));
        // Both lists come in every answer; without them it is some other page (a captive portal's).
        if (!reply.value(u"pages").isArray() || !reply.value(u"help").isArray())
            co_return;
        if (!self)
            co_return;
        // Set only from a checked reply, so a reload that fails or brings something else keeps the
        // earlier lists.
        m_data = reply;
        emit changed();
    } catch (...) {
        // Not reported: the list keeps its progress indicator until the shopper leaves.
    }
}

QCoro::Task<> PagesScreenState::doSubscribe(QString email, QString slug)
{
    QPointer<PagesScreenState> self(this);
    const Query query = storeQuery(slug);
    const std::optional<QString> failure =
        co_await postForFailure(QStringLiteral("/api/v1/shop/newsletter"), emailBody(email), query);
    // No failure text means success, hence the fallback message; a screen closed meanwhile shows
    // neither.
    if (self)
        snack(failure.value_or(QStringLiteral("Subscribed! Watch your inbox for offers.")));
}

PageScreenState::PageScreenState(QObject *parent) : ScreenState(parent)
{
}

// Order matters: line breaks, list items and block ends become text first, since the general tag
// removal would otherwise take them with the rest. A paragraph of A, a line break and B, followed
// directly by a list with the one item C, gives A, one newline, B, three newlines, then a bullet
// and C; the three shrink to two, and the gap at the end is trimmed.
QString PageScreenState::plain(const QString &html)
{
    static const QRegularExpression lineBreak(QStringLiteral("<\\s*br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression listItem(QStringLiteral("<\\s*li[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blockEnd(QStringLiteral("</\\s*(p|h[1-6]|ul|ol|div)\\s*>"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression anyTag(QStringLiteral("<[^>]+>"));
    static const QRegularExpression manyBreaks(QStringLiteral("\\n{3,}"));
    QString text = html;
    text.replace(lineBreak, QStringLiteral("\n"));
    text.replace(listItem, QStringLiteral("\n• "));
    text.replace(blockEnd, QStringLiteral("\n\n"));
    text.remove(anyTag);
    // "&amp;" first, so an escaped "&amp;nbsp;" ends as a space too.
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    text.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(manyBreaks, QStringLiteral("\n\n"));
    return text.trimmed();
}

QString PageScreenState::title() const { return t(m_title); }

void PageScreenState::load() { doLoad(m_slug, Session::instance()->slug()); }

QCoro::Task<> PageScreenState::doLoad(QString slug, QString store)
{
    QPointer<PageScreenState> self(this);
    // The slug is one path segment, whatever it holds.
    const QString path = QStringLiteral("/api/v1/shop/page/") + QString::fromLatin1(QUrl::toPercentEncoding(slug));
    try {
        const QJsonObject reply = co_await Api::instance()->get(path, storeQuery(store));
        if (!self)
            co_return;
        m_text = plain(jsonText(reply.value(u"html")));
        m_failed = false;
    } catch (...) {
        if (!self)
            co_return;
        // A failed reload keeps the page that is shown.
        if (m_text)
            co_return;
        // Set only while there is no text and cleared by a success, so loading, failed and a shown
        // text exclude one another.
        m_failed = true;
    }
    // Reached after a success or a failure with nothing to show; a failed reload has returned
    // above, as nothing the view reads has changed.
    emit changed();
}
