/*
 * Describes the app family: a built-in table, a parser for registry entries of the same shape, and
 * the sections both are filed under. Parsed entries pass through sectionOf(), which falls back on
 * the built-in table, so their section is one velkBySection() can find. The tables are function
 * statics built on first use, and the references to them stay valid while the program runs.
 * Section ids link the tables by plain text and must match exactly.
 */
#include "velk_apps.h"

#include "api/api.h"
#include "data/json_text.h"

namespace {

// Derives the scheme, package and web path from the id: "khata" gives "velkkhata",
// "in.talvor.khata" and "khata". The translated descriptions and the release blocks stay empty, so
// a built-in row carries no release.
VelkApp row(const char *id, const char *name, const char *emoji, const char *section, const char *about)
{
    VelkApp app;
    app.id = QString::fromUtf8(id);
    app.name = QString::fromUtf8(name);
    app.emoji = QString::fromUtf8(emoji);
    app.scheme = QStringLiteral("velk") + app.id;
    app.package = QStringLiteral("in.talvor.") + app.id;
    app.web = app.id;
    app.about = QString::fromUtf8(about);
    app.section = QString::fromUtf8(section);
    return app;
}

// Tells a missing block from a malformed one. A missing key gives none and leaves `bad` alone; any
// other non-object, JSON null included, sets it. `bad` is never reset here, so one flag can
// collect the result of several calls.
std::optional<QJsonObject> blockOf(const QJsonObject &entry, QStringView key, bool *bad)
{
    const QJsonValue value = entry.value(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isObject()) {
        *bad = true;
        return std::nullopt;
    }
    return value.toObject();
}

} // namespace

// For web "khata" the result is the base followed by "/static/khata/". Before an Api instance
// exists the base is empty and the address starts at "/static/".
QString VelkApp::webUrl() const
{
    const QString base = Api::instance() ? Api::instance()->base() : QString();
    return base + QStringLiteral("/static/") + web + u'/';
}

std::optional<VelkApp> VelkApp::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject entry = value.toObject();
    VelkApp app;
    app.id = jsonText(entry.value(u"id"));
    app.name = jsonText(entry.value(u"name"));
    app.emoji = jsonText(entry.value(u"emoji"));
    app.scheme = jsonText(entry.value(u"scheme"));
    app.package = jsonText(entry.value(u"package"));
    // The id stands in when the key is absent; a key that is present is used even if its text is
    // empty.
    app.web = entry.contains(u"web") ? jsonText(entry.value(u"web")) : app.id;
    app.about = jsonText(entry.value(u"about"));
    // Needs the id read above, since an unknown or missing section is looked up by id.
    app.section = sectionOf(app.id, jsonText(entry.value(u"section")));

    // Checked once after all four blocks: a single malformed one rejects the whole entry, even a
    // block for another platform.
    bool bad = false;
    if (const auto about = blockOf(entry, u"about_t", &bad))
        for (auto it = about->begin(); it != about->end(); ++it)
            app.aboutT.insert(it.key(), jsonText(it.value()));
    app.android = blockOf(entry, u"android", &bad);
    app.windows = blockOf(entry, u"windows", &bad);
    app.linuxRelease = blockOf(entry, u"linux", &bad);
    if (bad)
        return std::nullopt;
    return app;
}

const QList<VelkSection> &velkSections()
{
    // The order here is the order of the groups in velkBySection(). An id changed here must also
    // change in the rows of velkBuiltInApps(), or those apps drop out of the grouping.
    static const QList<VelkSection> sections{
        {"general", QString::fromUtf8("🌐"), "General purpose apps", "Everyday apps for everyone."},
        {"social", QString::fromUtf8("💬"), "Social & communication",
         "Chat, mail, photos and videos with the people you know."},
        {"business", QString::fromUtf8("💼"), "Business apps",
         QString::fromUtf8("Run a shop or a trade — credit, stock, sales and books.")},
        {"occult", QString::fromUtf8("🔮"), "Specialised: Astrology & occult",
         QString::fromUtf8("Expert tools for astrologers, numerologists and readers — and for their clients.")},
        {"vaastu", QString::fromUtf8("🧭"), "Specialised: Vaastu & home",
         "Expert tools for Vaastu consultants, architects and home owners."},
    };
    return sections;
}

