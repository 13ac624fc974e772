// Storefront calls without an account: stores, home, product list and page, delivery check,
// restock alerts and pictures.
#include <gtest/gtest.h>

#include "server_process.h"

using namespace talvor::test;

namespace {

// Works without signing in, so the calls see the shop as a visitor does. page() fetches one page
// of a listing and all() joins the pages, which lets the tests check whole listings.
class Catalog : public ::testing::Test {
protected:
    ServerProcess server;
    Api api{server};

    // Uses EXPECT because googletest's fatal ASSERT works only in functions that return void.
    // After a failure the body is still returned and the test goes on.
    json page(const httplib::Params& q) {
        auto r = api.get("/api/v1/shop/products", q);
        EXPECT_EQ(r.status, 200) << r.raw;
        return r.body;
    }
    // Every product of a listing, page by page.
    std::vector<json> all(httplib::Params q) {
        std::vector<json> out;
        for (int p = 1;; ++p) {
            // Params is a multimap, so emplace adds a value and does not replace one. Adding to q
            // itself would send page=1 and page=2 together on the second round; a new copy each
            // time carries a single page.
            auto qp = q;
            qp.emplace("page", std::to_string(p));
            auto b = page(qp);
            for (auto& x : b["products"]) out.push_back(x);
            if (p >= b["pages"].get<int>()) break;
        }
        return out;
    }
};

TEST_F(Catalog, StoresListAndSearch) {
    auto r = api.get("/api/v1/shop/stores");
    ASSERT_EQ(r.status, 200);
    std::set<std::string> kinds;
    for (auto& s : r.body["stores"]) {
        EXPECT_FALSE(s["slug"].get<std::string>().empty());
        EXPECT_FALSE(s["name"].get<std::string>().empty());
        EXPECT_TRUE(s["tagline"].is_string());
        EXPECT_TRUE(s["logo"].get<std::string>().starts_with("/img/store/"));
        // The set folds stores of the same kind together, so the comparison below asks that each
        // kind occurs at least once and that there is no other.
        kinds.insert(s["kind"].get<std::string>());
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"grocery", "electronics", "pharmacy", "workshop"}));

    auto found = api.get("/api/v1/shop/stores", {{"q", "pharm"}});
    ASSERT_EQ(found.body["stores"].size(), 1u);
    EXPECT_EQ(found.body["stores"][0]["slug"], "sanjeevani-pharmacy");
    // Wildcards in the search text are literal characters, not patterns.
    EXPECT_EQ(api.get("/api/v1/shop/stores", {{"q", "%"}}).body["stores"].size(), 0u);
    EXPECT_EQ(api.get("/api/v1/shop/stores", {{"q", "zzz"}}).body["stores"].size(), 0u);
}

TEST_F(Catalog, HomeHasStoreCategoriesOffersAndNewest) {
    auto r = api.get("/api/v1/shop/home", {{"store", kGrocery}});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["store"]["slug"], kGrocery);
    EXPECT_FALSE(r.body["store"]["tagline"].get<std::string>().empty());
    const auto& cats = r.body["categories"];
    EXPECT_GE(cats.size(), 6u);
    EXPECT_LE(cats.size(), 12u);
    // An offer has to be cheaper than its mrp. The loop also passes when there are no offers.
    for (auto& o : r.body["offers"]) EXPECT_GT(o["mrp"].get<double>(), o["price"].get<double>());
    const auto& newest = r.body["products"];
    ASSERT_GE(newest.size(), 2u);
    // Compares neighbours, and allows equal times. The times are compared as text, which works
    // only while they are written in a form that sorts in time order.
    for (size_t i = 1; i < newest.size(); ++i)
        EXPECT_GE(newest[i - 1]["created_at"].get<std::string>(), newest[i]["created_at"].get<std::string>());

    EXPECT_EQ(api.get("/api/v1/shop/home", {{"store", "no-such-store"}}).status, 404);
    auto missing = api.get("/api/v1/shop/home");
    // No store at all is a bad request (400), while a store that does not exist is not found
    // (404).
    EXPECT_EQ(missing.status, 400);
    EXPECT_EQ(missing.error(), "Choose a store first.");
}

