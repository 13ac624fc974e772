// Store designs: each demo store's name plate, and the store checks every store call has.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "server_process.h"

using namespace talvor::test;

namespace {

TEST(Design, EachDemoStoreHasItsOwnPlate) {
    ServerProcess server;
    Api api(server);
    // regex_match must cover the whole string, so "#12345" and "#1234567" both fail.
    const std::regex colour("#[0-9A-Fa-f]{6}");
    std::set<std::string> backgrounds;
    for (const std::string store : {"annapoorna-fresh", "volt-bazaar", "sanjeevani-pharmacy", "torque-auto"}) {
        const auto r = api.get("/api/v1/design", {{"store", store}});
        ASSERT_EQ(r.status, 200) << store;
        EXPECT_EQ(r.body["ok"], true) << store;
        // A reference into r.body, so r has to stay alive for the rest of the loop pass.
        const json& plate = r.body["plate"];
        ASSERT_TRUE(plate.is_object()) << store;
        // Just string values under color, bg* and stripe* keys are held to the colour pattern; a
        // number, or a word such as the font name, passes by.
        for (const auto& [key, value] : plate.items())
            if ((key == "color" || key.starts_with("bg") || key.starts_with("stripe")) && value.is_string()) {
                EXPECT_TRUE(std::regex_match(value.get<std::string>(), colour)) << store << " " << key;
            }
        // The set drops repeats: two stores sharing one bg1 would leave three entries and fail the
        // size check after the loop.
        backgrounds.insert(plate["bg1"]);
    }
    EXPECT_EQ(backgrounds.size(), 4u);
    EXPECT_EQ(api.get("/api/v1/design", {{"store", "sanjeevani-pharmacy"}}).body["plate"]["font"], "serif");
    EXPECT_NE(api.get("/api/v1/design", {{"store", "volt-bazaar"}}).body["plate"]["split"], 56);
    EXPECT_EQ(api.get("/api/v1/design", {{"store", "torque-auto"}}).body["on"], false);

    EXPECT_EQ(api.get("/api/v1/design").error(), "Choose a store first.");
    EXPECT_EQ(api.get("/api/v1/design", {{"store", "nowhere"}}).error(), "Store not found.");
}

}  // namespace
