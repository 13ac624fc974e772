// Store brand: the design rules of the name plate (colours, weight, stripe split, text), the saved
// and fetched design per store, and the plate as it is painted.
#include "i18n/i18n.h"
#include "link/velk_brand.h"
#include "link/velk_name_plate.h"
#include "link/velk_plate_style.h"
#include "platform/preferences.h"
#include "shop_app.h"
#include "shop_world.h"

#include <QJsonDocument>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

// Members given in `more` go in first and win for "ok", which becomes true only when the caller
// left it out, so a refused answer is written design({}, {{"ok", false}}). "plate" is inserted
// last and replaces a member of that name in `more`.
QJsonObject design(const QJsonObject &plate, const QJsonObject &more = {})
{
    QJsonObject d = more;
    if (!d.contains("ok"))
        d.insert("ok", true);
    d.insert("plate", plate);
    return d;
}

// QJsonObject keeps its keys sorted, so equal objects give equal bytes here. That lets the tests
// compare the text in the preferences with body(...) directly instead of parsing it again.
QByteArray body(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// VelkBrand::instance() is shared by the tests of this program, so forgetRun() is called on both
// sides of a test. Both calls happen while the ShopWorld base exists: a base is built before the
// constructor body and torn down after the destructor body.
struct Brand : ShopWorld
{
    Brand() { VelkBrand::forgetRun(); }
    ~Brand() { VelkBrand::forgetRun(); }
    // A later call replaces the answer for the same path, which the tests use to change the design
    // between fetches. The delay leaves time to look at the state while a fetch is still running.
    void serve(const QJsonObject &answer, int delayMs = 0)
    {
        server.on("GET", "/api/v1/design", {200, body(answer), "application/json", delayMs});
    }
    // Nothing saved and an empty saved text both read as an empty string here. The comparisons
    // below expect a whole JSON body, so either one fails them.
    QString saved(const QString &store) const { return Preferences::text(VelkBrand::key(store)).value_or(QString()); }
};

} // namespace

