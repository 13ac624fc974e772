#include "hud_background.h"
#include "hud_panel.h"
#include "hud_theme.h"

#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

class TestHud : public QObject
{
    Q_OBJECT

private slots:
    void backgroundGeometry()
    {
        const HudGeometry g = hudGeometry(QSizeF(1000, 700));
        QCOMPARE(g.verticalXs.size(), 28);
        QCOMPARE(g.verticalXs.first(), 0.0);
        QCOMPARE(g.verticalXs.last(), 972.0);
        QCOMPARE(g.horizontalYs.size(), 20);
        QCOMPARE(g.horizontalYs.last(), 684.0);
        QCOMPARE(g.firstRadius, 550.0);
        QCOMPARE(g.secondRadius, 495.0);
        QCOMPARE(g.firstCentre, QPointF(80, 14));
        QCOMPARE(g.secondCentre, QPointF(950, 644));
    }

    void paletteInForceIsDark()
    {
        const HudPalette dark = buildHudTheme(true);
        QCOMPARE(dark.background.rgba(), 0xFF070A12u);
        QCOMPARE(dark.accent.rgba(), 0xFFF472B6u);
        const HudPalette light = buildHudTheme(false);
        QCOMPARE(light.background.rgba(), 0xFFF3F5FBu);
        QVERIFY(light.accent.lightness() < dark.accent.lightness());
        QVERIFY(HudTheme().dark());
    }

    void panelGlow()
    {
        const HudPalette p = buildHudTheme(true);
        const HudDecoration none = hudPanel(p.accent, p.surface, true, 0);
        QCOMPARE(none.shadows.size(), 2);
        for (const HudShadow &s : none.shadows) {
            QCOMPARE(s.colour.alpha(), 0);
            QCOMPARE(s.blur, 0.0);
        }
        const QList<HudShadow> full = neonGlow(p.accent, 1);
        QCOMPARE(full[0].blur, 18.0);
        QCOMPARE(full[1].blur, 36.0);
        QCOMPARE(full[0].spread, -2.0);
        QCOMPARE(full[1].spread, -4.0);
        QVERIFY(qAbs(full[0].colour.alphaF() - 0.28) < 0.01);
        QCOMPARE(hudPanel(p.accent, p.surface, false, 0.9).shadows.size(), 1);
    }

    void unchangedThemeDoesNotRenderAgain()
    {
        QQuickWindow window;
        window.resize(400, 300);
        auto *first = new HudBackground(window.contentItem());
        first->setSize(QSizeF(400, 300));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(HudBackground::renderCount() >= 1);
        const int rendered = HudBackground::renderCount();

        // The same screen built again, and the same inputs set again: no new rendering.
        delete first;
        auto *second = new HudBackground(window.contentItem());
        second->setSize(QSizeF(400, 300));
        second->setAccent(QColor(0xFFF472B6u));
        second->setDark(true);
        QTest::qWait(100);
        QCOMPARE(HudBackground::renderCount(), rendered);

        second->setAccent(QColor(0xFF00FF00u));
        QTRY_COMPARE(HudBackground::renderCount(), rendered + 1);
    }

    void gridIsFaintAndGlowsLightTheCorners()
    {
        QImage image(360, 360, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        const HudPalette dark = buildHudTheme(true);
        HudBackground::render(&p, image.size(), dark.accent, dark.second, dark.background, true);
        p.end();
        const QColor onLine = image.pixelColor(36, 200);
        const QColor offLine = image.pixelColor(50, 200);
        QVERIFY(onLine.lightness() > offLine.lightness());
        QVERIFY(onLine.lightness() - offLine.lightness() < 20);
        const QColor topLeft = image.pixelColor(20, 10);
        const QColor middle = image.pixelColor(200, 190);
        QVERIFY(topLeft.red() > middle.red()); // pink glow
    }
};

QTEST_MAIN(TestHud)
#include "test_hud.moc"