TEST_F(Catalog, PagingCoversEveryProductOnce) {
    auto first = page({{"store", kGrocery}});
    EXPECT_EQ(first["page"], 1);
    EXPECT_EQ(first["total"], 200);
    // 200 products at 24 a page fill 8 pages with 192, and the last 8 need a ninth.
    EXPECT_EQ(first["pages"], 9);
    EXPECT_EQ(first["products"].size(), 24u);

    auto last = page({{"store", kGrocery}, {"page", "9"}});
    EXPECT_EQ(last["products"].size(), 200u - 8 * 24);
    // A page past the end is not an error: the list is empty, the asked page number comes back,
    // and the totals stay right.
    auto beyond = page({{"store", kGrocery}, {"page", "10"}});
    EXPECT_EQ(beyond["products"].size(), 0u);
    EXPECT_EQ(beyond["page"], 10);
    EXPECT_EQ(beyond["pages"], 9);
    EXPECT_EQ(beyond["total"], 200);

    // The set drops repeats. 200 different ids therefore mean that no product was skipped where
    // one page ends and the next begins.
    std::set<long long> ids;
    for (auto& p : all({{"store", kGrocery}})) ids.insert(p["id"].get<long long>());
    EXPECT_EQ(ids.size(), 200u);
}

TEST_F(Catalog, SortOrders) {
    // Without a sort parameter the list comes by name.
    auto byName = all({{"store", kGrocery}});
    for (size_t i = 1; i < byName.size(); ++i) {
        auto a = byName[i - 1]["name"].get<std::string>(), b = byName[i]["name"].get<std::string>();
        // The order ignores case, but comparing strings goes by character code, where "Zebra"
        // comes before "apple". Lowering both sides makes the comparison match the list.
        std::transform(a.begin(), a.end(), a.begin(), ::tolower);
        std::transform(b.begin(), b.end(), b.begin(), ::tolower);
        EXPECT_LE(a, b);
    }
    auto asc = all({{"store", kGrocery}, {"sort", "price_asc"}});
    auto desc = all({{"store", kGrocery}, {"sort", "price_desc"}});
    auto newest = all({{"store", kGrocery}, {"sort", "newest"}});
    // The sizes are checked first because the loop below reads up to index 199 in all three lists.
    ASSERT_EQ(asc.size(), 200u);
    ASSERT_EQ(desc.size(), 200u);
    ASSERT_EQ(newest.size(), 200u);
    // Equal neighbours are fine, since different products may share a price or a time.
    for (size_t i = 1; i < 200; ++i) {
        EXPECT_LE(asc[i - 1]["price"].get<double>(), asc[i]["price"].get<double>());
        EXPECT_GE(desc[i - 1]["price"].get<double>(), desc[i]["price"].get<double>());
        EXPECT_GE(newest[i - 1]["created_at"].get<std::string>(), newest[i]["created_at"].get<std::string>());
    }
}

TEST_F(Catalog, CategoryAndSearchFilters) {
    auto home = api.get("/api/v1/shop/home", {{"store", kGrocery}}).body;
    const auto cat = home["categories"][1];
    auto inCat = all({{"store", kGrocery}, {"category", std::to_string(cat["id"].get<int>())}});
    // The count shown on the home page and the length of the filtered listing are worked out in
    // different calls and must agree.
    EXPECT_EQ(inCat.size(), cat["count"].get<size_t>());
    for (auto& p : inCat) EXPECT_EQ(p["category"], cat["name"]);

    // Every word must match, in name or brand.
    auto hits = all({{"store", kGrocery}, {"q", "  basmati  rice "}});
    // The extra spaces in the search must not matter. The list must not be empty, or the loop
    // below would pass without checking anything.
    ASSERT_FALSE(hits.empty());
    for (auto& p : hits) EXPECT_NE(p["name"].get<std::string>().find("Basmati Rice"), std::string::npos);
    // "basmati" alone has matches, so 0 shows that one matching word is not enough.
    EXPECT_EQ(page({{"store", kGrocery}, {"q", "basmati laptop"}})["total"], 0);
    // The quote and the semicolons are taken as plain search text and match nothing. The full
    // count on the next line shows that the products are still there.
    EXPECT_EQ(page({{"store", kGrocery}, {"q", "'; DROP TABLE products; --"}})["total"], 0);
    EXPECT_EQ(page({{"store", kGrocery}})["total"], 200);

    // A category of another store is not found here.
    auto other = api.get("/api/v1/shop/home", {{"store", kElectronics}}).body["categories"][0]["id"].get<int>();
    // The category id is a real one, but it belongs to the electronics store. The answer is 404
    // and not an empty listing.
    auto r = api.get("/api/v1/shop/products", {{"store", kGrocery}, {"category", std::to_string(other)}});
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.error(), "Category not found.");
}

