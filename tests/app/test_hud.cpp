/*
 * Checks how the HUD look is computed and painted: line and glow geometry, palettes, shadows, and
 * when painted items are rendered again. Two things are shared by the whole process and so by the
 * tests: the count behind HudBackground::renderCount() and the HudZoom instance. Tests therefore
 * compare the count with a value read earlier and put the zoom back to 1. A zoom change travels
 * from VelkZoomState or HudZoom to a detail step, and from there to the texture size of the
 * background and the panels.
 */
#include "hud_background.h"
#include "hud_panel.h"
#include "hud_theme.h"
#include "hud_zoom.h"
#include "link/velk_zoom.h"

#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

class TestHud : public QObject
{
    Q_OBJECT

private slots:
    void backgroundGeometry()
    {
        // The lines are 36 apart and start at 0: 27 * 36 = 972 gives 28 vertical lines and 19 * 36
        // = 684 gives 20 horizontal ones, as the next would fall at 1008 and 720, outside the
        // area.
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
        // At glow 0 the list still holds two shadows, but with no alpha and no blur, so the length
        // of the list is the same with the glow on or off.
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
        // The alpha is compared with a tolerance because QColor stores it in fewer bits than a
        // double.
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
        // The count belongs to the class, not to one item, so it is read here and later values are
        // compared with it.
        const int rendered = HudBackground::renderCount();

        // The same screen built again, and the same inputs set again: no new rendering.
        delete first;
        // The first item is already deleted, so the rendering that is used again must be kept
        // somewhere that outlives the item.
        auto *second = new HudBackground(window.contentItem());
        second->setSize(QSizeF(400, 300));
        second->setAccent(QColor(0xFFF472B6u));
        second->setDark(true);
        // That nothing happens cannot be waited for, so a fixed pause gives an unwanted rendering
        // the time to show up in the count.
        QTest::qWait(100);
        QCOMPARE(HudBackground::renderCount(), rendered);

        second->setAccent(QColor(0xFF00FF00u));
        QTRY_COMPARE(HudBackground::renderCount(), rendered + 1);
    }

    // Magnified, the background and panels are drawn at the zoom's step instead of being blown up
    // from 100%, within the texture caps.
    void paintedItemsFollowTheZoom_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QSize>("texture"); // in item units; empty: the item's own size
        QTest::newRow("panel at 100%") << QSizeF(480, 280) << 1.0 << QSize();
        // The scale is rounded up to a step: 2.5 becomes 3, and 480 * 3 by 280 * 3 is 1440 by 840.
        QTest::newRow("panel at 250%, drawn at 3x") << QSizeF(480, 280) << 2.5 << QSize(1440, 840);
        QTest::newRow("panel at 400%") << QSizeF(480, 280) << 4.0 << QSize(1920, 1120);
        QTest::newRow("window at 250%") << QSizeF(1280, 720) << 2.5 << QSize(3840, 2160);
        // Four times the size would be 5120 by 2880, about 14.7 million pixels. The factor is
        // lowered to about 3.017, and 3861 * 2172 = 8,386,092 stays just below 8 * 1024 * 1024.
        QTest::newRow("window at 400%, 8 MP at most") << QSizeF(1280, 720) << 4.0 << QSize(3861, 2172);
        // The width sets the limit: 4096 / 1600 = 2.56, and the height follows with 40 * 2.56 =
        // 102.4, cut to 102.
        QTest::newRow("wide strip at 400%, 4096 wide at most") << QSizeF(1600, 40) << 4.0 << QSize(4096, 102);
        QTest::newRow("past the caps at 100%: its own size") << QSizeF(5000, 2000) << 4.0 << QSize(5000, 2000);
    }
    void paintedItemsFollowTheZoom()
    {
        QFETCH(QSizeF, size);
        QFETCH(qreal, scale);
        QFETCH(QSize, texture);
        QQuickWindow window;
        window.resize(400, 300);
        auto *background = new HudBackground(window.contentItem());
        auto *panel = new HudPanelPainter(window.contentItem());
        background->setSize(size);
        panel->setSize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        VelkZoomState zoom;
        zoom.setArea(window.contentItem());
        zoom.setMaxScale(4);
        const int rendered = HudBackground::renderCount();
        zoom.zoomBy(scale, {0, 0});
        QTRY_COMPARE(background->textureSize(), texture);
        QTRY_COMPARE(panel->textureSize(), texture);
        // A row that expects the item's own size asks for no new rendering, so the count is
        // checked only where the texture really differs.
        if (texture.isValid() && texture != size.toSize()) // rendered again, at the texture's size
            QTRY_VERIFY(HudBackground::renderCount() > rendered);

        zoom.reset();
        QTRY_COMPARE(background->textureSize(), QSize());
        QTRY_COMPARE(panel->textureSize(), QSize());
    }

    // A pinch or a run of Ctrl+plus presses passes through several steps: the items are drawn again
    // once it rests, for the step it rests at.
    void zoomStepsAreDrawnOnceTheyRest()
    {
        HudZoom *zoom = HudZoom::instance();
        // The zoom is shared, and a failing check leaves the function early. The guard puts the
        // scale back in that case too, so later tests start at 100%.
        const auto reset = qScopeGuard([zoom] { zoom->setScale(1); });
        QSignalSpy steps(zoom, &HudZoom::detailChanged);
        for (qreal scale : {1.25, 1.5625, 1.953125, 2.44140625})
            zoom->setScale(scale);
        QTRY_COMPARE(zoom->detail(), 3.0);
        // The pause lets a late extra step arrive before the signals are counted.
        QTest::qWait(200);
        QCOMPARE(steps.count(), 1);
        zoom->setScale(1.04); // within 5% of 100%: drawn at 100%
        QTRY_COMPARE(zoom->detail(), 1.0);
    }

    void gridIsFaintAndGlowsLightTheCorners()
    {
        QImage image(360, 360, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        const HudPalette dark = buildHudTheme(true);
        HudBackground::render(&p, image.size(), dark.accent, dark.second, dark.background, true);
        p.end();
        // With lines every 36 pixels, x = 36 lies on a line and x = 50 between two, while y = 200
        // lies between the lines at 180 and 216. The two pixels thus differ by one vertical line.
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
