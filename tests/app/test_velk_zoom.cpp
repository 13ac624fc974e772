// Screen zoom: its limits and badge, the desktop's ways in (Ctrl+wheel, keys, drag), and that dialogs
// and the popup layer grow with the screens inside the placements layer.
#include "i18n/i18n.h"
#include "link/velk_places.h"
#include "link/velk_zoom.h"
#include "shop_app.h"
#include "shop_world.h"
#include "theme/hud_zoom.h"

#include <QAccessible>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// The root's layering: placements outside, zoom inside, the screens and their dialogs in the zoom.
const char *kHost = R"(
import QtQuick
import QtQuick.Controls
import TalvorHud
import Talvor

VelkPlacesHost {
    VelkZoom {
        anchors.fill: parent
        maxZoom: 4
        Item {
            id: screen
            anchors.fill: parent
            property int searches: 0
            Shortcut {
                sequence: "Ctrl+F"
                onActivated: screen.searches++
            }
            Button {
                objectName: "content-button"
                x: 40; y: 40
                text: "Open"
                property int presses: 0
                onClicked: { presses++; dialog.open() }
            }
            Dialog {
                id: dialog
                objectName: "zoom-dialog"
                parent: Overlay.overlay
                title: "Contact support"
                width: 300
                Label { text: "Hello" }
            }

            // One of each kind of popup, their controls near the window's edges.
            Dialog {
                objectName: "popup-dialog"
                parent: Overlay.overlay
                title: "Cancel this order?"
                width: 520
                Column {
                    Repeater {
                        model: 8
                        Label { text: "Line " + index; height: 40 }
                    }
                }
                footer: DialogButtonBox { Button { text: "Keep it"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole } }
            }
            Drawer {
                objectName: "popup-sheet"
                height: Math.min(sheetColumn.implicitHeight + topPadding + bottomPadding, screen.height * 0.7)
                Column {
                    id: sheetColumn
                    width: parent.width
                    Repeater {
                        model: 12
                        ItemDelegate { width: sheetColumn.width; text: "Business " + index }
                    }
                }
            }
            ComboBox {
                id: combo
                objectName: "popup-combo-box"
                x: 20
                y: screen.height - height - 10
                model: ["English", "Hindi", "Marathi", "Bengali", "Telugu", "Tamil", "Gujarati", "Kannada",
                        "Malayalam", "Punjabi", "Odia", "Assamese", "Nepali", "Sanskrit", "Maithili", "Konkani", "Dogri"]
            }
            Button {
                id: menuButton
                x: screen.width - width - 10
                y: screen.height - height - 10
                text: "More"
                Menu {
                    objectName: "popup-menu"
                    y: menuButton.height
                    Repeater {
                        model: 10
                        MenuItem { text: "Choice " + index }
                    }
                }
            }
            Button {
                id: tipButton
                x: screen.width - width - 10
                y: 2
                text: "Tip"
                ToolTip {
                    objectName: "popup-tool-tip"
                    text: "A tool tip that is a little longer than its control"
                }
            }
        }
    }
}
)";

// A world with its server plus a real 800 × 600 window showing kHost. The steps run in a fixed
// order: old placements dropped, the QML written to disk, the import path set, the source loaded,
// the window shown and activated. Strips appear only once a test has served an answer and called
// VelkPlaces::start().
struct View : ShopWorld
{
    // Declared before the view and so destroyed after it: the folder holding Host.qml outlives the
    // engine that loaded it.
    QTemporaryDir dir;
    QQuickView view;
    // Stays null when the window never became active. zoom() and popup() go through it unchecked,
    // so verify it before calling them.
    QQuickItem *root = nullptr;

