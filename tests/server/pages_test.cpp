// Store pages: the list with help and prospectus, page HTML, the generated prospectus PDF and the newsletter.
#include <gtest/gtest.h>

#include "server_process.h"

using namespace talvor::test;

namespace {

// Checks what a store publishes about itself and its newsletter sign-up, by calling a running
// server and comparing replies with fixed expectations. The API calls name the store in the query,
// while a prospectus has it in its path. That path is shared here so that the address the list
// gives is the very one the PDF test opens. Each test starts its own server through the fixture,
// which lets the sign-up test count towards the limits from its first call.
const char* kElectronicsPdf = "/store/volt-bazaar/prospectus.pdf";

class Pages : public ::testing::Test {
protected:
    ServerProcess server;
    Api api{server};
};

TEST_F(Pages, ListWithHelpAndProspectusWhereTheStoreHasOne) {
    // Store and the prospectus address expected for it; an empty string means it has none.
    const std::vector<std::pair<std::string, std::string>> stores = {
        {kGrocery, ""},
        {kElectronics, kElectronicsPdf},
        {"sanjeevani-pharmacy", ""},
        {"torque-auto", "/store/torque-auto/prospectus.pdf"},
    };
    for (const auto& [store, prospectus] : stores) {
        auto r = api.get("/api/v1/shop/pages", {{"store", store}});
        ASSERT_EQ(r.status, 200) << store;
        EXPECT_EQ(r.body["prospectus"], prospectus) << store;
        std::vector<std::string> slugs;
        for (const auto& p : r.body["pages"]) {
            slugs.push_back(p["slug"]);
            EXPECT_FALSE(p["title"].get<std::string>().empty());
        }
        // Compared as a list, so the order of the pages is fixed along with their names.
        EXPECT_EQ(slugs, (std::vector<std::string>{"about", "delivery", "returns", "terms", "privacy"})) << store;
        ASSERT_GE(r.body["help"].size(), 3u) << store;
        for (const auto& h : r.body["help"]) {
            EXPECT_FALSE(h["title"].get<std::string>().empty());
            // A summary may be empty but must be text, whereas titles and steps have to be filled.
            EXPECT_TRUE(h["summary"].is_string());
            ASSERT_FALSE(h["steps"].empty());
            for (const auto& step : h["steps"]) EXPECT_TRUE(step.is_string());
        }
    }
    EXPECT_EQ(api.get("/api/v1/shop/pages").error(), "Choose a store first.");
    EXPECT_EQ(api.get("/api/v1/shop/pages", {{"store", "nowhere"}}).error(), "Store not found.");
}

TEST_F(Pages, PagesAreHtmlBuiltFromTheStoreRecord) {
    for (const std::string store : {kGrocery, kElectronics, "sanjeevani-pharmacy", "torque-auto"}) {
        for (const std::string slug : {"about", "delivery", "returns", "terms", "privacy"}) {
            auto r = api.get("/api/v1/shop/page/" + slug, {{"store", store}});
            ASSERT_EQ(r.status, 200) << store << " " << slug;
            const std::string html = r.body["html"];
            // The page is a fragment that opens with its heading, not a whole HTML document.
            EXPECT_TRUE(html.starts_with("<h1>")) << store << " " << slug;
            EXPECT_NE(html.find("<h2>"), std::string::npos) << store << " " << slug;
            EXPECT_NE(html.find("<li>"), std::string::npos) << store << " " << slug;
        }
    }
    // Charges and pincodes come from the store record, so they match checkout.
    const std::string delivery = api.get("/api/v1/shop/page/delivery", {{"store", "torque-auto"}}).body["html"];
    for (const std::string fact : {"<table>", "600, 601 and 603", "Below ₹1,499:", "<td>₹60,</td>", "in 2 days", "&nbsp;"})
        EXPECT_NE(delivery.find(fact), std::string::npos) << fact;
    const std::string about = api.get("/api/v1/shop/page/about", {{"store", "torque-auto"}}).body["html"];
    // The ampersand in the store's name has to arrive escaped, as do the quotation marks in the
    // terms below.
    EXPECT_NE(about.find("About Torque Auto Parts &amp; Service"), std::string::npos);
    EXPECT_NE(about.find("044 2235 9080"), std::string::npos);
    const std::string terms = api.get("/api/v1/shop/page/terms", {{"store", kGrocery}}).body["html"];
    EXPECT_NE(terms.find("&quot;we&quot;"), std::string::npos);

    // Page names match exactly: neither another case nor an added ending finds the about page.
    for (const std::string slug : {"contact", "ABOUT", "about.html"}) {
        auto r = api.get("/api/v1/shop/page/" + slug, {{"store", kGrocery}});
        EXPECT_EQ(r.status, 404) << slug;
        EXPECT_EQ(r.error(), "Page not found.") << slug;
    }
    EXPECT_EQ(api.get("/api/v1/shop/page/about").error(), "Choose a store first.");
}

TEST_F(Pages, ProspectusIsAWellFormedPdf) {
    auto r = api.get(kElectronicsPdf);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.contentType, "application/pdf");
    const std::string& pdf = r.raw;
    ASSERT_TRUE(pdf.starts_with("%PDF-1."));
    ASSERT_TRUE(pdf.ends_with("%%EOF\n"));
    // The cross-reference table must point at each object, or readers have to repair the file.
    const auto sx = pdf.rfind("startxref\n");
    ASSERT_NE(sx, std::string::npos);
    const size_t xref = std::stoul(pdf.substr(sx + 10));
    ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
    // For a table beginning "xref\n0 12\n", the first object number stands at 5 and the count at
    // 7, where stoi reads 12 and stops at the line's end.
    ASSERT_EQ(pdf.compare(xref + 5, 2, "0 "), 0);
    const int count = std::stoi(pdf.substr(xref + 7));
    ASSERT_GE(count, 6);
    const size_t entries = pdf.find('\n', xref + 7) + 1;  // 20 bytes each, the free entry 0 first
    for (int i = 1; i < count; ++i) {
        // Fixed-length entries allow direct access: entry 3 starts 60 bytes after the first.
        const size_t entry = entries + 20 * static_cast<size_t>(i);
        const size_t offset = std::stoul(pdf.substr(entry, 10));
        // " 0 obj" is 6 characters, so for object 12 the 8 characters "12 0 obj" must stand
        // exactly at the offset.
        EXPECT_EQ(pdf.compare(offset, std::to_string(i).size() + 6, std::to_string(i) + " 0 obj"), 0) << i;
    }
    // PDF writes literal text in parentheses; finding it as plain bytes means this text is not
    // compressed.
    EXPECT_NE(pdf.find("(Volt Care plans)"), std::string::npos);

