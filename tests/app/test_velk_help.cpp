// The help centre: its document and search rules, the saved and built-in topics, questions with
// their sources, tickets, and the page as a shopper sees it.
#include "await_task.h"
#include "i18n/i18n.h"
#include "link/velk_help.h"
#include "link/velk_help_page.h"
#include "link/velk_zoom.h"
#include "platform/preferences.h"
#include "screens/navigator.h"
#include "shop_app.h"
#include "shop_world.h"
#include "widgets/notices.h"

#include <QAccessible>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <memory>

namespace {

// "id" and "title" are inserted after the members of `more` and replace any of the same name
// there.
QJsonObject topic(const QString &id, const QString &title, const QJsonObject &more = {})
{
    QJsonObject t = more;
    t.insert("id", id);
    t.insert("title", title);
    return t;
}

QByteArray json(const QJsonArray &list) { return QJsonDocument(list).toJson(QJsonDocument::Compact); }

// Keeps the order and the length of the list: an entry without an id, or one that is no object,
// adds an empty string, so a comparison with the expected ids also notices stray entries.
QStringList ids(const QJsonArray &topics)
{
    QStringList out;
    for (const QJsonValue &t : topics)
        out << t.toObject().value("id").toString();
    return out;
}

// Looks at the item itself and then depth first through its child items, and stops at the first
// match. The whole text must be equal. An item without a "text" property reads as an empty string,
// so a search for "" would match nearly at once. Whether the item is visible plays no part.
bool showsText(QQuickItem *item, const QString &text)
{
    if (item->property("text").toString() == text)
        return true;
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.begin(), children.end(), [&](QQuickItem *child) { return showsText(child, text); });
}

// The words the search tests look for are spread over different members: "pay" in a summary and a
// purpose, "basket" in a tag, "PHOTOS" in a step. Changing a text here can change what those
// searches find.
const QJsonArray kTopics{
    topic("cart", "Cart and checkout", {{"summary", "Pay on the store's page"}, {"tags", QJsonArray{"basket"}}}),
    topic("returns", "Return items", {{"steps", QJsonArray{"Add up to 4 PHOTOS of the damage"}}}),
    topic("pincode", "Delivery to your pincode", {{"purpose", "Check before you pay"}}),
};

// A client that reaches nothing: no HTTP answer at all.
struct Offline
{
    // The order of the members matters: `client` must exist before `api` takes its address, and
    // `before` must read the current instance before the constructor body replaces it. The
    // destructor puts that instance back, so an Offline is declared after the ShopWorld and ends
    // before it.
    QNetworkAccessManager client;
    Api api{&client, QStringLiteral("http://127.0.0.1:1")};
    Api *before = Api::instance();
    Offline() { Api::setInstance(&api); }
    ~Offline() { Api::setInstance(before); }
};

// The page state belongs to the derived part, so it is built after the world and destroyed before
// it, while the server and the preferences are still there.
struct Page : ShopWorld
{
    std::unique_ptr<VelkHelpPageState> state = std::make_unique<VelkHelpPageState>();
    // Saved topics at once, then the server's answer.
    void load()
    {
        // The spy is connected before load(), so the first change cannot slip by. Waiting for two
        // changes means that the server's answer, or its failure, has been taken in and not just
        // the saved topics.
        QSignalSpy changes(state.get(), &ScreenState::changed);
        state->load();
        QTRY_COMPARE(changes.size(), 2);
    }
};

// The help page as a window of its own, shown.
bool showHelpPage(QQuickView &view)
{
    // The QML modules are compiled into the program's resources, and the engine finds them there
    // just through this import path.
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1000, 700);
    view.setSource(QUrl(QStringLiteral("qrc:/Talvor/link/VelkHelpPage.qml")));
    // A source in the resources is loaded at once, so a QML error shows in the status right here
    // and the caller's check fails before a window is shown.
    if (view.status() != QQuickView::Ready)
        return false;
    view.show();
    return QTest::qWaitForWindowExposed(&view);
}

} // namespace