    View()
    {
        // VelkPlaces keeps its state for the whole process, not per window. Dropping it here and
        // again in the destructor keeps one test's strips from taking room in the next test's
        // window.
        VelkPlaces::forgetRun();
        QFile file(dir.filePath("Host.qml"));
        file.open(QIODevice::WriteOnly);
        file.write(kHost);
        file.close();
        // Has to come before setSource(): the imports in Host.qml are resolved while it loads.
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        // The root fills the window, so without strips the zoom area starts at (0, 0) and a window
        // point such as (400, 300) is also the middle of the screens.
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(800, 600);
        view.setSource(QUrl::fromLocalFile(file.fileName()));
        view.show();
        // Shortcuts fire only in the active window, so an inactive one would make every key test
        // fail for the wrong reason.
        if (QTest::qWaitForWindowActive(&view))
            root = view.rootObject();
    }
    ~View() { VelkPlaces::forgetRun(); }
    QQuickItem *find(const QString &name) const { return findItem(view.contentItem(), name); }
    VelkZoomState *zoom() const { return root->findChild<VelkZoomState *>(); }
    // Maps through all parent transforms, the zoom's included: an item 100 wide reports 200 at
    // scale 2, while its own width() stays 100.
    QRectF sceneRect(QQuickItem *item) const { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }
    // Popups are plain objects, not items, so a search of the item tree cannot find them. This one
    // goes by object name through the QObject children.
    QObject *popup(const QString &name) const { return root->findChild<QObject *>(name); }
    void serveStrips()
    {
        const auto piece = [](const char *id, const char *pos) {
            return QJsonObject{{"id", id}, {"pos", pos}, {"text", "Sale today"}};
        };
        // Register this before VelkPlaces::start(), so that the request finds the two strips
        // waiting.
        server.on("GET", "/api/v1/apps/placements",
                  {200, QJsonDocument(QJsonObject{{"ok", true}, {"items", QJsonArray{piece("t", "top"), piece("b", "bottom")}}})
                            .toJson()});
    }
    // `delta` is the angle in eighths of a degree: 120 is one notch of a common wheel. sendEvent()
    // delivers at once, so a test can compare the scale on its next line.
    void wheel(QPointF at, int delta, Qt::KeyboardModifiers modifiers)
    {
        QWheelEvent event(at, view.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &event);
    }
};

} // namespace