    auto none = api.get("/store/annapoorna-fresh/prospectus.pdf");
    EXPECT_EQ(none.status, 404);
    EXPECT_EQ(none.error(), "This store has no prospectus.");
    EXPECT_EQ(api.get("/store/nowhere/prospectus.pdf").error(), "Store not found.");
}

TEST_F(Pages, NewsletterChecksTheAddressAndWelcomesARepeat) {
    struct Case {
        // Held as json so that a null or a number can be sent as well as text.
        json email;
        std::string store;
        int status;
        std::string error;
    };
    // Run in order on one server, so the second case really is a repeat of the first. A null
    // counts as a missing address (422), while a number is a malformed request (400).
    const std::vector<Case> cases = {
        {"asha.rao@example.com", kGrocery, 200, ""},
        // The same address again: the same answer, which tells nobody who is on the list.
        {"  Asha.Rao@Example.com ", kGrocery, 200, ""},
        {"asha.rao@example.com", kElectronics, 200, ""},  // each store keeps its own list
        {"", kGrocery, 422, "Please enter your email address."},
        {nullptr, kGrocery, 422, "Please enter your email address."},
        {"asha.rao@", kGrocery, 422, "Enter a valid email address."},
        {"asha rao@example.com", kGrocery, 422, "Enter a valid email address."},
        {42, kGrocery, 400, "The email must be text."},
        {"asha.rao@example.com", "", 400, "Choose a store first."},
        {"asha.rao@example.com", "nowhere", 404, "Store not found."},
    };
    for (const auto& c : cases) {
        httplib::Params query;
        // An empty store leaves the parameter out altogether instead of sending it blank.
        if (!c.store.empty()) query.emplace("store", c.store);
        auto r = api.post("/api/v1/shop/newsletter", {{"email", c.email}}, query);
        EXPECT_EQ(r.status, c.status) << c.email.dump() << " " << c.store;
        EXPECT_EQ(r.error(), c.error) << c.email.dump();
        if (c.status == 200) {
            // The whole body is compared, so an extra member that gave a repeat away would fail
            // here.
            EXPECT_EQ(r.body, json({{"ok", true}})) << c.email.dump();
        }
    }
}

TEST_F(Pages, NewsletterSignUpsAreLimitedPerAddressAndPerClient) {
    const auto signUp = [&](const std::string& email) {
        return api.post("/api/v1/shop/newsletter", {{"email", email}}, {{"store", kGrocery}});
    };
    const std::string tooMany = "Too many attempts. Please try again in a few minutes.";
    for (int i = 0; i < 5; ++i) ASSERT_EQ(signUp("asha.rao@example.com").status, 200) << i;
    // Written with capitals, yet it counts as the same address and meets the limit of five.
    auto sixth = signUp("Asha.Rao@example.com");
    EXPECT_EQ(sixth.status, 429);
    EXPECT_EQ(sixth.error(), tooMany);
    // Other addresses go on, up to 20 sign-ups from one client in all.
    for (int i = 7; i <= 20; ++i) ASSERT_EQ(signUp("reader" + std::to_string(i) + "@example.com").status, 200) << i;
    // Five accepted, one refused and fourteen more readers make 20 calls, so the refused one
    // counts towards the client's limit and this is the 21st.
    EXPECT_EQ(signUp("reader21@example.com").error(), tooMany);
}

}  // namespace
