#include "hud_background.h"
#include "hud_card_frame.h"
#include "hud_panel.h"
#include "hud_theme.h"
#include "hud_zoom.h"
#include "link/velk_zoom.h"

#include <QImage>
#include <QSGGeometry>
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

    // Magnified, panels are painted at the zoom's step instead of being blown up from 100%, within the
    // texture caps.
    void paintedItemsFollowTheZoom_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QSize>("texture"); // in item units; empty: the item's own size
        QTest::newRow("panel at 100%") << QSizeF(480, 280) << 1.0 << QSize();
        QTest::newRow("panel at 250%, drawn at 3x") << QSizeF(480, 280) << 2.5 << QSize(1440, 840);
        QTest::newRow("panel at 400%") << QSizeF(480, 280) << 4.0 << QSize(1920, 1120);
        QTest::newRow("window at 250%") << QSizeF(1280, 720) << 2.5 << QSize(3840, 2160);
        QTest::newRow("window at 400%, 8 MP at most") << QSizeF(1280, 720) << 4.0 << QSize(3861, 2172);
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
        auto *panel = new HudPanelPainter(window.contentItem());
        panel->setSize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        VelkZoomState zoom;
        zoom.setArea(window.contentItem());
        zoom.setMaxScale(4);
        zoom.zoomBy(scale, {0, 0});
        QTRY_COMPARE(panel->textureSize(), texture);

        zoom.reset();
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

    // The background as this renderer draws it (the software one: a stretched picture of the glows and
    // the lines as rectangles).
    static QImage grabBackground(QQuickWindow &window, HudBackground *background)
    {
        window.resize(background->size().toSize());
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return {};
        return window.grabWindow();
    }

    void gridIsFaintAndGlowsLightTheCorners()
    {
        QQuickWindow window;
        auto *background = new HudBackground(window.contentItem());
        background->setSize(QSizeF(360, 360));
        const QImage image = grabBackground(window, background);
        QVERIFY(!image.isNull());
        const QColor onLine = image.pixelColor(36, 200);
        const QColor offLine = image.pixelColor(50, 200);
        QVERIFY(onLine.lightness() > offLine.lightness());
        QVERIFY(onLine.lightness() - offLine.lightness() < 20);
        const QColor topLeft = image.pixelColor(20, 10);
        const QColor middle = image.pixelColor(200, 190);
        QVERIFY(topLeft.red() > middle.red()); // pink glow

        // The theme's colours are followed.
        background->setAccent(QColor(0xFF00FF00u));
        QTRY_VERIFY(window.grabWindow().pixelColor(20, 10).green() > image.pixelColor(20, 10).green() + 10);
    }

    // Magnified (as the zoom layer does, by a scale on the content), the lines are drawn at that scale,
    // still sharp: no picture of the window blown up.
    void gridStaysSharpWhenMagnified()
    {
        QQuickWindow window;
        auto *background = new HudBackground(window.contentItem());
        background->setSize(QSizeF(400, 300));
        QVERIFY(!grabBackground(window, background).isNull());
        background->setTransformOrigin(QQuickItem::TopLeft);
        background->setScale(2.5);
        const QImage image = window.grabWindow();
        // The line at x = 36 spans 90 to 92.5 on screen; 2 or 3 pixels, each as bright as the others.
        const int y = 200;
        const QColor off = image.pixelColor(80, y);
        QList<int> lit;
        for (int x = 84; x < 100; ++x)
            if (image.pixelColor(x, y).lightness() > off.lightness())
                lit.append(x);
        QVERIFY2(lit.size() >= 2 && lit.size() <= 3, qPrintable(QStringLiteral("%1 pixels lit").arg(lit.size())));
        QCOMPARE(lit.last() - lit.first() + 1, lit.size());
        QCOMPARE(image.pixelColor(lit.first() - 1, y), image.pixelColor(lit.first() - 2, y));
    }

    // The mesh the hardware renderers draw: it covers the area with opaque points carrying the
    // backdrop's colours, and the lines are one unit wide at every grid step.
    void meshCoversTheAreaWithTheBackdropsColours()
    {
        const QSizeF size(1000, 700);
        const HudPalette dark = buildHudTheme(true);
        const HudBackdrop backdrop(size, dark.accent, dark.second, dark.background, true);
        QSGGeometry mesh(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedShortType);
        hudBackdropMesh(backdrop, &mesh);
        QCOMPARE(mesh.drawingMode(), QSGGeometry::DrawTriangles);
        QVERIFY(mesh.indexCount() % 3 == 0);
        const QSGGeometry::ColoredPoint2D *points = mesh.vertexDataAsColoredPoint2D();
        const quint16 *indices = mesh.indexDataAsUShort();
        qreal area = 0;
        for (int i = 0; i < mesh.indexCount(); i += 3) {
            const auto &a = points[indices[i]], &b = points[indices[i + 1]], &c = points[indices[i + 2]];
            area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
        }
        QCOMPARE(area, size.width() * size.height()); // no gaps, no overlaps
        float left = 0, top = 0, right = 0, bottom = 0;
        for (int i = 0; i < mesh.vertexCount(); ++i) {
            const auto &p = points[i];
            QCOMPARE(p.a, uchar(255));
            QCOMPARE(qRgb(p.r, p.g, p.b), backdrop.at(QPointF(p.x, p.y)));
            left = std::min(left, p.x), top = std::min(top, p.y);
            right = std::max(right, p.x), bottom = std::max(bottom, p.y);
        }
        QCOMPARE(QRectF(QPointF(left, top), QPointF(right, bottom)), QRectF(QPointF(0, 0), size));

        QSGGeometry lines(QSGGeometry::defaultAttributes_Point2D(), 0, 0, QSGGeometry::UnsignedShortType);
        hudGridLines(backdrop, &lines);
        const HudGeometry &g = backdrop.geometry();
        QCOMPARE(lines.vertexCount(), int(g.verticalXs.size() + g.horizontalYs.size()) * 4);
        const QSGGeometry::Point2D *corner = lines.vertexDataAsPoint2D();
        for (qsizetype i = 0; i < g.verticalXs.size(); ++i, corner += 4) {
            QCOMPARE(corner[0].x, float(g.verticalXs[i]));
            QCOMPARE(corner[3].x - corner[0].x, 1.0f);
            QCOMPARE(corner[3].y - corner[0].y, float(size.height()));
        }
        QCOMPARE(corner[3].y - corner[0].y, 1.0f); // then the horizontal ones
        QVERIFY(backdrop.line().alphaF() < 0.05);
    }

    // Between the mesh's points the colours are interpolated: they stay close to the exact ones, even
    // around a glow's centre and along its rim.
    void meshInterpolatesTheGlowsClosely()
    {
        const QSizeF size(1280, 720);
        const HudPalette dark = buildHudTheme(true);
        const HudBackdrop backdrop(size, dark.accent, dark.second, dark.background, true);
        QSGGeometry mesh(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedShortType);
        hudBackdropMesh(backdrop, &mesh);
        const QSGGeometry::ColoredPoint2D *points = mesh.vertexDataAsColoredPoint2D();
        const quint16 *indices = mesh.indexDataAsUShort();
        int worst = 0;
        for (int t = 0; t < mesh.indexCount(); t += 3) {
            const QSGGeometry::ColoredPoint2D *corner[3] = {&points[indices[t]], &points[indices[t + 1]],
                                                             &points[indices[t + 2]]};
            // Points across the triangle, by their weights on its corners.
            for (int i = 0; i <= 8; ++i) {
                for (int j = 0; i + j <= 8; ++j) {
                    const qreal w[3] = {i / 8.0, j / 8.0, (8 - i - j) / 8.0};
                    qreal x = 0, y = 0, r = 0, g = 0, b = 0;
                    for (int k = 0; k < 3; ++k) {
                        x += w[k] * corner[k]->x, y += w[k] * corner[k]->y;
                        r += w[k] * corner[k]->r, g += w[k] * corner[k]->g, b += w[k] * corner[k]->b;
                    }
                    const QRgb exact = backdrop.at({x, y});
                    worst = std::max({worst, int(std::lround(std::abs(r - qRed(exact)))),
                                      int(std::lround(std::abs(g - qGreen(exact)))),
                                      int(std::lround(std::abs(b - qBlue(exact))))});
                }
            }
        }
        QVERIFY2(worst <= 2, qPrintable(QStringLiteral("%1 levels off").arg(worst)));
        QVERIFY(mesh.vertexCount() < 250); // and cheap to draw
    }

    // Corners are drawn in straight steps that keep them within a quarter pixel of the arc, at every zoom.
    void cornerArcsStayRound_data()
    {
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("fringe");
        QTest::newRow("16 at 100%") << 16.0 << 1.0;
        QTest::newRow("16 at 400%") << 16.0 << 0.25;
        QTest::newRow("4 at 100%") << 4.0 << 1.0;
        QTest::newRow("square corner") << 0.0 << 1.0;
    }
    void cornerArcsStayRound()
    {
        QFETCH(qreal, radius);
        QFETCH(qreal, fringe);
        const int steps = HudCardFrame::arcSteps(radius, fringe);
        QVERIFY(steps >= 1);
        const qreal pixels = radius / fringe;
        const qreal stray = pixels * (1 - std::cos(M_PI / 4 / steps));
        QVERIFY2(stray <= 0.25, qPrintable(QStringLiteral("%1 pixels off in %2 steps").arg(stray).arg(steps)));
    }

    // A card's fill ends where its outline's inner edge begins, in the same colour, so the two meet
    // without a gap or an overlap; the fill is opaque in every state and the outline fades out just
    // past the card's edge.
    void cardFillMeetsItsOutline_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<bool>("down");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<qreal>("fringe");
        QTest::newRow("card") << QSizeF(206, 270) << 16.0 << false << false << 1.0;
        QTest::newRow("pressed") << QSizeF(206, 270) << 16.0 << true << false << 1.0;
        QTest::newRow("focused: a border of 2") << QSizeF(206, 270) << 16.0 << false << true << 1.0;
        QTest::newRow("zoomed: a third of a unit") << QSizeF(206, 270) << 16.0 << false << false << 1 / 3.0;
        QTest::newRow("radius past half the height") << QSizeF(100, 20) << 16.0 << false << false << 1.0;
    }
    void cardFillMeetsItsOutline()
    {
        QFETCH(QSizeF, size);
        QFETCH(qreal, radius);
        QFETCH(bool, down);
        QFETCH(bool, focused);
        QFETCH(qreal, fringe);
        const HudCardLook look = hudCardLook(down, false, focused);
        QSGGeometry fill(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedShortType);
        QSGGeometry outline(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedShortType);
        HudCardFrame::fillGeometry(&fill, size, radius, fringe, look);
        HudCardFrame::outlineGeometry(&outline, size, radius, fringe, look);
        const auto *f = fill.vertexDataAsColoredPoint2D(), *o = outline.vertexDataAsColoredPoint2D();

        // The fill: a fan from the middle to its rim.
        const int n = fill.vertexCount() - 1;
        QCOMPARE(outline.vertexCount() % n, 0);
        const int rings = outline.vertexCount() / n;
        const int inner = (rings - 1) * n;
        qreal area = 0;
        for (int i = 0; i < n; ++i) {
            QCOMPARE(f[1 + i].a, uchar(255));
            QCOMPARE(QPointF(f[1 + i].x, f[1 + i].y), QPointF(o[inner + i].x, o[inner + i].y));
            QCOMPARE(qRgba(f[1 + i].r, f[1 + i].g, f[1 + i].b, f[1 + i].a),
                     qRgba(o[inner + i].r, o[inner + i].g, o[inner + i].b, o[inner + i].a));
            const auto &a = f[1 + i], &b = f[1 + (i + 1) % n];
            area += (a.x * b.y - b.x * a.y) / 2;
        }
        // ...covering the card but for the border and half the fringe around its rounded corners.
        const qreal inset = look.borderWidth + fringe / 2;
        const qreal r = std::min({radius, size.width() / 2, size.height() / 2}) - inset;
        const qreal expected = (size.width() - 2 * inset) * (size.height() - 2 * inset) - (4 - M_PI) * r * r;
        QVERIFY2(std::abs(area - expected) < 0.01 * expected, qPrintable(QStringLiteral("%1, not %2").arg(area).arg(expected)));

        // The outline's outer ring: clear, half a fringe outside the card.
        float left = 0, right = 0;
        for (int i = 0; i < n; ++i) {
            QCOMPARE(o[i].a, uchar(0));
            left = std::min(left, o[i].x);
            right = std::max(right, o[i].x);
        }
        QCOMPARE(left, float(-fringe / 2));
        QCOMPARE(right, float(size.width() + fringe / 2));
        QCOMPARE(outline.indexCount(), n * 6 * (rings - 1));
    }
};

QTEST_MAIN(TestHud)
#include "test_hud.moc"