const QList<VelkApp> &velkBuiltInApps()
{
    static const QList<VelkApp> apps{
        row("shop", "TALVOR Shop", "🛍️", "general",
            "Shop at your favourite local stores, then follow orders and returns."),
        row("mausam", "TALVOR Mausam", "🌦️", "general",
            "Weather for your town, rain alerts and the monsoon outlook."),
        row("safar", "TALVOR Safar", "🚆", "general", "Train times, PNR status and platform alerts for your journeys."),
        row("swasthya", "TALVOR Swasthya", "🩺", "general",
            "Prescriptions, lab reports and doctor visits for the whole family in one place."),
        row("padhai", "TALVOR Padhai", "📚", "general", "Lessons and practice tests for school students in your language."),
        row("chat", "TALVOR Chat", "💬", "social", "Private chats and group calls with family and friends."),
        row("mail", "TALVOR Mail", "✉️", "social", "Simple, secure e-mail with a tidy inbox."),
        row("photos", "TALVOR Photos", "🖼️", "social", "Back up your photos and share albums with the people you choose."),
        row("reels", "TALVOR Reels", "🎬", "social", "Short videos from creators near you — watch, make and share."),
        row("khata", "TALVOR Khata", "📒", "business", "Keep customer credit and send payment reminders by SMS."),
        row("stock", "TALVOR Stock", "📦", "business", "Stock, suppliers and reorder levels for your shop."),
        row("billing", "TALVOR Billing", "🧾", "business", "GST bills at the counter, printed or shared on the phone."),
        row("books", "TALVOR Books", "📊", "business", "Day book, profit and loss and GST returns for small firms."),
        row("karvex", "TALVOR Karvex", "🔧", "business",
            "Job cards, service history and reminders for vehicle workshops."),
        row("kundli", "TALVOR Kundli", "🪐", "occult", "Birth charts, dasha periods and match-making reports."),
        row("panchang", "TALVOR Panchang", "📅", "occult", "Daily tithi, nakshatra, muhurat and the festival calendar."),
        row("ank", "TALVOR Ank", "🔢", "occult", "Numerology of names, birth dates and mobile numbers."),
        row("tarot", "TALVOR Tarot", "🃏", "occult", "Card spreads and a reading journal for tarot readers and their clients."),
        row("vaastu", "TALVOR Vaastu", "🧭", "vaastu", "Check a plot or a home against Vaastu with a compass and a floor plan."),
        row("plot", "TALVOR Plot", "📐", "vaastu", "Measure a plot, its facing and bearing, and draw the layout."),
        row("griha", "TALVOR Griha", "🏠", "vaastu", "Plan rooms and colours, and pick a griha pravesh date for a new home."),
    };
    return apps;
}

// A known section wins over the built-in row. For id "khata", "social" stays "social", while an
// empty or unknown section gives "business"; an id that is in no row gives "general".
QString sectionOf(const QString &id, const QString &section)
{
    for (const VelkSection &known : velkSections())
        if (known.id == section)
            return section;
    for (const VelkApp &app : velkBuiltInApps())
        if (app.id == id)
            return app.section;
    return QStringLiteral("general");
}

// Apps keep their incoming order within a group. An app whose section matches no known id appears
// in no group, so callers should pass apps whose section came from sectionOf() or the built-in
// table.
QList<QPair<VelkSection, QList<VelkApp>>> velkBySection(const QList<VelkApp> &apps)
{
    QList<QPair<VelkSection, QList<VelkApp>>> out;
    for (const VelkSection &section : velkSections()) {
        QList<VelkApp> members;
        for (const VelkApp &app : apps)
            if (app.section == section.id)
                members.append(app);
        if (!members.isEmpty())
            out.append({section, members});
    }
    return out;
}

// Returns a reference into `app`, which must outlive its use; don't pass a temporary and keep the
// result. The choice is made at compile time, and every build other than Windows reads the Linux
// block.
const std::optional<QJsonObject> &velkDesktopRelease(const VelkApp &app)
{
#ifdef Q_OS_WIN
    return app.windows;
#else
    return app.linuxRelease;
#endif
}
