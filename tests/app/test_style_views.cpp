// The style's rules for every text: never a keyboard mnemonic, never markup.
#include "shop_app.h"
#include "shop_world.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Shows a piece of QML in a real window, since key presses and popups need one. Members are
// destroyed in reverse order, so the view goes before the folder that holds its source.
struct StyleView
{
    QTemporaryDir dir;
    QQuickView view;
    QQuickItem *root = nullptr;

    explicit StyleView(const QString &qml)
    {
        QFile file(dir.filePath("Page.qml"));
        file.open(QIODevice::WriteOnly);
        // The imports are put in front here, so tests pass just the body of the page.
        file.write("import QtQuick\nimport QtQuick.Controls\nimport TalvorHud\n" + qml.toUtf8());
        file.close();
        // Must come before setSource(), which resolves the imports of the page.
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(640, 480);
        view.setSource(QUrl::fromLocalFile(file.fileName()));
        view.show();
        // `root` stays null if the window never becomes active or the page does not load, which is
        // why tests check it first.
        if (QTest::qWaitForWindowActive(&view))
            root = view.rootObject();
    }
    QQuickItem *find(const QString &name) const { return findItem(view.contentItem(), name); }
};

// Every text drawn below `item`, popups' own items included.
QList<QQuickItem *> textsBelow(QQuickItem *item)
{
    // Goes by childItems(), the tree of what is drawn, and not by QObject children. The text class
    // is private to Qt Quick, so it is recognised by its name.
    QList<QQuickItem *> found;
    if (item->inherits("QQuickText"))
        found.append(item);
    for (QQuickItem *child : item->childItems())
        found += textsBelow(child);
    return found;
}

} // namespace

class TestStyleViews : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any view is made, so the first page already finds the toolkit prepared.
    void initTestCase() { prepareToolkit(); }

    // "About the store & help" would take Alt+Space, the window's own menu on Windows, whichever
    // control has the keys.
    void textsAreNeverMnemonics()
    {
        StyleView page(R"(
Column {
    property int presses: 0
    Button { objectName: "about"; text: "About the store & help"; onClicked: parent.presses++ }
    ItemDelegate { objectName: "help"; text: "Help & support"; onClicked: parent.presses++ }
    CheckBox { text: "&Save card"; onClicked: parent.presses++ }
    TextField { objectName: "field" }
}
)");
        QVERIFY(page.root);
        // The keys go to a text field, so a press could be caused only by a shortcut and not by a
        // focused button.
        page.find("field")->forceActiveFocus();
        // Read as mnemonics, "& help" and "& support" would answer to Alt+Space and "&Save" to
        // Alt+S.
        QTest::keyClick(&page.view, Qt::Key_Space, Qt::AltModifier);
        QTest::keyClick(&page.view, Qt::Key_S, Qt::AltModifier);
        QCOMPARE(page.root->property("presses").toInt(), 0);
        // The property keeps its single "&"; the text is not altered to avoid the mnemonic.
        QCOMPARE(page.find("help")->property("text").toString(), "Help & support");
    }

    // A server's name that looks like markup is shown as it is: as rich text, an <img> would make the
    // app fetch its address.
    void textsArePlain_data()
    {
        QTest::addColumn<QString>("control");
        // Each text serves both as the row's name and as the QML put into the page.
        const char *controls[] = {
            "Button { text: root.markup }", "ItemDelegate { text: root.markup; subtitle: root.markup }",
            "MenuItem { text: root.markup }", "TabBar { TabButton { text: root.markup; badge: 2 } }",
            "CheckBox { text: root.markup }", "Switch { text: root.markup }", "Label { text: root.markup }",
            "TextField { placeholderText: root.markup }", "Chip { text: root.markup }",
            "ComboBox { model: [root.markup] }",
            "Dialog { title: root.markup }",
            "ToolTip { text: root.markup }",
            "Menu { MenuItem { text: root.markup } }",
        };
        for (const char *control : controls)
            QTest::newRow(control) << QString::fromLatin1(control);
    }
    void textsArePlain()
    {
        QFETCH(QString, control);
        StyleView page(QStringLiteral("Item { id: root\n readonly property string markup: '<b>Shop</b><img src=\"http://127.0.0.1:9/x.png\">'\n %1 }")
                           .arg(control));
        QVERIFY(page.root);
        // Popups (a combo box's list too) draw their texts once open.
        QList<QObject *> popups;
        // A combo box is found by its "popup" property, and dialogs, menus and tooltips by having
        // "opened". All are collected before any is opened.
        for (QObject *object : page.root->findChildren<QObject *>()) {
            if (auto *list = object->property("popup").value<QObject *>())
                popups.append(list);
            else if (object->metaObject()->indexOfProperty("opened") >= 0)
                popups.append(object);
        }
        for (QObject *popup : popups) {
            QMetaObject::invokeMethod(popup, "open");
            // Opening may be animated, so the test waits for it to finish.
            QTRY_VERIFY(popup->property("opened").toBool());
        }
        const QList<QQuickItem *> texts = textsBelow(page.view.contentItem());
        bool shown = false;
        for (QQuickItem *text : texts) {
            // Other texts, such as the badge's number, are not under test.
            if (!text->property("text").toString().contains(QStringLiteral("<img")))
                continue;
            shown = true;
            QCOMPARE(text->property("textFormat").toInt(), 0); // Text.PlainText
        }
        // Without this, a control that drew nothing would pass, as the loop would have had nothing
        // to compare.
        QVERIFY2(shown, "the markup is drawn by no text at all");
    }
};

QTEST_MAIN(TestStyleViews)
#include "test_style_views.moc"
