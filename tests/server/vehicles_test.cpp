// My Vehicles: the list, adding by care-card code or by a proven mobile number, one-time code limits,
// sharing, pass-on and removal, holding periods (what a vehicle's next holder sees of the earlier ones),
// and that nothing leaks about vehicles outside the caller's reach.
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "security.h"
#include "server_process.h"

using namespace talvor::test;

namespace {

// Demo records (see docs/platform-server.md).
const char* kActiva = "MH12QK4821";  // in Priya's list
const char* kActivaCode = "K7QM4XPA2D";
const char* kBaleno = "MH12RT7319";  // under Priya's mobile, not in a list
const char* kBalenoCode = "B4LN7RT9QX";
const char* kCreta = "MH47AB9012";  // under Arjun's mobile, not in a list
const char* kArjunMobile = "9820012345";
const char* kPriyaMobile = "9876543210";
const char* kI20 = "KA01MQ2290";  // in Lakshmi's list, bought used
// Every demo vehicle with its care-card code.
const std::vector<std::pair<const char*, const char*>> kCards = {
    {"MH12QK4821", "K7QM4XPA2D"}, {"MH12RT7319", "B4LN7RT9QX"}, {"MH02EK5530", "M2EK9ZB5TW"},
    {"MH47AB9012", "T6WQ3NCR8L"}, {"KA01MQ2290", "F8JX2KQ5RB"}, {"KA04HN7781", "N4VD8HT2KC"},
    {"TN09BX4521", "G3CR4521YV"}, {"TN10AZ3366", "D7TX3366PE"}, {"TN07CK1209", "V5AP1209RK"},
    {"TN22DL6060", "Q9PN6S2DWL"}};

const char* kTooManyCodes = "Too many codes were asked for. Please wait 10 minutes and try again.";
const char* kLockedToday = "Too many wrong codes today. Please try again tomorrow.";

const char* kVehicles = "/api/v1/shop/vehicles";

class Vehicles : public ::testing::Test {
protected:
    TempDir smsDir;
    std::filesystem::path smsLog = smsDir.path() / "sms.log";
    ServerProcess server{{"--sms-log", smsLog.string()}};
    Api priya{server};
    Api arjun{server};

    void SetUp() override {
        priya.signIn(kGrocery, kGroceryLogin);
        arjun.signIn(kElectronics, kElectronicsLogin);
    }

    json list(Api& api) {
        auto r = api.get(kVehicles);
        EXPECT_EQ(r.status, 200) << r.raw;
        return r.body;
    }
    json vehicle(Api& api, const std::string& reg) {
        const json data = list(api);
        for (const auto& v : data["vehicles"])
            if (v["reg"] == reg) return v;
        return nullptr;
    }
    Reply action(Api& api, const std::string& name, const json& body) { return api.post(std::string(kVehicles) + "/" + name, body); }

