// The help service: each app's topics, answers drawn from them with their sources, tickets, the
// per-client limits and the public Help Center page.
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <regex>

#include "server_process.h"

using namespace talvor::test;

namespace {

// Drives a running server over HTTP and checks what the help endpoints answer, from status codes
// down to the exact error texts. GoogleTest builds a new fixture for each test, so every test here
// has its own ServerProcess, and the limit tests can count their calls from the first. The ask and
// ticket helpers post to the shop app and hand back the Reply, which the tests then take apart.
// One test goes behind the API and reads the server's SQLite file.
class Help : public ::testing::Test {
protected:
    ServerProcess server;
    // Must stay below server: members are built in declaration order, and api is given a reference
    // to it.
    Api api{server};

    Reply ask(const std::string& question, const std::string& lang = "en") {
        return api.post("/api/v1/help/ask", {{"app", "shop"}, {"question", question}, {"lang", lang}});
    }
    // Sends the fields exactly as given, blanks and outer spaces included, so trimming and
    // checking are left to the server.
    Reply ticket(const std::string& name, const std::string& contact, const std::string& message) {
        return api.post("/api/v1/help/ticket", {{"app", "shop"}, {"name", name}, {"contact", contact}, {"message", message}});
    }
};

// Keeps the order of the topics, so comparing two of these lists checks their sequence too.
std::vector<std::string> ids(const json& topics) {
    std::vector<std::string> out;
    for (const auto& t : topics) out.push_back(t["id"]);
    return out;
}

TEST_F(Help, DocumentHasADozenFullTopicsInEnglishOrHindi) {
    const auto en = api.get("/api/v1/help/app/shop");
    ASSERT_EQ(en.status, 200);
    const json& topics = en.body["topics"];
    ASSERT_GE(topics.size(), 12u);
    for (const auto& t : topics) {
        for (const char* key : {"id", "icon", "title", "summary", "purpose"})
            EXPECT_FALSE(t[key].get<std::string>().empty()) << t["id"] << " " << key;
        // These are lists, where json's empty() works directly. On a json string it is false even
        // for "", which is why the text members above are first taken out as std::string.
        for (const char* key : {"steps", "flow", "tips", "tags"}) EXPECT_FALSE(t[key].empty()) << t["id"] << " " << key;
        EXPECT_FALSE(t.contains("i18n"));
    }
    const auto hi = api.get("/api/v1/help/app/shop", {{"lang", "hi"}});
    ASSERT_EQ(hi.status, 200);
    // The language may change the texts but not which topics there are or their order; the
    // differing title then shows that a translation was really used.
    EXPECT_EQ(ids(hi.body["topics"]), ids(topics));
    EXPECT_NE(hi.body["topics"][0]["title"], topics[0]["title"]);
    EXPECT_EQ(api.get("/api/v1/help/app/shop", {{"lang", "ta"}}).body["topics"], topics); // none in Tamil yet
    EXPECT_EQ(api.get("/api/v1/help/app/nowhere").error(), "Not found.");
}

TEST_F(Help, AnswersComeFromTheTopicsTheyName) {
    // Question, language asked in, and the id expected as the first source; later sources are not
    // checked.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"How do I return a broken item?", "en", "returns"},
        {"where is my order", "en", "orders-tracking"},
        {"I forgot my password", "en", "account-sign-in"},
        {"can I pay with UPI", "en", "payments-invoices"},
        {"मेरा ऑर्डर कहाँ है", "hi", "orders-tracking"},
        {"सामान कैसे लौटाएँ", "hi", "returns"},
        {"return कैसे करें", "hi", "returns"}, // English words in a Hindi question
    };
    for (const auto& [question, lang, topic] : cases) {
        const auto r = ask(question, lang);
        ASSERT_EQ(r.status, 200) << question;
        ASSERT_FALSE(r.body["sources"].empty()) << question;
        const json& first = r.body["sources"][0];
        EXPECT_EQ(first["id"], topic) << question;
        // The answer opens with the source's title, in the asked language.
        EXPECT_TRUE(r.body["answer"].get<std::string>().starts_with("**" + first["title"].get<std::string>() + "**"))
            << question;
    }
    // The loop compares the answer with whatever title the source has. This pins that title to the
    // Hindi text.
    EXPECT_EQ(ask("सामान कैसे लौटाएँ", "hi").body["sources"][0]["title"], "सामान लौटाएँ");