TEST_F(Catalog, BadListQueries) {
    struct Case {
        httplib::Params q;
        int status;
        std::string error;
    };
    // Bad values give 400, each with its own message. The page of twenty nines does not fit in 64
    // bits and must be refused like other bad numbers, not wrapped round or cut to a valid page.
    // The last case sends no parameters at all.
    const std::vector<Case> cases = {
        {{{"store", kGrocery}, {"sort", "cheapest"}}, 400, "Unknown sort order."},
        {{{"store", kGrocery}, {"page", "0"}}, 400, "The page must be a whole number from 1."},
        {{{"store", kGrocery}, {"page", "two"}}, 400, "The page must be a whole number from 1."},
        {{{"store", kGrocery}, {"page", "99999999999999999999"}}, 400, "The page must be a whole number from 1."},
        {{{"store", kGrocery}, {"category", "dairy"}}, 400, "The category must be a whole number."},
        {{{"store", kGrocery}, {"q", std::string(101, 'a')}}, 400, "The search text is too long."},
        {{{"store", "nowhere"}}, 404, "Store not found."},
        {{}, 400, "Choose a store first."},
    };
    for (const auto& c : cases) {
        auto r = api.get("/api/v1/shop/products", c.q);
        EXPECT_EQ(r.status, c.status) << r.raw;
        EXPECT_EQ(r.error(), c.error);
    }
}

TEST_F(Catalog, ProductPageMembers) {
    // A product with variants, one with reviews, one with answered questions.
    json withVariants, withReviews, withQuestions;
    // Each of the three keeps the first product that fits, and one product may serve for more than
    // one. The walk ends early once all three are found, since every step costs a request.
    for (auto& s : all({{"store", kGrocery}})) {
        auto p = api.get("/api/v1/shop/product/" + std::to_string(s["id"].get<long long>()), {{"store", kGrocery}});
        ASSERT_EQ(p.status, 200);
        auto& prod = p.body["product"];
        if (withVariants.is_null() && !prod["variants"].empty()) withVariants = prod;
        if (withReviews.is_null() && !prod["reviews_list"].empty()) withReviews = prod;
        if (withQuestions.is_null() && !prod["questions"].empty()) withQuestions = prod;
        if (!withVariants.is_null() && !withReviews.is_null() && !withQuestions.is_null()) break;
    }
    ASSERT_FALSE(withVariants.is_null());
    for (auto& v : withVariants["variants"]) {
        EXPECT_TRUE(v["id"].is_number_integer());
        EXPECT_FALSE(v["name"].get<std::string>().empty());
        EXPECT_GT(v["price"].get<double>(), 0);
    }
    ASSERT_FALSE(withReviews.is_null());
    // The product's review count and the list on its page must match, so this page has to carry
    // all its reviews.
    EXPECT_EQ(withReviews["reviews"].get<size_t>(), withReviews["reviews_list"].size());
    double sum = 0;
    for (auto& r : withReviews["reviews_list"]) sum += r["rating"].get<int>();
    // Leaves room for a rating rounded to one decimal. Ratings of 5, 4 and 4 average 4.333 and may
    // show as 4.3, a gap of 0.033; the largest such gap is 0.05, and the last 0.001 covers binary
    // fractions.
    EXPECT_NEAR(withReviews["rating"].get<double>(), sum / withReviews["reviews_list"].size(), 0.051);
    ASSERT_FALSE(withQuestions.is_null());
    EXPECT_FALSE(withQuestions["questions"][0]["a"].get<std::string>().empty());
    // Signed out: nothing personal.
    EXPECT_EQ(withVariants["wished"], false);
    EXPECT_EQ(withVariants["can_review"], false);
    EXPECT_TRUE(withVariants["my_review"].is_null());
    EXPECT_FALSE(withVariants["description"].get<std::string>().empty());

    // The product exists, but asking for it through another store gives the same 404 as an unknown
    // id.
    auto wrongStore = api.get("/api/v1/shop/product/" + std::to_string(withVariants["id"].get<long long>()),
                              {{"store", kElectronics}});
    EXPECT_EQ(wrongStore.status, 404);
    EXPECT_EQ(wrongStore.error(), "Product not found.");
    EXPECT_EQ(api.get("/api/v1/shop/product/999999", {{"store", kGrocery}}).status, 404);
}