    std::vector<std::string> smsLines() {
        std::ifstream in(smsLog);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    // Asks for a code and reads it where the SMS stand-in wrote it: "<time> <mobile> <code>".
    std::string askCode(Api& api, const std::string& mobile) {
        const auto before = smsLines().size();
        auto r = action(api, "otp", json::object());
        EXPECT_EQ(r.status, 200) << r.raw;
        const auto lines = smsLines();
        if (lines.size() != before + 1) {
            ADD_FAILURE() << "no new line in the SMS log";
            return {};
        }
        std::istringstream line(lines.back());
        std::string time, to, code;
        line >> time >> to >> code;
        EXPECT_EQ(to, mobile);
        EXPECT_EQ(code.size(), 6u);
        return code;
    }
    std::string wrongCode(const std::string& code) { return code == "000000" ? "111111" : "000000"; }

    // An account in another store on Priya's number: nothing proves a number at sign-up.
    void registerOnPriyasNumber(Api& api) {
        auto r = api.post("/api/v1/shop/register", {{"name", "Not Priya"},
                                                    {"phone", kPriyaMobile},
                                                    {"email", "not.priya@example.com"},
                                                    {"password", "secret-pass"},
                                                    {"store", kElectronics}});
        ASSERT_EQ(r.status, 201) << r.raw;
        api.setToken(r.body["token"]);
    }
    void sql(const std::string& statement) {
        SQLite::Database db((server.dataDir() / "data" / "talvor.db").string(), SQLite::OPEN_READWRITE);
        db.setBusyTimeout(5000);
        db.exec(statement);
    }
    // Moves every code `seconds` into the past, as if that much time had gone by.
    void timePasses(int seconds) { sql("UPDATE one_time_codes SET created_at=created_at-" + std::to_string(seconds)); }
};

TEST_F(Vehicles, ListShowsOwnVehiclesWithDueDatesAndHistory) {
    const json data = list(priya);
    EXPECT_EQ(data["proven"], false);
    EXPECT_EQ(data["found"], json::array());
    EXPECT_EQ(data["sms"], true);
    ASSERT_EQ(data["vehicles"].size(), 1u);
    const json& v = data["vehicles"][0];
    EXPECT_EQ(v["reg"], kActiva);
    EXPECT_EQ(v["reg_label"], "MH 12 QK 4821");
    EXPECT_FALSE(v["desc"].get<std::string>().empty());
    EXPECT_EQ(v["pass_on"], false);

    // Dates are counted from today, so the demo stays overdue where it should be.
    const std::string today = indiaToday();
    const json& due = v["schedule"];
    EXPECT_LT(due["next_service_date"].get<std::string>(), today);
    EXPECT_LT(due["puc_till"].get<std::string>(), today);
    EXPECT_GT(due["insurance_till"].get<std::string>(), today);
    EXPECT_EQ(due["next_service_km"], 15000);
    EXPECT_FALSE(due.contains("permit_till"));  // a private scooter has none

    const json& timeline = v["timeline"];
    ASSERT_GE(timeline.size(), 3u);
    for (size_t i = 0; i < timeline.size(); ++i) {
        EXPECT_LT(timeline[i]["date"].get<std::string>(), today);
        if (i) {
            EXPECT_LE(timeline[i]["date"], timeline[i - 1]["date"]) << "newest first";
        }
        EXPECT_TRUE(timeline[i]["km"].is_number());
        EXPECT_FALSE(timeline[i]["provider_name"].get<std::string>().empty());
    }
    EXPECT_EQ(timeline.back()["kind"], "purchase");
    EXPECT_TRUE(timeline[0]["amount"].is_number());

    ASSERT_FALSE(v["providers"].empty());
    EXPECT_TRUE(v["providers"][0]["book"].get<std::string>().starts_with("tel:+91"));
    ASSERT_EQ(v["shares"].size(), 1u);
    EXPECT_EQ(v["shares"][0]["sees"], json::array({"work", "dates", "km"}));

    // A car bought used: the earlier owner's entries come without their bills.
    Api lakshmi(server);
    lakshmi.signIn("sanjeevani-pharmacy", "lakshmi.iyer@example.com");
    const json i20 = list(lakshmi)["vehicles"][0];
    int earlier = 0;
    for (const auto& e : i20["timeline"]) {
        if (e["earlier_owner"] == true) {
            ++earlier;
            EXPECT_FALSE(e.contains("amount")) << e.dump();
            EXPECT_TRUE(e.contains("km"));
        } else {
            EXPECT_TRUE(e.contains("amount")) << e.dump();
        }
    }
    EXPECT_EQ(earlier, 3);
}

TEST_F(Vehicles, AddByCareCardCode) {
    auto added = action(priya, "link", {{"code", " b4ln7rt9qx "}});
    ASSERT_EQ(added.status, 200) << added.raw;
    EXPECT_EQ(added.body["vehicle"]["reg"], kBaleno);
    EXPECT_EQ(list(priya)["vehicles"].size(), 2u);

    struct Case {
        Api* api;
        json code;
        int status;
        std::string error;
    };
    const std::vector<Case> cases = {
        {&priya, kBalenoCode, 409, "This vehicle is already in My Vehicles."},
        // Someone else's vehicle: a clear refusal that tells nothing about it.
        {&arjun, kActivaCode, 409, "This vehicle is in another account. Its owner must remove it first."},
        {&arjun, "ZZZZ000000", 404, "This link or code is not valid. Check it with your workshop."},
        {&arjun, "", 422, "Paste the link or code from your workshop."},
        {&arjun, 12345, 400, "The code must be text."},
    };
    for (const auto& c : cases) {
        auto r = action(*c.api, "link", {{"code", c.code}});
        EXPECT_EQ(r.status, c.status) << c.code;
        EXPECT_EQ(r.error(), c.error) << c.code;
        EXPECT_EQ(r.body.size(), 1u) << r.raw;
    }
    EXPECT_TRUE(list(arjun)["vehicles"][0]["reg"] != kActiva);
}

TEST_F(Vehicles, ProvenMobileOffersItsVehicles) {
    auto early = action(arjun, "claim", {{"reg", kCreta}});
    EXPECT_EQ(early.status, 403);
    EXPECT_EQ(early.error(), "Prove your mobile number first.");
    EXPECT_EQ(action(arjun, "otp/verify", {{"code", "123456"}}).error(), "Ask for a code first.");

    const std::string code = askCode(arjun, kArjunMobile);
    auto wrong = action(arjun, "otp/verify", {{"code", wrongCode(code)}});
    EXPECT_EQ(wrong.status, 422);
    EXPECT_EQ(wrong.error(), "This code is not right. Check the SMS and try again.");
    EXPECT_EQ(action(arjun, "otp/verify", {{"code", "12 345"}}).error(), "Enter the 6-digit code.");
    EXPECT_EQ(list(arjun)["proven"], false);
    ASSERT_EQ(action(arjun, "otp/verify", {{"code", " " + code + " "}}).status, 200);
    EXPECT_EQ(action(arjun, "otp/verify", {{"code", code}}).error(), "Ask for a code first.");  // used up

    json data = list(arjun);
    EXPECT_EQ(data["proven"], true);
    ASSERT_EQ(data["found"].size(), 1u);
    EXPECT_EQ(data["found"][0]["reg"], kCreta);
    EXPECT_EQ(data["found"][0]["reg_label"], "MH 47 AB 9012");
    EXPECT_FALSE(data["found"][0]["provider_name"].get<std::string>().empty());

    auto claimed = action(arjun, "claim", {{"reg", "mh 47 ab-9012"}});
    ASSERT_EQ(claimed.status, 200) << claimed.raw;
    EXPECT_EQ(claimed.body["vehicle"]["reg"], kCreta);
    data = list(arjun);
    EXPECT_EQ(data["vehicles"].size(), 2u);
    EXPECT_EQ(data["found"], json::array());
    EXPECT_EQ(action(arjun, "claim", {{"reg", kCreta}}).error(), "This vehicle is already in My Vehicles.");

    // Registrations held under other numbers are as unknown as made-up ones.
    for (const std::string reg : {kBaleno, kActiva, "XX00XX0000", ""}) {
        auto r = action(arjun, "claim", {{"reg", reg}});
        EXPECT_EQ(r.status, 404) << reg;
        EXPECT_EQ(r.error(), "No vehicle with this number is held under your mobile number.") << reg;
    }
}

TEST_F(Vehicles, WrongCodesUseUpTheCode) {
    const std::string code = askCode(priya, "9876543210");
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(action(priya, "otp/verify", {{"code", wrongCode(code)}}).status, 422) << i;
    auto fifth = action(priya, "otp/verify", {{"code", wrongCode(code)}});
    EXPECT_EQ(fifth.status, 429);
    EXPECT_EQ(fifth.error(), "Too many wrong codes. Ask for a new one.");
    EXPECT_EQ(action(priya, "otp/verify", {{"code", code}}).error(), "Too many wrong codes. Ask for a new one.");
    EXPECT_EQ(list(priya)["proven"], false);

    // A fresh code works again.
    const std::string next = askCode(priya, "9876543210");
    EXPECT_EQ(action(priya, "otp/verify", {{"code", next}}).status, 200);
    EXPECT_EQ(list(priya)["proven"], true);
}

TEST_F(Vehicles, AtMostThreeCodesInTenMinutes) {
    const std::string first = askCode(arjun, kArjunMobile);
    askCode(arjun, kArjunMobile);
    const std::string third = askCode(arjun, kArjunMobile);
    auto fourth = action(arjun, "otp", json::object());
    EXPECT_EQ(fourth.status, 429);
    EXPECT_EQ(fourth.error(), kTooManyCodes);
    EXPECT_EQ(smsLines().size(), 3u);
    // Only the newest code counts.
    if (first != third) {
        EXPECT_EQ(action(arjun, "otp/verify", {{"code", first}}).status, 422);
    }
    EXPECT_EQ(action(arjun, "otp/verify", {{"code", third}}).status, 200);
    // The limit belongs to the account, not to the number: other accounts still get codes (see below).
    askCode(priya, kPriyaMobile);
}

TEST_F(Vehicles, AnotherAccountOnTheSameNumberCannotUseUpTheCodes) {
    Api other(server);
    registerOnPriyasNumber(other);
    for (int i = 0; i < 3; ++i) askCode(other, kPriyaMobile);
    EXPECT_EQ(action(other, "otp", json::object()).error(), kTooManyCodes);
    // Priya still gets her code and proves her number with it.
    const std::string code = askCode(priya, kPriyaMobile);
    EXPECT_EQ(action(priya, "otp/verify", {{"code", code}}).status, 200);
    EXPECT_EQ(list(priya)["proven"], true);
}

// A vehicle under the number that another account already holds is offered as held, not as one to add.
TEST_F(Vehicles, FoundVehiclesSayWhichAnotherAccountHolds) {
    Api other(server);
    registerOnPriyasNumber(other);
    ASSERT_EQ(action(other, "otp/verify", {{"code", askCode(other, kPriyaMobile)}}).status, 200);
    std::map<std::string, json> held;
    const json data = list(other);
    for (const auto& f : data["found"]) held[f["reg"].get<std::string>()] = f["held"];
    EXPECT_EQ(held[kActiva], true) << data.dump();  // in Priya's list
    EXPECT_EQ(held[kBaleno], false);  // in nobody's list yet
    EXPECT_EQ(action(other, "claim", {{"reg", kActiva}}).status, 409);

    // Once Priya removes it, it is free to add.
    ASSERT_EQ(action(priya, "remove", {{"reg", kActiva}}).status, 200);
    const json after = list(other);
    bool seen = false;
    for (const auto& f : after["found"]) {
        if (f["reg"] == kActiva) {
            seen = true;
            EXPECT_EQ(f["held"], false);
        }
    }
    EXPECT_TRUE(seen) << after.dump();
    EXPECT_EQ(action(other, "claim", {{"reg", kActiva}}).status, 200);
}

TEST_F(Vehicles, AtMostTenCodesADay) {
    for (int i = 1; i <= 10; ++i) {
        askCode(priya, kPriyaMobile);
        if (i % 3 == 0) timePasses(11 * 60);  // out of the 10-minute limit
    }
    auto eleventh = action(priya, "otp", json::object());
    EXPECT_EQ(eleventh.status, 429);
    EXPECT_EQ(eleventh.error(), "Too many codes were asked for today. Please try again tomorrow.");
    EXPECT_EQ(smsLines().size(), 10u);
    timePasses(24 * 3600);
    askCode(priya, kPriyaMobile);
}

TEST_F(Vehicles, WrongTriesAcrossCodesLockProvingForADay) {
    // Ten wrong tries over three codes, none of which used up its own five.
    std::string code;
    int tries = 0;
    for (const int wrong : {4, 4, 2}) {
        code = askCode(priya, kPriyaMobile);
        for (int i = 0; i < wrong; ++i) {
            auto r = action(priya, "otp/verify", {{"code", wrongCode(code)}});
            ++tries;
            EXPECT_EQ(r.status, tries < 10 ? 422 : 429) << tries;
            if (tries == 10) {
                EXPECT_EQ(r.error(), kLockedToday);
            }
        }
    }
    // Now even the right code is refused, and no new code is sent.
    auto right = action(priya, "otp/verify", {{"code", code}});
    EXPECT_EQ(right.status, 429);
    EXPECT_EQ(right.error(), kLockedToday);
    timePasses(60 * 60);
    auto again = action(priya, "otp", json::object());
    EXPECT_EQ(again.status, 429);
    EXPECT_EQ(again.error(), kLockedToday);
    EXPECT_EQ(smsLines().size(), 3u);
    EXPECT_EQ(list(priya)["proven"], false);

    // The lock is the account's own: another account on the number proves it.
    Api other(server);
    registerOnPriyasNumber(other);
    EXPECT_EQ(action(other, "otp/verify", {{"code", askCode(other, kPriyaMobile)}}).status, 200);

    // A day later Priya can prove her number again.
    timePasses(24 * 3600);
    sql("UPDATE mobile_code_locks SET until=until-" + std::to_string(24 * 3600));
    EXPECT_EQ(action(priya, "otp/verify", {{"code", askCode(priya, kPriyaMobile)}}).status, 200);
    EXPECT_EQ(list(priya)["proven"], true);
}

TEST(VehiclesWithoutSms, NoCodesAreOffered) {
    ServerProcess server;
    Api api(server);
    api.signIn(kGrocery, kGroceryLogin);
    EXPECT_EQ(api.get(kVehicles).body["sms"], false);
    auto r = api.post("/api/v1/shop/vehicles/otp", json::object());
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(r.error(), "We cannot send codes by SMS right now. Add your vehicle with the link from your workshop.");
}

TEST_F(Vehicles, ShareAndRevoke) {
    auto providers = priya.get(std::string(kVehicles) + "/providers");
    ASSERT_EQ(providers.status, 200);
    bool listed = false;
    for (const auto& p : providers.body["providers"]) listed |= p["slug"] == "torque-auto";
    EXPECT_TRUE(listed);

    auto shared = action(priya, "share", {{"reg", kActiva}, {"provider", "torque-auto"}});
    ASSERT_EQ(shared.status, 200) << shared.raw;
    const json share = shared.body["share"];
    EXPECT_EQ(share["provider_name"], "Torque Auto Parts & Service");
    EXPECT_EQ(share["sees"], json::array({"work", "dates", "km"}));
    // Sharing again keeps the one share.
    EXPECT_EQ(action(priya, "share", {{"reg", kActiva}, {"provider", "torque-auto"}}).body["share"]["id"], share["id"]);
    EXPECT_EQ(vehicle(priya, kActiva)["shares"].size(), 2u);

    EXPECT_EQ(action(priya, "share", {{"reg", kActiva}, {"provider", "nobody"}}).error(), "Business not found.");
    EXPECT_EQ(action(arjun, "share", {{"reg", kActiva}, {"provider", "torque-auto"}}).error(), "Vehicle not found.");
    EXPECT_EQ(action(priya, "share", {{"reg", kCreta}, {"provider", "torque-auto"}}).error(), "Vehicle not found.");

    auto foreign = action(arjun, "revoke", {{"id", share["id"]}});
    EXPECT_EQ(foreign.status, 404);
    EXPECT_EQ(foreign.error(), "Share not found.");
    EXPECT_EQ(action(priya, "revoke", {{"id", "1"}}).error(), "The share id must be a whole number.");
    EXPECT_EQ(action(priya, "revoke", {{"id", share["id"]}}).status, 200);
    const json left = vehicle(priya, kActiva)["shares"];
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0]["id"], share["id"]);
    EXPECT_EQ(action(priya, "revoke", {{"id", share["id"]}}).status, 404);
}

