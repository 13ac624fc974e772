// Sign-in, registration, the account record and the 401 rules for account calls.
#include <gtest/gtest.h>

#include "server_process.h"

using namespace talvor::test;

namespace {

// googletest builds a new fixture for each test, so each one gets its own ServerProcess and Api.
class Accounts : public ::testing::Test {
protected:
    // Must stay above api: members are built in the order they are declared, and api is made from
    // server.
    ServerProcess server;
    Api api{server};

    Reply login(const json& body) { return api.post("/api/v1/shop/login", body); }
    // Starts from a complete form and replaces or adds the given keys, so a case names only what
    // it changes. {"phone", "12345"} sends that phone with the usual name, email, password and
    // store. A null override is sent as null; it does not remove the key.
    Reply registerWith(json overrides) {
        json body = {{"name", "Neha Bhatt"},
                     {"phone", "9123456780"},
                     {"email", "neha@example.com"},
                     {"password", "secret-pass"},
                     {"store", kGrocery}};
        for (auto& [k, v] : overrides.items()) body[k] = v;
        return api.post("/api/v1/shop/register", body);
    }
};

TEST_F(Accounts, DemoLoginByEmailOrMobile) {
    // One account, written in different ways. Outer spaces and capitals in the email make no
    // difference, and "+91 98765 43210" and "098765-43210" both come down to 9876543210.
    for (const std::string id : {"priya.sharma@example.com", " PRIYA.SHARMA@example.com", "9876543210",
                                 "+91 98765 43210", "098765-43210"}) {
        auto r = login({{"login", id}, {"password", "talvor123"}, {"store", kGrocery}});
        ASSERT_EQ(r.status, 200) << id << r.raw;
        // 256 bits at 6 bits a character need 43 characters, and the length leaves no room for "="
        // padding.
        EXPECT_EQ(r.body["token"].get<std::string>().size(), 43u);  // 32 bytes, URL-safe base64
        EXPECT_EQ(r.body["me"]["name"], "Priya Sharma");
        EXPECT_EQ(r.body["me"]["phone"], "9876543210");
        EXPECT_EQ(r.body["me"]["store"], kGrocery);
        EXPECT_TRUE(r.body["me"]["points"].is_number());
    }
    // Two sign-ins give two different tokens, both valid.
    auto a = login({{"login", "9876543210"}, {"password", "talvor123"}, {"store", kGrocery}}).body["token"];
    auto b = login({{"login", "9876543210"}, {"password", "talvor123"}, {"store", kGrocery}}).body["token"];
    EXPECT_NE(a, b);
}

// A wrong password, an unknown login and the right login at another store get the same 401 and the
// same words, so the answer does not tell which part was wrong. Empty fields give 422, a missing
// store or a login of the wrong type 400, and an unknown store 404.
TEST_F(Accounts, LoginFailures) {
    struct Case {
        json body;
        int status;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{{"login", kGroceryLogin}, {"password", "wrong-password"}, {"store", kGrocery}}, 401,
         "Wrong email, mobile number or password."},
        {{{"login", "nobody@example.com"}, {"password", "talvor123"}, {"store", kGrocery}}, 401,
         "Wrong email, mobile number or password."},
        // Accounts belong to one store.
        {{{"login", kGroceryLogin}, {"password", "talvor123"}, {"store", kElectronics}}, 401,
         "Wrong email, mobile number or password."},
        {{{"login", ""}, {"password", "talvor123"}, {"store", kGrocery}}, 422,
         "Enter your email or mobile number and your password."},
        {{{"login", kGroceryLogin}, {"password", ""}, {"store", kGrocery}}, 422,
         "Enter your email or mobile number and your password."},
        {{{"login", kGroceryLogin}, {"password", "talvor123"}}, 400, "Choose a store first."},
        {{{"login", kGroceryLogin}, {"password", "talvor123"}, {"store", "nowhere"}}, 404, "Store not found."},
        {{{"login", 9876543210LL}, {"password", "talvor123"}, {"store", kGrocery}}, 400, "The login must be text."},
    };
    for (const auto& c : cases) {
        auto r = login(c.body);
        EXPECT_EQ(r.status, c.status) << c.body.dump();
        EXPECT_EQ(r.error(), c.error) << c.body.dump();
        EXPECT_FALSE(r.body.contains("token"));
    }
}