TEST_F(Catalog, StockStatesAndPrices) {
    std::map<std::string, int> seen;
    int discounted = 0, full = 0, noPicture = 0;
    for (auto& p : all({{"store", kGrocery}})) {
        const auto& st = p["stock"];
        const auto colour = st["colour"].get<std::string>();
        seen[colour]++;
        if (colour == "red") {
            EXPECT_EQ(st["ok"], false);
        }
        if (colour == "orange") {
            EXPECT_EQ(st["ok"], true);
            // With 3 left the label must read "Only 3 left", so the text and the number cannot
            // drift apart.
            EXPECT_EQ(st["label"], "Only " + std::to_string(st["left"].get<int>()) + " left");
        }
        (p["mrp"].get<double>() > p["price"].get<double>() ? discounted : full)++;
        if (p["image"].get<std::string>().empty()) noPicture++;
    }
    // The checks in the loop depend on the colour, so these make sure that the demo data holds
    // each state and that the checks really ran.
    EXPECT_GT(seen["green"], 0);
    EXPECT_GT(seen["orange"], 0);
    EXPECT_GT(seen["red"], 0);
    EXPECT_GT(discounted, 0);
    EXPECT_GT(full, 0);
    EXPECT_GT(noPicture, 0);
}

TEST_F(Catalog, PincodeCheck) {
    struct Case {
        std::string pin;
        // Gives three outcomes: delivered, not delivered, and not a valid pincode.
        std::optional<bool> serviceable;  // none: no member at all
    };
    // Outer spaces are dropped. Five or seven digits, a letter, an empty text or a leading 0 make
    // the pincode invalid.
    const std::vector<Case> cases = {
        {"411038", true}, {"412105", true}, {"560001", false}, {" 411001 ", true},
        {"41103", std::nullopt}, {"4110380", std::nullopt}, {"41103a", std::nullopt}, {"", std::nullopt},
        {"011038", std::nullopt},
    };
    for (const auto& c : cases) {
        auto r = api.get("/api/v1/shop/pincode", {{"p", c.pin}, {"store", kGrocery}});
        // An invalid pincode is still answered with 200; only the missing member tells it apart
        // from a place without delivery.
        ASSERT_EQ(r.status, 200) << c.pin;
        if (c.serviceable)
            EXPECT_EQ(r.body["serviceable"], *c.serviceable) << c.pin;
        else
            EXPECT_FALSE(r.body.contains("serviceable")) << c.pin;
    }
    // The grocery store does not deliver to 560001, as checked above, and the pharmacy does, so
    // the answer depends on the store. That is why leaving the store out is refused below.
    EXPECT_EQ(api.get("/api/v1/shop/pincode", {{"p", "560001"}, {"store", "sanjeevani-pharmacy"}}).body["serviceable"],
              true);
    EXPECT_EQ(api.get("/api/v1/shop/pincode", {{"p", "411038"}}).status, 400);
}

TEST_F(Catalog, RestockAlert) {
    const auto id = std::to_string(page({{"store", kGrocery}})["products"][0]["id"].get<long long>());
    const std::string path = "/api/v1/shop/product/" + id + "/restock";
    auto ok = api.post(path, {{"email", " Someone@Example.com "}}, {{"store", kGrocery}});
    EXPECT_EQ(ok.status, 200) << ok.raw;
    // The same address as above once spaces and capitals are ignored. Asking twice is not an error
    // for the visitor.
    EXPECT_EQ(api.post(path, {{"email", "someone@example.com"}}, {{"store", kGrocery}}).status, 200);

    auto bad = api.post(path, {{"email", "not-an-email"}}, {{"store", kGrocery}});
    EXPECT_EQ(bad.status, 422);
    EXPECT_EQ(bad.error(), "Enter a valid email address.");
    EXPECT_EQ(api.post(path, {{"email", 42}}, {{"store", kGrocery}}).status, 400);
    // The address is fine, but the product belongs to the grocery store, so it is not found in
    // this one.
    EXPECT_EQ(api.post(path, {{"email", "a@b.in"}}, {{"store", kElectronics}}).status, 404);
}

TEST_F(Catalog, PicturesAreGeneratedSvg) {
    json withPicture, without;
    // Goes through the whole list without stopping, so each variable ends with the last product of
    // its kind.
    for (auto& p : all({{"store", kGrocery}})) {
        if (p["image"].get<std::string>().empty())
            without = p;
        else
            withPicture = p;
    }
    ASSERT_FALSE(withPicture.is_null());
    auto r = api.raw().Get(withPicture["image"].get<std::string>());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Type"), "image/svg+xml");
    EXPECT_TRUE(r->body.starts_with("<svg"));
    // Checks the end of the picture as well as its start, so one that was cut short would fail.
    EXPECT_NE(r->body.find("</text></svg>"), std::string::npos);

    ASSERT_FALSE(without.is_null());
    // A product with an empty image has no picture behind its usual address either.
    EXPECT_EQ(api.get("/img/p/" + std::to_string(without["id"].get<long long>()) + ".svg").status, 404);
    auto logo = api.raw().Get("/img/store/" + std::string(kGrocery) + ".svg");
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->status, 200);
}

}  // namespace