TEST_F(Vehicles, PassOnAndRemove) {
    for (const bool on : {true, false}) {
        auto r = action(priya, "pass-on", {{"reg", kActiva}, {"on", on}});
        ASSERT_EQ(r.status, 200) << r.raw;
        EXPECT_EQ(vehicle(priya, kActiva)["pass_on"], on);
    }
    EXPECT_EQ(action(priya, "pass-on", {{"reg", kActiva}, {"on", "yes"}}).error(),
              "The pass-on choice must be true or false.");
    EXPECT_EQ(action(arjun, "pass-on", {{"reg", kActiva}, {"on", true}}).error(), "Vehicle not found.");
    EXPECT_EQ(action(arjun, "remove", {{"reg", kActiva}}).error(), "Vehicle not found.");

    action(priya, "pass-on", {{"reg", kActiva}, {"on", true}});
    ASSERT_EQ(action(priya, "remove", {{"reg", kActiva}}).status, 200);
    EXPECT_EQ(list(priya)["vehicles"], json::array());
    EXPECT_EQ(action(priya, "remove", {{"reg", kActiva}}).status, 404);

    // Once removed, the care card adds it to another account, without the old owner's shares or choice.
    auto taken = action(arjun, "link", {{"code", kActivaCode}});
    ASSERT_EQ(taken.status, 200) << taken.raw;
    EXPECT_EQ(taken.body["vehicle"]["shares"], json::array());
    EXPECT_EQ(taken.body["vehicle"]["pass_on"], false);
}

