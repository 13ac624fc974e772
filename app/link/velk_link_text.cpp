/*
 * Looks up the family layer's texts in a table built into the library, keyed by the source text
 * with one cell per language. Anything the table can't answer goes on to t(), and an app's
 * description tries its own translation before taking that same path.
 */
#include "velk_link_text.h"

#include "i18n/i18n.h"
#include "velk_apps.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

// The table's columns, in this order.
const QStringList &tableLanguages()
{
    static const QStringList codes{"hi", "mr", "bn", "te", "ta", "gu", "kn", "ml", "pa", "or", "as", "ne"};
    return codes;
}

// Built into the library; read once, at the first family text shown.
const QHash<QString, QStringList> &linkTextTable()
{
    // A file that can't be opened leaves the table empty for the rest of the run, so each text
    // then comes from t().
    static const QHash<QString, QStringList> table = [] {
        QHash<QString, QStringList> out;
        QFile file(QStringLiteral(":/Talvor/assets/velk-link-text.json"));
        if (!file.open(QIODevice::ReadOnly))
            return out;
        const QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
        for (auto it = document.begin(); it != document.end(); ++it) {
            QStringList row;
            for (const QJsonValue &cell : it.value().toArray())
                row.append(cell.toString());
            // Rows of another length are dropped, which keeps at(column) in rt() within range.
            if (row.size() == tableLanguages().size())
                out.insert(it.key(), row);
        }
        return out;
    }();
    return table;
}

} // namespace

QString rt(const QString &text)
{
    const qsizetype column = tableLanguages().indexOf(appLang());
    if (column >= 0) {
        const auto row = linkTextTable().constFind(text);
        // An empty cell counts as untranslated.
        if (row != linkTextTable().constEnd() && !row->at(column).isEmpty())
            return row->at(column);
    }
    return t(text);
}

QString velkAbout(const VelkApp &app)
{
    const QString translated = app.aboutT.value(appLang());
    return translated.isEmpty() ? rt(app.about) : translated;
}
