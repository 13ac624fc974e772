// The shipped catalogue: its shape, that every text the code translates has an entry in all
// sixteen languages, and that each entry is written in its language's script.
#include "i18n/i18n.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// The code points a language may use for its letters. Both ends of a range belong to it.
struct Script
{
    QList<QPair<char32_t, char32_t>> ranges;
};

// Keyed by language code. A code that is not in the table yields a Script without ranges, so every
// letter of its entries is reported; a new language needs a row here.
const QHash<QString, Script> &scripts()
{
    static const Script deva{{{0x0900, 0x097F}, {0xA8E0, 0xA8FF}}};
    static const QHash<QString, Script> table{
        {"hi", deva}, {"mr", deva}, {"ne", deva}, {"sa", deva}, {"mai", deva}, {"kok", deva}, {"doi", deva},
        {"bn", {{{0x0980, 0x09FF}}}}, {"as", {{{0x0980, 0x09FF}}}}, {"te", {{{0x0C00, 0x0C7F}}}},
        {"ta", {{{0x0B80, 0x0BFF}}}}, {"gu", {{{0x0A80, 0x0AFF}}}}, {"kn", {{{0x0C80, 0x0CFF}}}},
        {"ml", {{{0x0D00, 0x0D7F}}}}, {"pa", {{{0x0A00, 0x0A7F}}}}, {"or", {{{0x0B00, 0x0B7F}}}},
    };
    return table;
}