// What a timeline shows, counted: entries, those marked as an earlier owner's, and those with a bill.
struct Seen {
    size_t entries = 0, earlier = 0, amounts = 0;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << s.entries << " entries, " << s.earlier << " earlier, " << s.amounts << " with amounts";
}

Seen seen(const json& vehicle) {
    Seen s;
    for (const auto& e : vehicle["timeline"]) {
        ++s.entries;
        s.earlier += e["earlier_owner"] == true;
        s.amounts += e.contains("amount");
        if (e["earlier_owner"] == true) {
            // Work, dates and km with the workshop, and nothing else of the earlier holder.
            std::set<std::string> keys;
            for (const auto& [k, _] : e.items()) keys.insert(k);
            EXPECT_EQ(keys, (std::set<std::string>{"date", "kind", "provider_name", "earlier_owner", "km", "work"}))
                << e.dump();
        }
    }
    return s;
}

std::set<std::string> storedCardHashes(const ServerProcess& server) {
    SQLite::Database db((server.dataDir() / "data" / "talvor.db").string(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, "SELECT hash FROM vehicle_codes");
    std::set<std::string> out;
    while (q.executeStep()) out.insert(q.getColumn(0).getString());
    return out;
}

void expectNoPlainCardHashes(const ServerProcess& server) {
    const auto stored = storedCardHashes(server);
    EXPECT_EQ(stored.size(), kCards.size());
    for (const auto& [reg, code] : kCards) EXPECT_EQ(stored.count(talvor::tokenHash(code)), 0u) << code;
}

json listed(Api& api, const std::string& reg) {
    const Reply r = api.get(kVehicles);
    for (const auto& v : r.body["vehicles"])
        if (v["reg"] == reg) return v;
    return nullptr;
}

Reply addByCard(Api& api, const std::string& code) {
    return api.post(std::string(kVehicles) + "/link", {{"code", code}});
}

Reply removeVehicle(Api& api, const std::string& reg, bool passOn) {
    EXPECT_EQ(api.post(std::string(kVehicles) + "/pass-on", {{"reg", reg}, {"on", passOn}}).status, 200);
    return api.post(std::string(kVehicles) + "/remove", {{"reg", reg}});
}

// Priya's Activa has six jobs of hers, five with a bill; she removes it and Arjun, in another store,
// adds it by its care card.
TEST(VehicleHoldings, NextHolderSeesEarlierHistoryOnlyAsPassedOn) {
    struct Case {
        const char* what;
        bool handedOver;
        bool passOn;
        Seen want;
    };
    const std::vector<Case> cases = {
        {"the holder's own history", false, false, {6, 0, 5}},
        {"earlier holder with pass-on off", true, false, {0, 0, 0}},
        {"earlier holder with pass-on on", true, true, {6, 6, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ServerProcess server;
        Api priya(server), arjun(server);
        priya.signIn(kGrocery, kGroceryLogin);
        arjun.signIn(kElectronics, kElectronicsLogin);
        json v = listed(priya, kActiva);
        if (c.handedOver) {
            ASSERT_EQ(removeVehicle(priya, kActiva, c.passOn).status, 200);
            auto added = addByCard(arjun, kActivaCode);
            ASSERT_EQ(added.status, 200) << added.raw;
            v = listed(arjun, kActiva);
            EXPECT_EQ(added.body["vehicle"], v);
            EXPECT_EQ(v["pass_on"], false);  // the new holder's own choice
            // Not where the earlier holder had it serviced either: only the workshop that holds its record.
            std::vector<std::string> providers;
            for (const auto& p : v["providers"]) providers.push_back(p["slug"]);
            EXPECT_EQ(providers, std::vector<std::string>{"sri-ganesh-two-wheelers"});
            EXPECT_EQ(v.dump().find(kPriyaMobile), std::string::npos);
            EXPECT_EQ(v.dump().find("Priya"), std::string::npos);
        }
        ASSERT_TRUE(v.is_object());
        EXPECT_EQ(seen(v), c.want);
    }
}

TEST_F(Vehicles, HoldingPeriodsAcrossRemovalsAndReAdds) {
    const Seen own{6, 0, 5};
    // Removed and added again with nobody in between: the same period goes on, with its choice.
    ASSERT_EQ(removeVehicle(priya, kActiva, true).status, 200);
    auto back = addByCard(priya, kActivaCode);
    ASSERT_EQ(back.status, 200) << back.raw;
    EXPECT_EQ(seen(back.body["vehicle"]), own);
    EXPECT_EQ(back.body["vehicle"]["pass_on"], true);

    // The choice made before removing still holds for the next holder.
    ASSERT_EQ(action(priya, "remove", {{"reg", kActiva}}).status, 200);
    ASSERT_EQ(addByCard(arjun, kActivaCode).status, 200);
    EXPECT_EQ(seen(vehicle(arjun, kActiva)), (Seen{6, 6, 0}));

    // Back to Priya after Arjun: a new period of hers, and her own earlier bills are still hers.
    ASSERT_EQ(removeVehicle(arjun, kActiva, false).status, 200);
    ASSERT_EQ(addByCard(priya, kActivaCode).status, 200);
    const json v = vehicle(priya, kActiva);
    EXPECT_EQ(seen(v), own);
    EXPECT_EQ(v["pass_on"], false);
}

// Care cards are kept keyed with the install secret, and a vehicle held by a workshop under Priya's
// number comes with its history as her own when she adds it by its card.
TEST_F(Vehicles, CareCardsAreStoredKeyedAndAddTheWorkshopsCustomerHistory) {
    auto added = addByCard(priya, kBalenoCode);
    ASSERT_EQ(added.status, 200) << added.raw;
    EXPECT_EQ(seen(added.body["vehicle"]), (Seen{5, 0, 5}));

    expectNoPlainCardHashes(server);
}

// A data folder from before holding periods: lists in my_vehicles, the earlier owner as a flag on jobs,
// care cards as plain SHA-256, and Priya's Activa removed, which dropped her choice.
TEST(VehicleHoldings, OlderDataFolderGetsItsPeriods) {
    ServerProcess server;
    ASSERT_EQ(server.terminate(), 0);
    const std::string file = (server.dataDir() / "data" / "talvor.db").string();
    {
        SQLite::Database old(file, SQLite::OPEN_READWRITE);
        old.exec("INSERT INTO my_vehicles(vehicle_id,account_id,pass_on,added_at) SELECT vehicle_id, account_id, "
                 "pass_on, added_at FROM vehicle_holdings WHERE to_in IS NULL AND account_id IS NOT NULL");
        old.exec("UPDATE vehicle_jobs SET earlier_owner=1 WHERE EXISTS (SELECT 1 FROM vehicle_holdings h WHERE "
                 "h.vehicle_id=vehicle_jobs.vehicle_id AND h.to_in IS NOT NULL AND day_in>=h.from_in "
                 "AND day_in<h.to_in)");
        ASSERT_EQ(old.execAndGet("SELECT COUNT(*) FROM vehicle_jobs WHERE earlier_owner=1").getInt(), 3);
        old.exec("DROP TABLE vehicle_holdings");
        SQLite::Statement removed(old, "DELETE FROM my_vehicles WHERE vehicle_id=(SELECT id FROM vehicles WHERE reg=?)");
        removed.bind(1, kActiva);
        ASSERT_EQ(removed.exec(), 1);
        for (const auto& [reg, code] : kCards) {
            SQLite::Statement up(old, "UPDATE vehicle_codes SET hash=? WHERE vehicle_id="
                                      "(SELECT id FROM vehicles WHERE reg=?)");
            up.bind(1, talvor::tokenHash(code));
            up.bind(2, reg);
            ASSERT_EQ(up.exec(), 1) << reg;
        }
    }
    server.restart();
    expectNoPlainCardHashes(server);

    Api priya(server), arjun(server), lakshmi(server);
    priya.signIn(kGrocery, kGroceryLogin);
    arjun.signIn(kElectronics, kElectronicsLogin);
    lakshmi.signIn("sanjeevani-pharmacy", "lakshmi.iyer@example.com");
    EXPECT_EQ(seen(listed(lakshmi, kI20)), (Seen{6, 3, 3}));
    const json enfield = listed(arjun, "MH02EK5530");
    EXPECT_EQ(enfield["pass_on"], true);
    EXPECT_EQ(seen(enfield), (Seen{5, 0, 4}));
    EXPECT_EQ(priya.get(kVehicles).body["vehicles"], json::array());
    auto baleno = addByCard(priya, kBalenoCode);
    ASSERT_EQ(baleno.status, 200) << baleno.raw;
    EXPECT_EQ(seen(baleno.body["vehicle"]), (Seen{5, 0, 5}));
    // The removed Activa's period is still Priya's, kept private.
    auto activa = addByCard(priya, kActivaCode);
    ASSERT_EQ(activa.status, 200) << activa.raw;
    EXPECT_EQ(seen(activa.body["vehicle"]), (Seen{6, 0, 5}));
    ASSERT_EQ(priya.post(std::string(kVehicles) + "/remove", {{"reg", kActiva}}).status, 200);
    activa = addByCard(arjun, kActivaCode);
    ASSERT_EQ(activa.status, 200) << activa.raw;
    EXPECT_EQ(seen(activa.body["vehicle"]), Seen{});

    // Starting again changes nothing more.
    const auto periods = [&] {
        SQLite::Database db(file, SQLite::OPEN_READONLY);
        return db.execAndGet("SELECT COUNT(*) FROM vehicle_holdings").getInt();
    };
    const int before = periods();
    server.restart();
    EXPECT_EQ(periods(), before);
    Api arjunAgain(server);
    arjunAgain.signIn(kElectronics, kElectronicsLogin);
    EXPECT_EQ(seen(listed(arjunAgain, kActiva)), Seen{});
}

TEST(VehiclesSignIn, AccountListsNeedSignIn) {
    ServerProcess server;
    Api api(server);
    for (const std::string path : {"/api/v1/shop/vehicles", "/api/v1/shop/vehicles/providers"})
        EXPECT_EQ(api.get(path).error(), "Please sign in.") << path;
    for (const std::string action : {"link", "otp", "otp/verify", "claim", "share", "revoke", "pass-on", "remove"}) {
        auto r = api.post("/api/v1/shop/vehicles/" + action, json::object());
        EXPECT_EQ(r.status, 401) << action;
        EXPECT_EQ(r.error(), "Please sign in.") << action;
    }
}

}  // namespace