TEST_F(Accounts, RepeatedFailuresAreThrottled) {
    const json wrong = {{"login", kGroceryLogin}, {"password", "guess"}, {"store", kGrocery}};
    // Ten failures still get the ordinary 401. The eleventh attempt has the right password and is
    // refused all the same, so a correct password does not lift the limit.
    for (int i = 0; i < 10; ++i) ASSERT_EQ(login(wrong).status, 401);
    auto r = login({{"login", kGroceryLogin}, {"password", "talvor123"}, {"store", kGrocery}});
    EXPECT_EQ(r.status, 429);
    EXPECT_EQ(r.error(), "Too many attempts. Please try again in a few minutes.");
    // Other accounts are not affected.
    EXPECT_EQ(login({{"login", kElectronicsLogin}, {"password", "talvor123"}, {"store", kElectronics}}).status, 200);
}

// Each case changes one field of the usual form, so the message must come from that field. Several
// sit just past a limit: "short7!" has 7 characters where 8 are needed, and 129 is one over 128.
// Ten digits are not enough for a mobile number, as 1234567890 shows. A null name counts as not
// filled in (422), while an array is the wrong type (400). The taken email is written with other
// capitals, so the comparison must ignore case.
TEST_F(Accounts, RegistrationChecks) {
    struct Case {
        json overrides;
        int status;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{{"name", "   "}}, 422, "Please enter your name."},
        {{{"name", std::string(81, 'x')}}, 422, "The name is too long."},
        {{{"phone", ""}}, 422, "Please enter your mobile number."},
        {{{"phone", "12345"}}, 422, "Enter a valid 10-digit mobile number."},
        {{{"phone", "1234567890"}}, 422, "Enter a valid 10-digit mobile number."},
        {{{"phone", "98765abcde"}}, 422, "Enter a valid 10-digit mobile number."},
        {{{"email", "neha@"}}, 422, "Enter a valid email address."},
        {{{"email", "neha example.com"}}, 422, "Enter a valid email address."},
        {{{"password", "short7!"}}, 422, "Use a password of at least 8 characters."},
        {{{"password", std::string(129, 'p')}}, 422, "Use a password of at most 128 characters."},
        {{{"phone", "9876543210"}}, 422, "This mobile number already has an account. Please sign in."},
        {{{"email", "Priya.Sharma@example.com"}}, 422, "This email already has an account. Please sign in."},
        {{{"name", nullptr}}, 422, "Please enter your name."},
        {{{"name", json::array()}}, 400, "The name must be text."},
        {{{"store", "nowhere"}}, 404, "Store not found."},
    };
    // The cases share one server and mostly the same phone and email. If one of them did create an
    // account, later cases could fail with a duplicate message instead of their own.
    for (const auto& c : cases) {
        auto r = registerWith(c.overrides);
        EXPECT_EQ(r.status, c.status) << c.overrides.dump();
        EXPECT_EQ(r.error(), c.error) << c.overrides.dump();
    }
}