// A file that cannot be opened or parsed gives an empty object. shapeAndLanguages then fails,
// because no language is found in it.
QJsonObject shippedCatalogue()
{
    QFile file(QStringLiteral(APP_SOURCE_DIR "/assets/i18n.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Turns a literal as written in the source into the text it stands for at run time, since that
// text is the catalogue key. Only escaped quotes, newlines and backslashes are decoded; other
// escapes stay as written.
QString unescape(QString text)
{
    text.replace(QStringLiteral("\\\""), QStringLiteral("\"")).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return text.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
}

// Every literal the code hands to the translation function, with where it was found.
QMap<QString, QString> translatedLiterals()
{
    // A C++/QML string literal with escapes; its content is capture 1.
    static const QString literal = QString::fromLatin1("\"((?:[^\"\\\\]|\\\\.)*)\"");
    // QML and C++ mark translated text differently, so each kind of file has its own patterns. A
    // new way of passing text to the translation needs a pattern here, or its texts go unchecked.
    const QList<QRegularExpression> qml{QRegularExpression(QString::fromLatin1("\\bqsTr\\(") + literal)};
    const QList<QRegularExpression> cpp{
        QRegularExpression(QString::fromLatin1("\\bt\\(QStringLiteral\\(") + literal),
        QRegularExpression(QString::fromLatin1("\\bt\\(u") + literal),
        QRegularExpression(QString::fromLatin1("\\bsnack\\(QStringLiteral\\(") + literal),
        QRegularExpression(QString::fromLatin1("\\bQT_TR_NOOP\\(") + literal),
    };
    const QRegularExpression anyLiteral(QString::fromLatin1("\\bQStringLiteral\\(") + literal);
    // Keyed by text, so a text used in several files appears once, with the file read last as its
    // place.
    QMap<QString, QString> found;
    QDirIterator it(QStringLiteral(APP_SOURCE_DIR), {"*.qml", "*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString source = QString::fromUtf8(file.readAll());
        // Patterns run over the whole source and not line by line, so code that merely sits in a
        // comment is matched as well.
        for (const QRegularExpression &pattern : path.endsWith(u".qml") ? qml : cpp) {
            auto matches = pattern.globalMatch(source);
            while (matches.hasNext()) {
                const QString text = unescape(matches.next().captured(1));
                if (!text.isEmpty())
                    found.insert(text, QFileInfo(path).fileName());
            }
        }
        // A notice chosen between texts on one line: snack(ok ? QStringLiteral("…") : QStringLiteral("…")).
        if (!path.endsWith(u".qml")) {
            // Any QStringLiteral on a line with snack( counts as shown text. Both choices must
            // stay on the line of the call to be picked up here.
            for (const QString &line : source.split(u'\n')) {
                if (!line.contains(QStringLiteral("snack(")))
                    continue;
                auto matches = anyLiteral.globalMatch(line);
                while (matches.hasNext()) {
                    const QString text = unescape(matches.next().captured(1));
                    if (!text.isEmpty())
                        found.insert(text, QFileInfo(path).fileName());
                }
            }
        }
    }
    return found;
}

// True when no Latin letter is left once the name TALVOR is taken out. "₹%1" may therefore read
// the same in every language, while "%1 kg" may not.
bool onlySymbols(const QString &text)
{
    QString letters = text;
    letters.remove(QStringLiteral("TALVOR"));
    return !letters.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
}

// Gives the whitespace a text starts with: the length lost by stripping it is the length to keep.
// For "  Hi" that is 4 - 2 = 2 characters. trailing does the same from the other end.
QString leading(const QString &s) { return s.left(s.size() - QString(s).remove(QRegularExpression("^\\s+")).size()); }
QString trailing(const QString &s) { return s.right(s.size() - QString(s).remove(QRegularExpression("\\s+$")).size()); }

} // namespace

class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void shapeAndLanguages()
    {
        const QJsonObject catalogue = shippedCatalogue();
        QVERIFY(loadCatalogue(QJsonDocument(catalogue).toJson()));
        for (const AppLanguage &language : appLanguages()) {
            // English has no section of its own, because the English text is the key of each
            // entry.
            if (language.code == u"en")
                continue;
            QVERIFY2(catalogue.value(language.code).isObject(), qPrintable(language.code));
        }
    }

    void familyTextTableHasTwelveLanguages()
    {
        QFile file(QStringLiteral(APP_SOURCE_DIR "/assets/velk-link-text.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonObject table = doc.object();
        QVERIFY(!table.isEmpty());
        for (auto it = table.begin(); it != table.end(); ++it) {
            const QJsonArray row = it.value().toArray();
            // Each row must have exactly 12 texts, none of them blank. The key is printed on
            // failure to show which row is wrong.
            QVERIFY2(row.size() == 12, qPrintable(it.key()));
            for (const QJsonValue &value : row)
                QVERIFY2(value.isString() && !value.toString().trimmed().isEmpty(), qPrintable(it.key()));
        }
    }

    void everyTranslatedTextIsInEveryLanguage()
    {
        const QJsonObject catalogue = shippedCatalogue();
        const QMap<QString, QString> literals = translatedLiterals();
        // Guards the scan itself: if the patterns or the source path stopped matching, nothing
        // would be missing and the test would pass without checking anything.
        QVERIFY(literals.size() > 20);
        // Gaps are collected and reported together, one line for each text with its file and the
        // languages that lack it.
        QStringList missing;
        for (auto it = literals.begin(); it != literals.end(); ++it) {
            QStringList languages;
            for (const AppLanguage &language : appLanguages())
                if (language.code != u"en" && !catalogue.value(language.code).toObject().contains(it.key()))
                    languages << language.code;
            if (!languages.isEmpty())
                missing << QStringLiteral("\"%1\" (%2) missing in %3").arg(it.key(), it.value(), languages.join(u' '));
        }
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("%1 texts:\n").arg(missing.size()) + missing.join(u'\n')));
    }

    void entriesAreWrittenInTheirLanguage()
    {
        const QJsonObject catalogue = shippedCatalogue();
        // Symbols a translation must keep. Each has to occur at least as often as in the English:
        // "%1 · %2" needs two percent signs and one dot, and more are allowed.
        static const QString kept = QStringLiteral("₹★·—%…•");
        QStringList problems;
        for (auto lang = catalogue.begin(); lang != catalogue.end(); ++lang) {
            const Script script = scripts().value(lang.key());
            const QJsonObject entries = lang.value().toObject();
            for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
                const QString english = entry.key();
                const QString value = entry.value().toString();
                auto problem = [&](const QString &what) {
                    problems << QStringLiteral("%1 \"%2\": %3").arg(lang.key(), english, what);
                };
                // A value that is not a string reads as empty here and is reported too. The
                // remaining checks are skipped, as they would only repeat the same problem.
                if (value.trimmed().isEmpty()) {
                    problem("empty");
                    continue;
                }
                if (value == english && !onlySymbols(english))
                    problem("same as the English");
                // Compared exactly, since such texts may be joined to others and a lost space or
                // newline would run them together.
                if (leading(value) != leading(english) || trailing(value) != trailing(english))
                    problem("leading or trailing spaces differ");
                if (english.count(QStringLiteral("TALVOR")) != value.count(QStringLiteral("TALVOR")))
                    problem("TALVOR changed");
                for (QChar symbol : kept)
                    if (english.count(symbol) > value.count(symbol))
                        problem(QStringLiteral("symbol %1 lost").arg(symbol));
                // The name stays in Latin letters in every language, so it is removed before the
                // script check.
                QString letters = value;
                letters.remove(QStringLiteral("TALVOR"));
                // Goes by whole code points, so a character stored as a surrogate pair is tested
                // once and with its real value.
                for (char32_t c : letters.toUcs4()) {
                    const QChar::Category category = QChar::category(c);
                    // Combining marks count as letters, because vowel signs must belong to the
                    // script too. The comparisons rely on the order of QChar::Category, where the
                    // marks come first and the letter categories are adjacent. Digits, spaces and
                    // punctuation fall outside, so "%1" passes.
                    const bool letter = category <= QChar::Mark_Enclosing || (category >= QChar::Letter_Uppercase
                                                                              && category <= QChar::Letter_Other);
                    if (!letter || c == 0x200C || c == 0x200D)
                        continue;
                    const bool inScript = std::any_of(script.ranges.begin(), script.ranges.end(),
                                                      [c](auto r) { return c >= r.first && c <= r.second; });
                    if (!inScript) {
                        problem(QStringLiteral("letter U+%1 outside the script").arg(uint(c), 4, 16, QLatin1Char('0')));
                        // One stray letter is enough to report an entry; a text left in English
                        // would otherwise give a problem for each letter.
                        break;
                    }
                }
            }
        }
        // Prints the first 40 problems at most, to keep the failure message readable.
        QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 40).join('\n')));
    }
};

QTEST_GUILESS_MAIN(TestCatalogue)
#include "test_catalogue.moc"