class TestVelkZoom : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        prepareToolkit();
        initI18n();
    }

    // Drives a bare VelkZoomState with an item for its area and no window, so the arithmetic is
    // checked apart from input and layout.
    void limitsBadgeAndPan()
    {
        QQuickItem area;
        area.setSize({800, 600});
        VelkZoomState zoom;
        zoom.setArea(&area);
        zoom.setMaxScale(4);

        QVERIFY(!zoom.badgeShown());
        zoom.zoomBy(1.005, {400, 300}); // 100.5%: no badge, no panning
        QCOMPARE(zoom.shownScale(), 1.0);
        QVERIFY(!zoom.panEnabled());
        // Clears the hidden remainder. Left in place, it could multiply into the next step: 1.005
        // × 1.5 is 1.5075, no longer the 150% expected below.
        zoom.reset();

        zoom.zoomBy(1.5, {0, 0});
        QCOMPARE(zoom.badgeText(), QStringLiteral("150%  →  100%"));
        QVERIFY(zoom.badgeShown() && zoom.panEnabled());
        // Both ends are limits, not refusals: 1.5 × 10 would be 15 and stops at 4, then 4 × 0.01
        // would be 0.04 and stops at 1.
        zoom.zoomBy(10, {400, 300});
        QCOMPARE(zoom.shownScale(), 4.0);
        zoom.zoomBy(0.01, {400, 300});
        QCOMPARE(zoom.shownScale(), 1.0);
        QVERIFY(!zoom.badgeShown());

        // The point under the pointer stays put; the content never leaves a gap at an edge.
        zoom.zoomBy(2, {200, 100});
        // At scale 2 around (200, 100) a point p lands on 2p − (200, 100). The area's corners land
        // on (−200, −100) and (1400, 1100), so the content still covers all of it.
        QCOMPARE(zoom.transform().map(QPointF(200, 100)), QPointF(200, 100));
        // At scale 2 the offset can run from (−800, −600) to (0, 0). A pan of 5000 stops at 0 and
        // keeps the top left corner in place; the pan back stops at −800 and −600, which puts
        // (800, 600) on itself.
        zoom.panBy(5000, 5000);
        QCOMPARE(zoom.transform().map(QPointF(0, 0)), QPointF(0, 0));
        zoom.panBy(-5000, -5000);
        QCOMPARE(zoom.transform().map(QPointF(800, 600)), QPointF(800, 600));
        zoom.reset();
        // Compared as a whole matrix: a reset has to drop the offset left by the pans as well as
        // the scale.
        QCOMPARE(zoom.transform(), QMatrix4x4());
        // HudZoom holds a scale of its own, and zooming the screens must not have moved it.
        QCOMPARE(HudZoom::instance()->scale(), 1.0);
    }

    void desktopWaysInAndTheBadge()
    {
        View app;
        QVERIFY(app.root);
        VelkZoomState *zoom = app.zoom();
        QVERIFY(zoom);
        QQuickItem *badge = app.find("velk-zoom-reset");
        QVERIFY(!badge->isVisible());

        app.wheel({400, 300}, 120, Qt::NoModifier); // a plain wheel is the content's
        QCOMPARE(zoom->shownScale(), 1.0);
        // One notch multiplies the scale by 1.25, the same step the keys take below.
        app.wheel({400, 300}, 120, Qt::ControlModifier);
        QCOMPARE(zoom->shownScale(), 1.25);
        QTest::keyClick(&app.view, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(zoom->shownScale(), 1.0);
        QTest::keyClick(&app.view, Qt::Key_Plus, Qt::ControlModifier);
        // On many keyboards the plus sign sits on the equals key, so both zoom in: 1.25 × 1.25 =
        // 1.5625.
        QTest::keyClick(&app.view, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(zoom->shownScale(), 1.5625);
        QTest::keyClick(&app.view, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(zoom->shownScale(), 1.25);
        // Twelve more steps from 1.25 would give about 18, so the run is certain to reach the
        // limit of 4.
        for (int i = 0; i < 12; ++i)
            QTest::keyClick(&app.view, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(zoom->shownScale(), 4.0);

        // Dragging pans while zoomed; a click still reaches the screen.
        QTest::keyClick(&app.view, Qt::Key_0, Qt::ControlModifier);
        // Two notches in one event make two steps: 1.5625, which the badge rounds to 156%.
        app.wheel({400, 300}, 240, Qt::ControlModifier);
        QTRY_VERIFY(badge->isVisible());
        QCOMPARE(badge->property("text").toString(), QStringLiteral("156%  →  100%"));
        // Named for what it does; the level is its description.
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(badge);
        QCOMPARE(spoken->text(QAccessible::Name), QStringLiteral("Reset zoom to 100%"));
        QCOMPARE(spoken->text(QAccessible::Description), QStringLiteral("156%"));
        // The drag moves ten times by (−8, −5), from (500, 400) to (420, 350). The content must
        // follow by exactly (−80, −50), with nothing lost to a drag threshold. Zoomed around the
        // middle, the offset starts at (−225, −168.75), far enough from its limits that the pan is
        // not cut short.
        const QPointF before = zoom->transform().map(QPointF(400, 300));
        QTest::mousePress(&app.view, Qt::LeftButton, {}, {500, 400});
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(&app.view, QPoint(500 - 8 * step, 400 - 5 * step), 5);
        QTest::mouseRelease(&app.view, Qt::LeftButton, {}, {420, 350});
        QCOMPARE(zoom->transform().map(QPointF(400, 300)), before - QPointF(80, 50));

        QVERIFY(click(badge));
        QTRY_VERIFY(!badge->isVisible());
        // The badge undoes the drag too: the transform is back to the identity, not just to scale
        // 1.
        QCOMPARE(zoom->transform(), QMatrix4x4());
    }

    // The dialog is parented to Overlay.overlay, so its size and place show whether that overlay
    // lies inside the zoom or above it.
    void dialogsGrowWithTheScreens()
    {
        View app;
        QVERIFY(app.root);
        VelkZoomState *zoom = app.zoom();
        QQuickItem *button = app.find("content-button");
        QVERIFY(click(button));
        QCOMPARE(button->property("presses").toInt(), 1);
        QObject *dialog = app.root->findChild<QObject *>("zoom-dialog");
        // The first press also opened the dialog. It has to be gone before the next click, which
        // is aimed at the button beneath.
        QTest::keyClick(&app.view, Qt::Key_Escape);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        // The button at (40, 40) is now drawn at (80, 80). A second press that counts shows that
        // input follows the magnified picture.
        zoom->zoomBy(2, {0, 0});
        QVERIFY(click(button));
        QCOMPARE(button->property("presses").toInt(), 2);

        // "opened" turns true only once the opening animation has ended, so the card is not
        // measured halfway through it.
        QTRY_VERIFY(dialog->property("opened").toBool());
        auto *card = dialog->property("background").value<QQuickItem *>();
        QVERIFY(card);
        const QRectF drawn = app.sceneRect(card);
        QCOMPARE(drawn.width(), card->width() * 2);
        QCOMPARE(drawn.height(), card->height() * 2);
        // Its dim covers the zoomed screens, and nothing outside the zoom layer.
        QQuickItem *layer = card->parentItem()->parentItem();
        QVERIFY(app.find("velk-zoom-stage")->isAncestorOf(layer));
        QCOMPARE(layer->size(), app.find("velk-zoom")->size());
    }

    // Every kind of popup lies inside the part of the window that shows the screens: between the
    // placement strips, magnified, and wherever its control is.
    void popupsOpenInsideTheVisibleArea_data()
    {
        QTest::addColumn<QString>("popup");
        QTest::addColumn<bool>("strips");
        QTest::addColumn<qreal>("zoom");
        // The point that stays put while zooming. The two corners are the extremes: at 250% a
        // control near the opposite edge is drawn far outside the window, yet its popup must still
        // come into view.
        QTest::addColumn<QPointF>("towards");
        for (const char *popup : {"popup-dialog", "popup-sheet", "popup-combo-box", "popup-menu", "popup-tool-tip"})
            for (bool strips : {false, true}) {
                const QByteArray name = QByteArray(popup) + (strips ? ", strips" : "");
                QTest::newRow(name + ", 100%") << popup << strips << 1.0 << QPointF();
                QTest::newRow(name + ", 250% top left") << popup << strips << 2.5 << QPointF(0, 0);
                QTest::newRow(name + ", 250% bottom right") << popup << strips << 2.5 << QPointF(800, 600);
            }
    }
    void popupsOpenInsideTheVisibleArea()
    {
        QFETCH(QString, popup);
        QFETCH(bool, strips);
        QFETCH(qreal, zoom);
        QFETCH(QPointF, towards);
        View app;
        QVERIFY(app.root);
        // The unscaled frame around the screens: its scene rectangle is the part of the window
        // they may use, whatever the zoom.
        QQuickItem *area = app.find("velk-zoom");
        if (strips) {
            app.serveStrips();
            VelkPlaces::start();
            // The strips have to take their room first, since the zoom works on the size of the
            // area. The area must have left at least 20 pixels at both ends of the 600.
            QTRY_VERIFY(app.sceneRect(area).top() > 20 && app.sceneRect(area).bottom() < 580);
        }
        if (zoom > 1)
            app.zoom()->zoomBy(zoom, towards);

        // The combo box carries the name itself and hands out its list through "popup"; the others
        // are named directly.
        QObject *shown = popup == "popup-combo-box" ? app.find(popup)->property("popup").value<QObject *>() : app.popup(popup);
        QVERIFY(shown);
        QMetaObject::invokeMethod(shown, "open");
        QTRY_VERIFY(shown->property("opened").toBool());
        auto *box = shown->property("background").value<QQuickItem *>()->parentItem();
        // Half a pixel of slack on each side takes up rounding in scaled positions.
        const QRectF visible = app.sceneRect(area).adjusted(-0.5, -0.5, 0.5, 0.5);
        QTRY_VERIFY2(visible.contains(app.sceneRect(box)),
                     qPrintable(QStringLiteral("%1 outside %2").arg(QDebug::toString(app.sceneRect(box)), QDebug::toString(visible))));
        // Without this a box squeezed to almost nothing would pass as lying inside.
        QVERIFY(box->width() > 40 && box->height() > 20);
        // The popup is drawn as large as the screens are.
        QCOMPARE(app.sceneRect(box).width(), box->width() * zoom);

        // Zoomed or panned while open, it stays in view.
        app.zoom()->zoomBy(1.5, QPointF(400, 300));
        app.zoom()->panBy(-300, -300);
        QTRY_VERIFY(app.sceneRect(area).adjusted(-0.5, -0.5, 0.5, 0.5).contains(app.sceneRect(box)));
    }

    // Ctrl and +, - or 0 zoom also while a dialog has the keys; a placement over everything keeps
    // every key, the zoom's and the screens' shortcuts alike.
    void keysZoomInDialogsButNotUnderAPlacement()
    {
        View app;
        QVERIFY(app.root);
        VelkZoomState *zoom = app.zoom();
        QObject *dialog = app.popup("popup-dialog");
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_VERIFY(dialog->property("opened").toBool());
        QTest::keyClick(&app.view, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(zoom->shownScale(), 1.25);
        QTest::keyClick(&app.view, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(zoom->shownScale(), 1.0);
        QTest::keyClick(&app.view, Qt::Key_Escape);
        QTRY_VERIFY(!dialog->property("visible").toBool());

        // The screen item has an id but no object name, so it is reached through its button.
        QQuickItem *screen = app.find("content-button")->parentItem();
        // Shows that the shortcut works at all; otherwise the unchanged count under the placement
        // would prove nothing.
        QTest::keyClick(&app.view, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(screen->property("searches").toInt(), 1);

        app.server.on("GET", "/api/v1/apps/placements",
                      {200, QJsonDocument(QJsonObject{{"ok", true},
                                                      {"items", QJsonArray{QJsonObject{{"id", "p"}, {"pos", "popup"},
                                                                                       {"title", "Festival offers"}}}}})
                                .toJson()});
        VelkPlaces::forgetRun();
        VelkPlaces::start();
        QTRY_VERIFY(app.find("velk-places-popup")->isVisible());
        for (const auto &[key, modifiers] : {std::pair{Qt::Key_F, Qt::ControlModifier}, {Qt::Key_Plus, Qt::ControlModifier},
                                             {Qt::Key_Minus, Qt::ControlModifier}})
            QTest::keyClick(&app.view, key, modifiers);
        QCOMPARE(screen->property("searches").toInt(), 1);
        QCOMPARE(zoom->shownScale(), 1.0);
        QTest::keyClick(&app.view, Qt::Key_Escape); // closes the placement for today
        QTRY_VERIFY(!app.find("velk-places-popup")->isVisible());
        // The keys are held back only while the placement is visible: the same key that did
        // nothing above zooms again.
        QTest::keyClick(&app.view, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(zoom->shownScale(), 1.25);
    }

    void stripsStayClearOfTheZoomedScreens()
    {
        View app;
        app.server.on("GET", "/api/v1/apps/placements",
                      {200, QJsonDocument(QJsonObject{{"ok", true},
                                                      {"items", QJsonArray{QJsonObject{{"id", "t"}, {"pos", "top"},
                                                                                       {"text", "Sale today"}}}}})
                                .toJson()});
        VelkPlaces::start();
        QQuickItem *strip = app.find("velk-places-top");
        QTRY_VERIFY(strip->isVisible() && strip->height() > 0);
        QQuickItem *zoomArea = app.find("velk-zoom");
        // Retried because the area gives way only after the strip has its height. They must meet
        // exactly, without gap or overlap.
        QTRY_COMPARE(app.sceneRect(zoomArea).top(), app.sceneRect(strip).bottom());
        app.zoom()->zoomBy(3, {0, 0});
        // Magnified, the screens stay inside their area: the layer clips what grows past it.
        QVERIFY(zoomArea->clip());
        QCOMPARE(app.sceneRect(zoomArea).top(), app.sceneRect(strip).bottom());
    }
};

QTEST_MAIN(TestVelkZoom)
#include "test_velk_zoom.moc"