    // Words that match no topic are not an error: the reply is still 200, with an empty source
    // list and some text to show.
    const auto none = ask("xyzzy plugh");
    ASSERT_EQ(none.status, 200);
    EXPECT_TRUE(none.body["sources"].empty());
    EXPECT_FALSE(none.body["answer"].get<std::string>().empty());

    EXPECT_EQ(ask("   ").error(), "Please write your question.");
    // ASCII letters make 501 bytes and 501 characters alike, so the refusal holds whichever is
    // counted.
    EXPECT_EQ(ask(std::string(501, 'a')).error(), "The question is too long.");
    EXPECT_EQ(api.post("/api/v1/help/ask", {{"app", "nowhere"}, {"question", "hello"}}).error(), "Not found.");
    EXPECT_EQ(api.post("/api/v1/help/ask", {{"app", "shop"}, {"question", 5}}).error(), "The question must be text.");
}

TEST_F(Help, TicketsNeedAMessageAndAWayToReply) {
    const auto ok = ticket("", " 98765 43210 ", "My refund has not arrived.");
    ASSERT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body["ok"], true);
    // regex_match has to cover the whole string, so HT-12345678 passes while a longer or shorter
    // number fails.
    EXPECT_TRUE(std::regex_match(ok.body["ticket_id"].get<std::string>(), std::regex("HT-[0-9]{8}")));
    EXPECT_NE(ticket("Asha", "asha@example.com", "Hello").body["ticket_id"], ok.body["ticket_id"]);

    const std::string needBoth = "Please write your message and a phone number or email.";
    EXPECT_EQ(ticket("Asha", "", "Hello").error(), needBoth);
    EXPECT_EQ(ticket("Asha", "asha@example.com", "  ").error(), needBoth);
    EXPECT_EQ(ticket("Asha", "call me maybe", "Hello").error(), "Enter a valid phone number or email.");
}

TEST_F(Help, TicketsAreStoredWithTheirNumber) {
    const auto r = ticket("Ravi", "ravi@example.com", "Where is my parcel?");
    ASSERT_EQ(r.status, 200);
    // Opened read-only because the server is still running on this file.
    SQLite::Database db((server.dataDir() / "data" / "talvor.db").string(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, "SELECT app, name, contact, message FROM help_tickets WHERE ticket_no=?");
    // Bind positions count from 1, while getColumn below counts from 0.
    q.bind(1, r.body["ticket_id"].get<std::string>());
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(q.getColumn(0).getString(), "shop");
    EXPECT_EQ(q.getColumn(1).getString(), "Ravi");
    EXPECT_EQ(q.getColumn(3).getString(), "Where is my parcel?");
}

TEST_F(Help, QuestionsAndTicketsAreLimitedPerClient) {
    for (int i = 0; i < 20; ++i) ASSERT_EQ(ask("returns").status, 200) << i;
    const auto limited = ask("returns");
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.error(), "Too many attempts. Please try again in a few minutes.");
    // The ticket limit is its own.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(ticket("", "9876543210", "Hello").status, 200) << i;
    EXPECT_EQ(ticket("", "9876543210", "Hello").status, 429);
}

TEST_F(Help, RefusedTicketsDoNotUseUpTheLimit) {
    // A shopper who keeps sending the same mistake is told what is wrong each time, and then gets through.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(ticket("Asha", "call me maybe", "Hello").status, 422) << i;
    // Six refusals are more than the five tickets allowed; had they counted, the first of these
    // would already get 429.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(ticket("Asha", "asha@example.com", "Hello").status, 200) << i;
    EXPECT_EQ(ticket("Asha", "asha@example.com", "Hello").status, 429);
}

TEST_F(Help, HelpCenterPageListsEveryTopic) {
    auto r = api.raw().Get("/help/");
    // The raw result is empty when the request itself fails, so this must hold before r is
    // dereferenced.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_NE(r->get_header_value("Content-Type").find("text/html"), std::string::npos);
    const json topics = api.get("/api/v1/help/app/shop").body["topics"];
    // With no topics the loop below would pass without checking anything.
    ASSERT_FALSE(topics.empty());
    for (const auto& t : topics)
        EXPECT_NE(r->body.find("id=\"" + t["id"].get<std::string>() + "\""), std::string::npos) << t["id"];
    auto hi = api.raw().Get("/help/?lang=hi");
    ASSERT_TRUE(hi);
    EXPECT_NE(hi->body.find("सामान लौटाएँ"), std::string::npos);
}

}  // namespace