TEST_F(Accounts, RegisterThenSignInAndDuplicates) {
    // The number goes in with a country code and spaces and is expected back as its ten digits.
    auto r = registerWith({{"phone", "+91 91234 56780"}, {"email", ""}});
    ASSERT_EQ(r.status, 201) << r.raw;
    EXPECT_EQ(r.body["me"]["name"], "Neha Bhatt");
    EXPECT_EQ(r.body["me"]["phone"], "9123456780");
    EXPECT_EQ(r.body["me"]["email"], "");
    EXPECT_EQ(r.body["me"]["points"], 0);
    // Uses the token from the registration answer itself: a new account is signed in without a
    // separate login.
    api.setToken(r.body["token"]);
    EXPECT_EQ(api.get("/api/v1/shop/me").body["me"]["id"], r.body["me"]["id"]);

    // Two accounts without email may coexist; the same mobile may not.
    EXPECT_EQ(registerWith({{"phone", "9123456781"}, {"email", ""}}).status, 201);
    // The first account typed this number as "+91 91234 56780", so the duplicate check has to
    // compare the cleaned numbers, not the text as entered. The email differs, which leaves the
    // phone as the only clash.
    EXPECT_EQ(registerWith({{"phone", "9123456780"}, {"email", "other@example.com"}}).error(),
              "This mobile number already has an account. Please sign in.");
    // The same mobile is free in another store.
    EXPECT_EQ(registerWith({{"store", kElectronics}}).status, 201);

    auto signIn = login({{"login", "9123456780"}, {"password", "secret-pass"}, {"store", kGrocery}});
    EXPECT_EQ(signIn.status, 200);
    // A password keeps its surrounding spaces.
    EXPECT_EQ(registerWith({{"phone", "9000000001"}, {"email", "sp@example.com"}, {"password", " spaced pw "}}).status,
              201);
    // Without its outer spaces the password is a different one, unlike the login, where outer
    // spaces are dropped.
    EXPECT_EQ(login({{"login", "9000000001"}, {"password", "spaced pw"}, {"store", kGrocery}}).status, 401);
    EXPECT_EQ(login({{"login", "9000000001"}, {"password", " spaced pw "}, {"store", kGrocery}}).status, 200);
}

TEST_F(Accounts, AccountCallsNeedAValidToken) {
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"GET", "/api/v1/shop/me"},       {"GET", "/api/v1/shop/cart"},         {"POST", "/api/v1/shop/cart"},
        {"GET", "/api/v1/shop/wishlist"}, {"POST", "/api/v1/shop/wishlist"},    {"POST", "/api/v1/shop/web-link"},
        {"POST", "/api/v1/shop/product/1/review"}, {"POST", "/api/v1/shop/product/1/ask"},
    };
    struct Auth {
        std::string header;
        std::string error;
    };
    // The first three give no bearer token: no header, an empty token and another scheme. They are
    // told to sign in. The last gives a token the server does not know, which reads as an ended
    // session.
    const std::vector<Auth> auths = {
        {"", "Please sign in."},
        {"Bearer ", "Please sign in."},
        {"Basic dXNlcjpwYXNz", "Please sign in."},
        {"Bearer not-a-real-token", "Your session has ended. Please sign in again."},
    };
    // A plain httplib client, so that the Authorization header is exactly what the case sets.
    httplib::Client c(server.url());
    for (const auto& [method, path] : calls) {
        for (const auto& a : auths) {
            httplib::Headers h = {{"Accept", "application/json"}};
            // An empty string here means that the header is not sent at all, which differs from
            // sending it empty.
            if (!a.header.empty()) h.emplace("Authorization", a.header);
            // "{}" lacks the fields these calls need, yet the answer must be 401 and not 400, so
            // the token has to be checked before the body.
            auto r = method == "GET" ? c.Get(path, h) : c.Post(path, h, "{}", "application/json");
            // The result is empty when the connection failed, and the lines below read through it.
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, 401) << method << " " << path << " " << a.header;
            EXPECT_EQ(json::parse(r->body)["error"], a.error) << path;
        }
    }
}

TEST_F(Accounts, MeRecord) {
    api.signIn("torque-auto", "karthik.raman@example.com");
    auto me = api.get("/api/v1/shop/me");
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.body["me"]["name"], "Karthik Raman");
    EXPECT_EQ(me.body["me"]["email"], "karthik.raman@example.com");
    EXPECT_EQ(me.body["me"]["trade"], true);
    EXPECT_EQ(me.body["me"]["points"], 300);
    EXPECT_FALSE(me.body["me"]["addresses"].empty());
    // The record is sent to the client, so the stored hash must not be among its members.
    EXPECT_FALSE(me.body["me"].contains("password_hash"));
}

}  // namespace
