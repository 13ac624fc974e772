/*
 * Checks translation end to end: loading a catalogue, choosing a language, saving it, and looking
 * texts up through t(), through Qt's own translate() and through rt(). The language and the
 * catalogue are global, so cleanup() puts both back after each test. A lookup goes to the chosen
 * language's entries and falls back to the text itself, while rt() asks its own table first and
 * then t(). A saved language must be in the preferences before initI18n() runs, because that is
 * when it is read.
 */
#include "i18n/catalogue_translator.h"
#include "i18n/i18n.h"
#include "link/velk_link_text.h"
#include "platform/preferences.h"
#include "test_env.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

class TestI18n : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        TestEnv env;
        // setLang() also saves the language, so a TestEnv is set up before it here as in the
        // tests.
        setLang("en");
        loadCatalogue({});
    }

    void translatesWithFallbacks()
    {
        TestEnv env;
        // The catalogue has an entry for "en" on purpose: it would give "Basket" if English were
        // looked up like the other languages.
        QVERIFY(loadCatalogue(R"({"hi": {"Cart": "कार्ट", "Shop": "दुकान"}, "en": {"Cart": "Basket"}})"));
        QCOMPARE(t("Cart"), "Cart"); // "en" is never looked up
        setLang("hi");
        QCOMPARE(t("Cart"), "कार्ट");
        QCOMPARE(t("Orders"), "Orders");
        QCOMPARE(t(""), "");
        setLang("ta");
        QCOMPARE(t("Cart"), "Cart"); // language missing from the catalogue
    }

    void catalogueOfTheWrongShapeIsRejectedWhole()
    {
        TestEnv env;
        // The Hindi part is well formed, yet it must not be used either: one language of the wrong
        // shape rejects the whole catalogue, and "Cart" stays as it is.
        QVERIFY(!loadCatalogue(R"({"hi": {"Cart": "कार्ट"}, "ta": ["not", "an", "object"]})"));
        setLang("hi");
        QCOMPARE(t("Cart"), "Cart");
        QVERIFY(!loadCatalogue("not json"));
        QVERIFY(loadCatalogue(R"({"hi": {"Items": 3}})"));
        QCOMPARE(t("Items"), "3"); // values in their text form
    }

    void savedLanguage_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("started");
        QTest::newRow("tamil") << "ta" << "ta";
        QTest::newRow("unknown") << "fr" << "en";
        QTest::newRow("konkani") << "kok" << "kok";
    }
    void savedLanguage()
    {
        QFETCH(QString, saved);
        QFETCH(QString, started);
        TestEnv env;
        Preferences::setText("app_lang", saved);
        initI18n();
        QCOMPARE(appLang(), started);
    }

    void switchingSavesAndNotifies()
    {
        TestEnv env;
        QSignalSpy changed(LanguageNotifier::instance(), &LanguageNotifier::changed);
        // An unknown language is not ignored: it is replaced by "en", which is saved and
        // announced. That is why two signals are counted below for two calls.
        setLang("fr");
        QCOMPARE(appLang(), "en");
        QCOMPARE(*Preferences::text("app_lang"), "en");
        setLang("ta");
        QCOMPARE(*Preferences::text("app_lang"), "ta");
        QCOMPARE(changed.size(), 2);
        initI18n(); // a restart
        QCOMPARE(appLang(), "ta");
    }

    void qsTrUsesTheSameCatalogue()
    {
        TestEnv env;
        CatalogueTranslator translator;
        QCoreApplication::installTranslator(&translator);
        QVERIFY(loadCatalogue(R"({"hi": {"Shop": "दुकान"}})"));
        setLang("hi");
        // The catalogue is keyed by language and text. The context "HomeShell" appears nowhere in
        // it and must not stop the match.
        QCOMPARE(QCoreApplication::translate("HomeShell", "Shop"), "दुकान");
        QCOMPARE(QCoreApplication::translate("HomeShell", "Account"), "Account");
        QCoreApplication::removeTranslator(&translator);
    }

    void shippedCatalogueCoversEveryLanguage()
    {
        TestEnv env;
        initI18n();
        for (const AppLanguage &language : appLanguages()) {
            setLang(language.code);
            // English is left out because its text is the key itself. For the other languages a
            // result equal to "Cart" would mean that the lookup fell back.
            if (language.code != u"en")
                QVERIFY2(t("Cart") != "Cart", qPrintable(language.code));
        }
    }

    // The family layer's table covers twelve languages in a fixed order; the rest comes from t().
    void familyTextsFallBackToTheCatalogue_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fromTable");
        QTest::newRow("English") << "en" << "General purpose apps" << false;
        QTest::newRow("Hindi, first column") << "hi" << "General purpose apps" << true;
        QTest::newRow("Tamil, fifth column") << "ta" << "General purpose apps" << true;
        QTest::newRow("Nepali, last column") << "ne" << "General purpose apps" << true;
        QTest::newRow("Sanskrit has no column") << "sa" << "General purpose apps" << false;
        QTest::newRow("a text the table lacks") << "ta" << "Cart" << false;
    }
    void familyTextsFallBackToTheCatalogue()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(bool, fromTable);
        TestEnv env;
        initI18n();
        setLang(language);
        // The position in this list is the column in the table's rows, so "ta" at index 4 reads
        // the fifth cell. Changing the order here would compare a text with another language's.
        const QStringList order{"hi", "mr", "bn", "te", "ta", "gu", "kn", "ml", "pa", "or", "as", "ne"};
        QFile file(QStringLiteral(":/Talvor/assets/velk-link-text.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonArray row = QJsonDocument::fromJson(file.readAll()).object().value(text).toArray();
        QCOMPARE(rt(text), fromTable ? row.at(order.indexOf(language)).toString() : t(text));
        // An empty cell would equal an empty result in the comparison above, so emptiness is ruled
        // out separately.
        QVERIFY(!rt(text).isEmpty());
    }

    void languageTable()
    {
        QCOMPARE(appLanguages().size(), 17);
        QCOMPARE(appLanguages().first().code, "en");
        // Positions count from zero, so this is the sixth language. Inserting one before it moves
        // the check.
        QCOMPARE(appLanguages().at(5).name, "தமிழ்");
        QCOMPARE(appLanguages().last().code, "doi");
    }
};

QTEST_GUILESS_MAIN(TestI18n)
#include "test_i18n.moc"