class TestVelkBrand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        prepareToolkit();
        initI18n();
    }

    void designRules()
    {
        // The colour a plate falls back to when "bg1" is anything but a hash sign and six hex
        // digits: no hash, five digits, eight digits, a number or no value at all.
        const QColor red = QColor::fromRgba(0xFFF2141F);
        const struct
        {
            QJsonValue bg1;
            QColor expected;
        } colours[] = {
            {"#1a2B3c", QColor(0x1A, 0x2B, 0x3C)}, {"1A2B3C", red}, {"#1A2B3", red}, {"#1A2B3C4D", red}, {5, red}, {{}, red},
        };
        for (const auto &c : colours) {
            const QJsonObject d = design({{"bg1", c.bg1}});
            QCOMPARE(velkPlateStyle(&d, "Shop", 1, Qt::white).bg1, c.expected);
        }

        // Numbers step down to a whole hundred and stay within 100 to 900: 450 gives 400, 50 is
        // raised to 100 and 1200 lowered to 900. A text such as "bold" or a missing value gives
        // 900.
        const struct
        {
            QJsonValue weight;
            int expected;
        } weights[] = {{450, 400}, {50, 100}, {1200, 900}, {-300, 100}, {900, 900}, {"bold", 900}, {{}, 900}};
        for (const auto &w : weights)
            QCOMPARE(velkPlateWeight(w.weight), w.expected);

        // The design holds a percentage, the style a fraction from 0 to 1: 150 would be 1.5 and is
        // cut to 1.0, and -10 is raised to 0.0. A missing value gives 0.56 rather than an end of
        // the range.
        QCOMPARE(velkPlateSplit(150), 1.0);
        QCOMPARE(velkPlateSplit(-10), 0.0);
        QCOMPARE(velkPlateSplit(QJsonValue()), 0.56);

        // Text, the plain form, and the font family.
        const QJsonObject own = design({}, {{"text", "ANNAPOORNA"}});
        QCOMPARE(velkPlateStyle(&own, "Annapoorna Fresh Mart", 1, Qt::white).text, "ANNAPOORNA");
        // An empty text counts as no text, so the store's name is shown and the plate is not left
        // blank.
        const QJsonObject empty = design({}, {{"text", ""}});
        QCOMPARE(velkPlateStyle(&empty, "Annapoorna Fresh Mart", 1, Qt::white).text, "Annapoorna Fresh Mart");
        // "on" set to false wins over a plate that is otherwise usable, so its colour is passed
        // over and the name is drawn plain in the colour of the caller.
        const QJsonObject off = design({{"bg1", "#000000"}}, {{"on", false}});
        const VelkPlateStyle plain = velkPlateStyle(&off, "Torque", 0.8, Qt::green);
        QCOMPARE(plain.kind, VelkPlateStyle::Kind::Plain);
        QCOMPARE(plain.font.pixelSize(), 14); // 18 × 0.8
        // The plain form has a weight of its own, 800, and does not take the 900 that a plate
        // without a weight gets.
        QCOMPARE(plain.font.weight(), QFont::Weight(800));
        QCOMPARE(plain.colour, QColor(Qt::green));
        QCOMPARE(velkPlateStyle(nullptr, "Torque", 1, Qt::white).kind, VelkPlateStyle::Kind::Plain);
        // A "plate" that is not an object is treated like having no design: the name is still
        // shown, in the plain form. Just an empty name without a design, as below, gives Nothing.
        const QJsonObject noPlate{{"ok", true}, {"plate", "red"}};
        QCOMPARE(velkPlateStyle(&noPlate, "Torque", 1, Qt::white).kind, VelkPlateStyle::Kind::Plain);
        QCOMPARE(velkPlateStyle(nullptr, "", 1, Qt::white).kind, VelkPlateStyle::Kind::Nothing);
        // "slab" asks for a serif family, 650 steps down to 600, and the size is a factor on 16
        // that is then scaled: 19.2 becomes 19 whole pixels.
        const QJsonObject serif = design({{"font", "slab"}, {"size", 1.5}, {"weight", 650}});
        const VelkPlateStyle plate = velkPlateStyle(&serif, "Sanjeevani", 0.8, Qt::white);
        QCOMPARE(plate.kind, VelkPlateStyle::Kind::Plate);
        QCOMPARE(plate.font.styleHint(), QFont::Serif);
        QCOMPARE(plate.font.pixelSize(), 19); // 1.5 × 16 × 0.8
        QCOMPARE(plate.font.weight(), QFont::Weight(600));
        QCOMPARE(plate.colour, QColor(Qt::white));
    }

    void savedAtOnceFetchedInTheBackground()
    {
        Brand brand;
        const QJsonObject saved = design({{"bg1", "#111111"}});
        Preferences::setText(VelkBrand::key("veg"), QString::fromUtf8(body(saved)));
        const QJsonObject fresh = design({{"bg1", "#222222"}});
        // The 100 ms delay keeps the answer away long enough for the next checks to see the saved
        // copy and refreshing() being true.
        brand.serve(fresh, 100);
        VelkBrand::load("veg");
        QCOMPARE(VelkBrand::instance()->design(), saved); // the saved copy at once
        QVERIFY(VelkBrand::instance()->refreshing());
        QTRY_COMPARE(VelkBrand::instance()->design(), fresh);
        // Checked without a retry, so the new text has to be in the preferences by the time
        // design() gives the new design.
        QCOMPARE(brand.saved("veg"), QString::fromUtf8(body(fresh)));
        QCOMPARE(brand.server.requestsTo("/api/v1/design").at(0).rawQuery, "store=veg");

        // Refused answers change nothing and save nothing.
        for (const FakeServer::Reply &refused : {FakeServer::Reply{200, body(design({}, {{"ok", false}}))},
                                                 FakeServer::Reply{304, body(design({{"bg1", "#333333"}}))},
                                                 FakeServer::Reply{200, "not json"}}) {
            brand.server.on("GET", "/api/v1/design", refused);
            // load() for the store already shown starts a fetch again. refreshing() is true as
            // soon as load() returns, so waiting for it to fall means the refused answer has been
            // dealt with. The 304 carries a well-formed design, so its status alone is what
            // refuses it.
            VelkBrand::load("veg");
            QTRY_VERIFY(!VelkBrand::instance()->refreshing());
            QCOMPARE(VelkBrand::instance()->design(), fresh);
            QCOMPARE(brand.saved("veg"), QString::fromUtf8(body(fresh)));
        }
    }

    void aFetchBelongsToTheStoreItWasFor()
    {
        Brand brand;
        const QJsonObject veg = design({{"bg1", "#00AA00"}});
        brand.serve(veg, 200);
        VelkBrand::load("veg");
        VelkBrand::load("tools"); // another store while the first fetch runs
        QTRY_COMPARE(brand.server.requestsTo("/api/v1/design").size(), 1);
        // The first answer takes 200 ms, so after 50 ms it is still on its way. A second fetch
        // started beside it would show up as a second request here.
        QTest::qWait(50);
        QCOMPARE(brand.server.requestsTo("/api/v1/design").size(), 1);
        const QJsonObject tools = design({{"bg1", "#0000AA"}});
        // Changed while the first reply is pending: that request still gets the green design, as
        // the saved text for "veg" shows, and the next request gets the blue one.
        brand.serve(tools);
        // The first answer is kept for its own store only; then the chosen store's design is fetched.
        QTRY_COMPARE(brand.server.requestsTo("/api/v1/design").size(), 2);
        QTRY_COMPARE(VelkBrand::instance()->design(), tools);
        QCOMPARE(brand.saved("veg"), QString::fromUtf8(body(veg)));
        QCOMPARE(brand.saved("tools"), QString::fromUtf8(body(tools)));
        QCOMPARE(brand.server.requestsTo("/api/v1/design").at(1).rawQuery, "store=tools");
    }

    void platePaintsItsStripeSplit()
    {
        Brand brand;
        // The fetch that load() starts must fail, or its answer would replace the design saved for
        // each case below.
        brand.server.on("GET", "/api/v1/design", {500, "{}"});
        QQuickWindow window;
        window.resize(400, 120);
        window.setColor(Qt::black);
        VelkNamePlate plate(window.contentItem());
        plate.setText("MMMMMMMM");
        // Eight wide letters at twice the size make a long stripe, so a pixel more or less at the
        // border of the colours stays within the tolerance of 3 percent.
        plate.setPlateScale(2);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const struct
        {
            double split;
            int redPercent; // of the stripe, from the left
        } cases[] = {{50, 50}, {150, 100}, {-10, 0}};
        for (const auto &c : cases) {
            // Both backgrounds are black, and shadow and emboss are off, so pure red and pure blue
            // pixels can come from the stripe alone.
            const QJsonObject d =
                design({{"bg1", "#000000"}, {"bg2", "#000000"}, {"stripe1", "#FF0000"}, {"stripe2", "#0000FF"},
                        {"split", c.split}, {"shadow", false}, {"emboss", false}});
            Preferences::setText(VelkBrand::key("s"), QString::fromUtf8(body(d)));
            VelkBrand::load("s");
            // No layout sizes the plate, so it gets its own implicit size by hand, after load()
            // because the design decides that size.
            plate.setSize(QSizeF(plate.implicitWidth(), plate.implicitHeight()));
            QTRY_VERIFY(plate.plated());
            QImage image;
            // A failed grab gives a null image, whose pixelColor() is an invalid colour, so the
            // grab is repeated until there is a picture.
            QTRY_VERIFY((image = window.grabWindow()).pixelColor(1, 1).isValid());
            // The middle row of the stripe, which lies in the plate's bottom space.
            const VelkPlateStyle &style = plate.style();
            // Up from the lower edge by the bottom padding, down by the drop to the stripe's lower
            // edge, then up half its height. With a height of 60, padding 12, drop 8 and a stripe
            // of 4 this is row 54.
            const int y = int(plate.height() - style.padBottom + style.stripeDrop - style.stripeHeight / 2);
            int firstBlue = -1, lastRed = -1, left = -1, right = -1;
            for (int x = 0; x < int(plate.width()); ++x) {
                const QColor px = image.pixelColor(x, qBound(0, y, image.height() - 1));
                // The wide gap between the limits leaves out blended pixels where the colours meet
                // or fade into black.
                const bool red = px.red() > 200 && px.blue() < 60, blue = px.blue() > 200 && px.red() < 60;
                if (red || blue) {
                    if (left < 0)
                        left = x;
                    right = x;
                }
                if (red)
                    lastRed = x;
                if (blue && firstBlue < 0)
                    firstBlue = x;
            }
            QVERIFY2(left >= 0, qPrintable(QStringLiteral("no stripe at row %1").arg(y)));
            // With left 10, right 109 and lastRed 59 the red share is 50 of 100 pixels. At 0
            // percent there is no red and lastRed stays -1, which would give -10 here, so the
            // pixels before the first blue one are counted instead.
            const double share = c.redPercent == 0 ? (firstBlue - left) : (lastRed - left + 1);
            QVERIFY2(std::abs(share / (right - left + 1) * 100 - c.redPercent) <= 3,
                     qPrintable(QStringLiteral("split %1: %2").arg(c.split).arg(share / (right - left + 1) * 100)));
        }
    }
};

QTEST_MAIN(TestVelkBrand)
#include "test_velk_brand.moc"
