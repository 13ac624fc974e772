// Placements: none unless the server is started with the demo set; the demo set per language.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "server_process.h"

using namespace talvor::test;

namespace {

// The function returns a value, so it can only use EXPECT checks; gtest's ASSERT macros need a
// void function. After a failed check it still returns whatever "items" holds, and the caller's
// comparison reports that too.
json placements(Api& api, const std::string& lang, const std::string& app = "shop") {
    auto r = api.get("/api/v1/apps/placements", {{"app", app}, {"lang", lang}});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body["ok"], true);
    return r.body["items"];
}

TEST(Placements, NoneByDefault) {
    ServerProcess server;
    Api api(server);
    EXPECT_EQ(placements(api, "en"), json::array());
}

TEST(Placements, DemoSetHasEveryPieceInEnglishAndHindi) {
    ServerProcess server({"--placements", "demo"});
    Api api(server);
    const std::regex colour("#[0-9A-Fa-f]{6}");
    const json en = placements(api, "en");
    const json hi = placements(api, "hi");
    // Fatal, because the loop below indexes hi with en's positions.
    ASSERT_EQ(en.size(), hi.size());
    std::set<std::string> positions, types;
    bool gradient = false;
    for (size_t i = 0; i < en.size(); ++i) {
        const json& p = en[i];
        positions.insert(p["pos"]);
        // A piece without a "type" counts as text, so the set checked at the end sees it under
        // that name.
        types.insert(p.value("type", "text"));
        EXPECT_EQ(hi[i]["id"], p["id"]);
        // The ids were matched just above, so an equal title here means that the Hindi set still
        // shows the English words.
        if (p.contains("title")) {
            EXPECT_NE(hi[i]["title"], p["title"]) << p["id"];
        }
        for (const char* key : {"bg1", "bg2", "color"}) {
            if (p.contains(key)) {
                EXPECT_TRUE(std::regex_match(p[key].get<std::string>(), colour)) << p["id"];
            }
        }
        // Not every piece needs a gradient; one in the whole set is enough, which is checked after
        // the loop.
        gradient = gradient || p.contains("bg1");
        if (p.value("type", "") == "countdown") {
            // Minutes in India time, always ahead of now.
            const std::string until = p["until"];
            EXPECT_TRUE(std::regex_match(until, std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d")));
            // The first ten characters are the date, and dates written year first sort correctly
            // as text. A countdown that ends today fails, since the comparison is strict.
            EXPECT_GT(until.substr(0, 10), indiaToday());
        }
    }
    EXPECT_EQ(positions, (std::set<std::string>{"top", "bottom", "popup"}));
    EXPECT_EQ(types, (std::set<std::string>{"text", "image", "video", "countdown", "buttons", "cards", "slider", "quote"}));
    EXPECT_TRUE(gradient);
    // Other languages get the English set; other apps get none.
    EXPECT_EQ(placements(api, "ta"), en);
    EXPECT_EQ(placements(api, "en", "ledger"), json::array());

    // The raw client hands back the result itself, so a failed connection is caught by the ASSERT
    // before the pointer is followed.
    auto banner = api.raw().Get("/img/places/festive-banner.svg");
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->status, 200);
    EXPECT_EQ(banner->get_header_value("Content-Type"), "image/svg+xml");
}

}  // namespace