class TestVelkHelp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        prepareToolkit();
        initI18n();
    }

    void documentsDecodeInEitherForm()
    {
        // The bare array form, with a number and a text between the topics. Both are passed over
        // and the topics around them keep their order.
        const QString bare = QString::fromUtf8(json({topic("a", "A"), 5, "x", topic("b", "B")}));
        QCOMPARE(ids(VelkHelp::decode(bare)), QStringList({"a", "b"}));
        QCOMPARE(ids(VelkHelp::decode(R"({"topics":[{"id":"a"},null,{"id":"c"}]})")), QStringList({"a", "c"}));
        // Each of these gives an empty list instead of an error, including "topics" that is an
        // object and a document that is a mere number. Callers can thus treat an empty list as
        // nothing usable.
        for (const QString broken : {"", "not json", R"({"topics":{"id":"a"}})", R"({"items":[]})", "42"})
            QVERIFY2(VelkHelp::decode(broken).isEmpty(), qPrintable(broken));
    }

    void searchFindsTopicsHoldingEveryWord()
    {
        // The search is cut at white space, and a topic is listed when each word occurs somewhere
        // in it, not necessarily in the same member. A search without words lists all topics. The
        // matches keep the order of the document.
        const struct
        {
            QString search;
            QStringList found;
        } cases[] = {
            {"", {"cart", "returns", "pincode"}},
            {"   \t ", {"cart", "returns", "pincode"}},
            {"  RETURN    photos ", {"returns"}},      // any case, several spaces, a word inside a longer one
            {"pay", {"cart", "pincode"}},               // summary and purpose
            {"basket store", {"cart"}},                 // a tag and the summary
            {"return cart", {}},                        // both words must be in one topic
        };
        for (const auto &c : cases)
            QCOMPARE(ids(VelkHelp::shown(kTopics, c.search)), c.found);
        // Moves the named topic to the front and leaves the others in their order, so "cart" and
        // "returns" follow "pincode".
        QCOMPARE(ids(VelkHelp::openFirst(kTopics, "pincode")), QStringList({"pincode", "cart", "returns"}));
    }

    void answersLoseOnlyDoubleAsterisks()
    {
        // The pair is removed wherever it stands, even the last one, which has no partner. The
        // blank before it stays, which is why the expected text ends in a space.
        QCOMPARE(VelkHelp::plainAnswer("**Return items** — open the *delivered* order. 2 * 3 **"),
                 "Return items — open the *delivered* order. 2 * 3 ");
    }

    void savedCopyElseTheBuiltInDocument()
    {
        ShopWorld world;
        const QJsonArray builtIn = awaitTask(velkHelpSaved());
        // The list is pinned with its order, since checks further down count on six topics and on
        // their positions.
        QCOMPARE(ids(builtIn), QStringList({"shop-app", "my-vehicles", "report-and-my-data", "talvor-apps", "talvor-hub",
                                            "share-to-social"}));
        // The built-in topics are what a shopper gets with no network and nothing saved, so each
        // of them needs a title, a summary and at least one step.
        for (const QJsonValue &t : builtIn) {
            const QJsonObject o = t.toObject();
            QVERIFY(!o.value("title").toString().isEmpty() && !o.value("summary").toString().isEmpty());
            QVERIFY(!o.value("steps").toArray().isEmpty());
        }
        QCOMPARE(builtIn.at(1).toObject().value("route").toString(), "/shop/vehicles");
        QCOMPARE(builtIn.at(2).toObject().value("route").toString(), "/grievance");

        Preferences::setText("velk.help.topics", QString::fromUtf8(json(kTopics)));
        QCOMPARE(ids(awaitTask(velkHelpSaved())), ids(kTopics));
        // Saved text that cannot be decoded counts as not saved, so the built-in topics come back
        // and the page is not left empty.
        Preferences::setText("velk.help.topics", "[broken");
        QCOMPARE(ids(awaitTask(velkHelpSaved())), ids(builtIn));
    }

    void refreshSavesOnlyAUsefulAnswer()
    {
        ShopWorld world;
        // The number in the list is dropped, and one usable topic is enough for the answer to be
        // accepted and saved.
        world.server.on("GET", "/api/v1/help/app/shop", {200, json({topic("a", "A"), 7})});
        const auto fresh = awaitTask(velkHelpRefresh("en"));
        QVERIFY(fresh);
        QCOMPARE(ids(*fresh), QStringList({"a"}));
        // The saved text is decoded before the comparison, so the check does not depend on the
        // form in which it was written.
        QCOMPARE(ids(VelkHelp::decode(*Preferences::text("velk.help.topics"))), QStringList({"a"}));

        // An empty list, an error status and bytes that cannot occur in UTF-8 each give no value.
        // The topics saved from the good answer above must survive all three, or one bad reply
        // would take the help away from a shopper who is offline later.
        for (const FakeServer::Reply &reply : {FakeServer::Reply{200, "[]"}, FakeServer::Reply{500, "{}"},
                                              FakeServer::Reply{200, "\xff\xfe"}}) {
            world.server.on("GET", "/api/v1/help/app/shop", reply);
            QVERIFY(!awaitTask(velkHelpRefresh("en")));
            QCOMPARE(ids(VelkHelp::decode(*Preferences::text("velk.help.topics"))), QStringList({"a"}));
        }
    }

    void pageShowsSavedTopicsThenTheServers()
    {
        {
            // First start without network: the built-in topics, and the offline line.
            ShopWorld world;
            // Takes the place of the world's Api until the end of this block. `state` is declared
            // after it and so goes away first.
            Offline offline;
            VelkHelpPageState state;
            state.load();
            QTRY_VERIFY(state.offline());
            // With nothing saved these are the six built-in topics.
            QCOMPARE(state.topics().size(), 6);
        }
        {
            // A saved copy and a server that answers an empty list: the saved topics stay, offline.
            Page page;
            Preferences::setText("velk.help.topics", QString::fromUtf8(json(kTopics)));
            page.server.on("GET", "/api/v1/help/app/shop", {200, "[]"});
            page.load();
            // The server was reached here, but an empty list is no useful answer, so the page
            // reports offline just as it does without a network.
            QVERIFY(page.state->offline());
            QCOMPARE(ids(page.state->topics()), ids(kTopics));
        }
        {
            Page page;
            // This answer has the object form with "topics", while the other tests mostly serve a
            // bare array. The page takes either.
            page.server.on("GET", "/api/v1/help/app/shop", {200, QJsonDocument(QJsonObject{{"topics", kTopics}}).toJson()});
            page.load();
            QVERIFY(!page.state->offline());
            QCOMPARE(ids(page.state->topics()), ids(kTopics));
        }
    }

    void questionsAreAnsweredWithTheirSources()
    {
        Page page;
        page.server.on("GET", "/api/v1/help/app/shop", {200, json(kTopics)});
        // The topics are loaded before the language changes. The same topics are served for both
        // languages, so the list that the source check below relies on stays the same.
        page.load();
        setLang("hi");
        page.server.on("POST", "/api/v1/help/ask",
                       {200, QJsonDocument(QJsonObject{{"answer", "**Return items** within *7* days"},
                                                       {"sources", QJsonArray{topic("returns", "Return items"), "x"}}})
                                 .toJson(),
                        "application/json", 100});
        // A question of blanks is refused at once and leaves no trace in the chats, as their count
        // further down shows.
        QVERIFY(!page.state->sendQuestion("   "));
        QVERIFY(page.state->sendQuestion("  how to return?  "));
        QVERIFY(page.state->asking());
        QVERIFY(!page.state->sendQuestion("second"));  // one at a time
        // The 100 ms delay of the answer is what lets the two checks above see a question in
        // progress.
        QTRY_VERIFY(!page.state->asking());
        // Back to English before the next questions, as their error texts are compared in English.
        setLang("en");

        // The first request is the trimmed question: neither the blank one nor "second" reached
        // the server. It carries the language that was chosen when it was sent.
        const QJsonObject sent = page.server.requestsTo("/api/v1/help/ask").at(0).json();
        QCOMPARE(sent, QJsonObject({{"app", "shop"}, {"question", "how to return?"}, {"lang", "hi"}}));
        QCOMPARE(page.server.requestsTo("/api/v1/help/ask").at(0).header("Content-Type"), "application/json");
        // The newest chat stands first, so index 0 is the question just asked, here and in the
        // later checks.
        QVariantMap chat = page.state->chats().at(0).toMap();
        QCOMPARE(chat.value("question").toString(), "how to return?");
        QCOMPARE(chat.value("answer").toString(), "Return items within *7* days");
        // The text "x" among the sources is no topic and is left out.
        QCOMPARE(chat.value("sources").toList().size(), 1);

        // A rate-limited question, then one with no network at all; each keeps its place.
        page.server.on("POST", "/api/v1/help/ask", 429, QJsonObject{{"error", "Too many attempts."}});
        QVERIFY(page.state->sendQuestion("again"));
        QTRY_VERIFY(!page.state->asking());
        // For status 429 the app shows a text of its own and not the error the server sent.
        QCOMPARE(page.state->chats().at(0).toMap().value("answer").toString(),
                 "Too many requests — please try again later.");
        {
            // The shared state is used with another Api for this question alone; the server is
            // reachable again once the block ends.
            Offline offline;
            QVERIFY(page.state->sendQuestion("offline?"));
            QTRY_VERIFY(!page.state->asking());
        }
        // Three questions were accepted: the answered one, the limited one and the offline one. A
        // failure is kept as the answer to its question, and refused questions are not counted.
        QCOMPARE(page.state->chats().size(), 3);
        QCOMPARE(page.state->chats().at(0).toMap().value("answer").toString(),
                 "No internet — showing the help saved on this device.");
        QVERIFY(!page.state->offline()); // a failed question says nothing about the topics

        // A source chip while a search is typed: everything listed again, the source first and opened.
        page.state->setSearchText("pincode");
        // The search narrows the list to one topic that is not the source opened next, so
        // openSource() has to clear the search to make "returns" visible.
        QCOMPARE(ids(page.state->topics()), QStringList({"pincode"}));
        page.state->openSource("returns");
        QCOMPARE(page.state->searchText(), "");
        QCOMPARE(ids(page.state->topics()), QStringList({"returns", "cart", "pincode"}));
        QVERIFY(page.state->expanded().contains("returns"));
        // The key is made from the topic's id and whether it was opened this way. The tests of the
        // shown page find their cards by such keys.
        QCOMPARE(page.state->cardKey("returns"), "help-returns-true");
        QCOMPARE(page.state->cardKey("cart"), "help-cart-false");
    }

    void ticketsNeedAMessageAndAWayToReply()
    {
        Page page;
        // The two ways a sent ticket shows: a notice for the shopper and contactSent. Both must
        // stay silent while the message is refused.
        QSignalSpy notices(Notices::instance(), &Notices::shown);
        QSignalSpy sent(page.state.get(), &VelkHelpPageState::contactSent);

        // Refused before sending: the dialog stays, with what was typed, and says why.
        page.state->contact("Asha", "  ", "Where is my parcel?");
        // Read straight after the call, without waiting, because a missing contact or message is
        // found before anything is sent.
        QCOMPARE(page.state->contactError(), "Please write your message and a phone number or email.");
        page.state->contact("Asha", "9876543210", " ");
        QCOMPARE(page.state->contactError(), "Please write your message and a phone number or email.");
        QVERIFY(page.server.requestsTo("/api/v1/help/ticket").isEmpty());
        QVERIFY(notices.isEmpty() && sent.isEmpty());

        // A ticket number goes into a notice that waits to be closed; a refusal stays in the dialog
        // with the server's own reason when it gives one.
        const QString generic = "Could not send — please try again.";
        // A non-empty `error` stands for a ticket that was not taken, a non-empty `notice` for one
        // that was. The server's reason is shown when it is a text with something in it. Blanks,
        // an object, an HTML page and an empty body fall back to the general line, as does a 200
        // with "ok" false. Status 429 gets the app's own text even though the server gives a
        // reason.
        const struct
        {
            FakeServer::Reply reply;
            QString error, notice;
        } cases[] = {
            {{200, R"({"ok":true,"ticket_id":"HT-12345678"})"}, "",
             "Thank you — we will reply on your phone or email. Ticket no. HT-12345678"},
            {{422, R"({"error":"Enter a valid phone number or email."})"}, "Enter a valid phone number or email.", ""},
            {{200, R"({"ok":false})"}, generic, ""},
            {{429, R"({"error":"Too many attempts."})"}, "Too many requests — please try again later.", ""},
            {{500, R"({"error":"  "})"}, generic, ""},
            {{422, R"({"error":{"contact":"bad"}})"}, generic, ""},
            {{502, "<html>bad gateway</html>", "text/html"}, generic, ""},
            {{500, ""}, generic, ""},
        };
        for (const auto &c : cases) {
            page.server.on("POST", "/api/v1/help/ticket", c.reply);
            // Both spies are emptied before each case, so the counts below belong to this case
            // alone.
            notices.clear();
            sent.clear();
            page.state->contact("", " 98765 43210 ", " My refund has not arrived. ");
            // The error is set when the answer has been handled, so the running send, known by the
            // name "contact", must end before the checks.
            QTRY_VERIFY(!page.state->isRunning("contact"));
            QCOMPARE(page.state->contactError(), c.error);
            QCOMPARE(sent.size(), c.error.isEmpty() ? 1 : 0);
            QCOMPARE(notices.size(), c.notice.isEmpty() ? 0 : 1);
            if (!c.notice.isEmpty()) {
                QCOMPARE(notices.at(0).at(0).toString(), c.notice);
                // The fourth argument of the signal tells whether the notice stays until it is
                // closed, which a ticket number needs so that it can be written down.
                QVERIFY(notices.at(0).at(3).toBool()); // waits to be closed
            }
        }
        // The first request that reached the server comes from the loop, since the two calls
        // before it sent nothing. Contact and message are trimmed at both ends, the space inside
        // the number stays, and an empty name is sent as it is and does not stop the ticket.
        QCOMPARE(page.server.requestsTo("/api/v1/help/ticket").at(0).json(),
                 QJsonObject({{"app", "shop"}, {"name", ""}, {"contact", "98765 43210"},
                              {"message", "My refund has not arrived."}}));
    }

    // Topics come in the shopper's language; a switch asks again, and an answer for a language that
    // is no longer chosen is dropped, however late it comes.
    void topicsFollowTheLanguage()
    {
        const QString path = "/api/v1/help/app/shop";
        const auto title = [](const Page &page) { return page.state->topics().at(0).toObject().value("title").toString(); };
        const auto lang = [&](const Page &page, int request) {
            return page.server.requestsTo(path).at(request).query;
        };
        Page page;
        // Chosen before load(), so the first request already asks for "hi".
        setLang("hi");
        page.server.on("GET", path, {200, json({topic("cart", "Cart hi")})});
        page.load();
        QCOMPARE(lang(page, 0), (QList<QPair<QString, QString>>{{"lang", "hi"}}));
        QCOMPARE(title(page), "Cart hi");

        // The English answer is held back for 300 ms, so that it is still under way when the
        // language changes again.
        page.server.on("GET", path, {200, json({topic("cart", "Cart en")}), "application/json", 300});
        setLang("en");
        // The request must have reached the server before its answer is changed below, or the
        // English request would get the new Hindi answer and nothing would arrive late.
        QTRY_COMPARE(page.server.requestsTo(path).size(), 2);
        QCOMPARE(lang(page, 1), (QList<QPair<QString, QString>>{{"lang", "en"}}));
        page.server.on("GET", path, {200, json({topic("cart", "Cart hi again")})});
        setLang("hi");
        QTRY_COMPARE(page.server.requestsTo(path).size(), 3);
        QTRY_COMPARE(title(page), "Cart hi again");
        // Longer than the 300 ms delay. Without this wait the test would end before the late
        // answer could do any harm.
        QTest::qWait(400); // the English answer has come and gone
        QCOMPARE(title(page), "Cart hi again");
        // The dropped answer must not be saved either, or the next start would show the topics in
        // the wrong language.
        QCOMPARE(VelkHelp::decode(*Preferences::text("velk.help.topics")).at(0).toObject().value("title"), "Cart hi again");
        // The language is shared by the whole program, so it is put back for the tests that
        // follow.
        setLang("en");
    }

    void pageAsTheShopperSeesIt()
    {
        ShopWorld world;
        // With no network and nothing saved, the page shows the built-in topics, whose ids the
        // lookups below use.
        Offline offline;
        QQuickView view;
        QVERIFY(showHelpPage(view));
        QQuickItem *root = view.rootObject();

        // The item may not exist at first, so the retry covers both finding it and its being
        // visible, and the null check comes first.
        QTRY_VERIFY(findItem(root, "velk-help-offline") && findItem(root, "velk-help-offline")->isVisible());
        QVERIFY(findItem(root, "help-shop-app-false"));
        QVERIFY(findItem(root, "help-share-to-social-false"));

        // Typing a search narrows the cards; a card opens and closes from the keyboard.
        QVERIFY(click(findItem(root, "velk-help-search")));
        // The keys go to the window and reach the search field because the click gave it the
        // focus.
        type(&view, "workshop");
        // Waiting for another card to go shows that the list has been narrowed, so the topic
        // looked up next comes from the list as it now stands.
        QTRY_VERIFY(!findItem(root, "help-shop-app-false"));
        QQuickItem *head = findItem(root, "velk-help-topic-my-vehicles");
        QVERIFY(head);
        // The focus is given with the Tab reason, as if the shopper had moved there with the
        // keyboard.
        head->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&view, Qt::Key_Space);
        // A card opened by the shopper keeps the name ending in "false", so its "expanded"
        // property tells whether it is open. Had the name changed, the card could have been
        // rebuilt and the focus checked below lost.
        QQuickItem *card = findItem(root, "help-my-vehicles-false");
        QTRY_VERIFY(card->property("expanded").toBool());
        QVERIFY(head->hasActiveFocus());
        QVERIFY(findItem(card, "velk-help-details")->isVisible());
    }

    // The whole window: a refused ticket stays in its dialog with the server's reason; a sent one
    // leaves its number in a notice that screen readers take as an alert, that waits to be closed,
    // and that is in view at 400 % wherever the screens are panned to.
    void ticketNumberStaysInViewUntilClosed()
    {
        ShopWorld world;
        awaitTask(world.session.init());
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1280, 720);
        view.setSource(QUrl(QStringLiteral("qrc:/Talvor/screens/ShopApp.qml")));
        QCOMPARE(view.status(), QQuickView::Ready);
        view.show();
        // The Esc key at the end reaches the notice through the active window, so the test waits
        // for activation and not merely for the window to be exposed.
        view.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        // Popups are placed in an overlay beside the root object, under the window's content item,
        // so the search starts there.
        QQuickItem *root = view.contentItem();
        Navigator::instance()->push("../link/VelkHelpPage", {});
        QTRY_VERIFY(findItem(root, "velk-help-page"));

        // A popup is a QObject and not an item, so it is looked up with findChild(); the fields
        // inside it are items.
        auto *dialog = root->findChild<QObject *>("velk-help-contact-dialog");
        QVERIFY(QMetaObject::invokeMethod(dialog, "open"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        // Not a phone number or an email, but not empty either, so it passes the check in the app
        // and it is the server that refuses it.
        findItem(root, "velk-help-contact-reach")->setProperty("text", "call me");
        findItem(root, "velk-help-contact-message")->setProperty("text", "Where is my refund?");
        world.server.on("POST", "/api/v1/help/ticket", 422, {{"error", "Enter a valid phone number or email."}});
        QVERIFY(click(findItem(root, "velk-help-contact-send")));
        QTRY_VERIFY(findItem(root, "velk-help-contact-error") && findItem(root, "velk-help-contact-error")->isVisible());
        QCOMPARE(findItem(root, "velk-help-contact-error")->property("text").toString(),
                 "Enter a valid phone number or email.");
        QVERIFY(dialog->property("opened").toBool());
        // What was typed has to survive the refusal, so that the shopper can correct the contact
        // and send again.
        QCOMPARE(findItem(root, "velk-help-contact-message")->property("text").toString(), "Where is my refund?");

        // The second try uses the same open dialog: the answer and the contact change, and the
        // message is still the one entered before.
        world.server.on("POST", "/api/v1/help/ticket", 200, {{"ok", true}, {"ticket_id", "HT-12345678"}});
        findItem(root, "velk-help-contact-reach")->setProperty("text", "9876543210");
        QVERIFY(click(findItem(root, "velk-help-contact-send")));
        // "visible" turns false when the closing animation is over, while "opened" already does so
        // when it begins.
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QQuickItem *notice = findItem(root, "snack");
        QTRY_VERIFY(notice->isVisible());
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(notice);
        // The alert role makes screen readers speak the notice without its having the focus. The
        // spoken name must include the ticket number, not just the thanks.
        QCOMPARE(spoken->role(), QAccessible::AlertMessage);
        QVERIFY(spoken->text(QAccessible::Name).endsWith("Ticket no. HT-12345678"));
        QVERIFY(notice->parentItem()->property("waiting").toBool());

        auto *zoom = root->findChild<VelkZoomState *>();
        QQuickItem *layer = findItem(root, "velk-zoom");
        // The area of the zoom layer in window coordinates, taken once before zooming, is what the
        // shopper can see at any zoom.
        const QRectF shown = layer->mapRectToScene(QRectF(0, 0, layer->width(), layer->height()));
        // The two opposite corners and the middle of the 1280 by 720 window, which pan the
        // enlarged screens as far as they go each way and to the centre.
        for (const QPointF at : {QPointF(0, 0), QPointF(640, 360), QPointF(1280, 720)}) {
            // zoomBy() multiplies the current zoom, so without the reset the second round would
            // ask for 16 times the size and not 4.
            zoom->reset();
            zoom->zoomBy(4, at);
            // The notice is mapped to the window with all scaling applied and must lie wholly
            // inside the visible area. The retry leaves time for its position to follow the zoom.
            QTRY_VERIFY2(shown.contains(notice->mapRectToScene(QRectF(0, 0, notice->width(), notice->height()))),
                         qPrintable(QStringLiteral("zoomed at %1,%2").arg(at.x()).arg(at.y())));
        }

        // Esc closes the notice, not the page under it.
        QTest::keyClick(&view, Qt::Key_Escape);
        QTRY_VERIFY(!notice->isVisible());
        QVERIFY(findItem(root, "velk-help-page"));
    }

    // Topics that come back changed (a text edited on the server) change their cards in place: the
    // card with the keys keeps them.
    void aReloadKeepsTheFocusedTopic()
    {
        ShopWorld world;
        world.server.on("GET", "/api/v1/help/app/shop", {200, json(kTopics)});
        QQuickView view;
        QVERIFY(showHelpPage(view));
        auto *state = view.rootObject()->findChild<VelkHelpPageState *>();
        QVERIFY(state);
        QTRY_VERIFY(findItem(view.rootObject(), "velk-help-topic-cart"));
        // A QPointer turns null when its item is destroyed, so the check after the reload can tell
        // a card changed in place from one that was built anew.
        QPointer<QQuickItem> head = findItem(view.rootObject(), "velk-help-topic-cart");
        head->forceActiveFocus(Qt::TabFocusReason);

        QJsonArray edited = kTopics;
        // The id and title stay the same and the summary changes, so the page can match the topic
        // to its card. `edited` is a copy, and kTopics keeps the old text for the other tests.
        edited[0] = topic("cart", "Cart and checkout", {{"summary", "Pay on the store's own page"}});
        world.server.on("GET", "/api/v1/help/app/shop", {200, json(edited)});
        QSignalSpy changes(state, &ScreenState::changed);
        state->load();
        // The reload first brings back the saved topics and then the edited ones. The card has to
        // survive both changes.
        QTRY_COMPARE(changes.size(), 2);
        QVERIFY(head);
        // The new text must appear inside the very item that was found before the reload, which
        // rules out that the card was kept but not updated.
        QTRY_VERIFY(showsText(head, "Pay on the store's own page"));
        QVERIFY(head->hasActiveFocus());
    }
};

QTEST_MAIN(TestVelkHelp)
#include "test_velk_help.moc"
