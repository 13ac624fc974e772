// Cart arithmetic and rules, wishlist, reviews and questions of a signed-in shopper.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "server_process.h"

using namespace talvor::test;

namespace {

// Signs in a grocery shopper and loads that store's whole product list before each test. Most
// tests then pick products by what they need, such as a discount or low stock, instead of by fixed
// ids.
class Shopper : public ::testing::Test {
protected:
    ServerProcess server;
    Api api{server};

    void SetUp() override {
        api.signIn(kGrocery, kGroceryLogin);
        // Pages count from 1, and the answer says how many there are. The check comes after the
        // products are added, so the last page is included; a count of 0 stops after one request.
        for (int p = 1;; ++p) {
            auto b = api.get("/api/v1/shop/products", {{"store", kGrocery}, {"page", std::to_string(p)}}).body;
            for (auto& x : b["products"]) products.push_back(x);
            if (p >= b["pages"].get<int>()) break;
        }
    }

    // Returns the first match. When there is none it records a failure and hands back null, but
    // the calling test goes on; a fatal ASSERT is not possible here, since googletest allows it
    // only in functions that return void.
    json find(const std::function<bool(const json&)>& pred) {
        for (auto& p : products)
            if (pred(p)) return p;
        ADD_FAILURE() << "no such product in the demo data";
        return {};
    }
    // No option to choose and stock shown green, so a small quantity can be set without a
    // variant_id and without meeting the low-stock refusal.
    static bool plain(const json& p) { return p["options"] == 0 && p["stock"]["colour"] == "green"; }
    static long long id(const json& p) { return p["id"].get<long long>(); }

    // Sets the quantity of a line; it does not add to it, and 0 takes the line out. Without a
    // variant the variant_id key is left out altogether. qty is a double, so 2 travels as 2.0.
    Reply set(long long productId, double qty, std::optional<long long> variant = std::nullopt) {
        json body = {{"product_id", productId}, {"qty", qty}};
        if (variant) body["variant_id"] = *variant;
        return api.post("/api/v1/shop/cart", body);
    }

    std::vector<json> products;
};

TEST_F(Shopper, CartArithmeticWithFractionalQuantity) {
    // a is sold below its mrp and b at its mrp, so the savings of the cart can come only from a. b
    // must also be another product, or the two would share a line.
    const json a = find([](const json& p) { return plain(p) && p["mrp"].get<double>() > p["price"].get<double>(); });
    const json b = find([&](const json& p) { return plain(p) && p["mrp"] == p["price"] && p["id"] != a["id"]; });
    EXPECT_EQ(api.get("/api/v1/shop/cart").body["cart"]["lines"].size(), 0u);

    ASSERT_EQ(set(id(a), 1.5).status, 200);
    auto r = set(id(b), 2);
    ASSERT_EQ(r.status, 200) << r.raw;
    const auto& cart = r.body["cart"];
    ASSERT_EQ(cart["lines"].size(), 2u);
    const auto& la = cart["lines"][0];
    EXPECT_EQ(la["product"]["id"], a["id"]);
    EXPECT_DOUBLE_EQ(la["qty"].get<double>(), 1.5);
    EXPECT_TRUE(la["variant"].is_null());
    EXPECT_TRUE(la["variant_id"].is_null());
    // The quantity was sent as 2.0 and must come back as a whole number, while 1.5 above keeps its
    // fraction.
    EXPECT_TRUE(cart["lines"][1]["qty"].is_number_integer());

    const double pa = a["price"].get<double>(), ma = a["mrp"].get<double>(), pb = b["price"].get<double>();
    // The line total is rounded to two decimals. At a price of 10.25, 1.5 units make 15.375, and
    // 1537.5 rounds to 1538, so the total is 15.38.
    const double ta = std::round(pa * 1.5 * 100) / 100, tb = pb * 2;
    EXPECT_NEAR(la["total"].get<double>(), ta, 0.005);
    EXPECT_NEAR(cart["total"].get<double>(), ta + tb, 0.005);
    // The mrp amount is rounded before the line total is taken off. With an mrp of 12 and the
    // price of 10.25 above, that is 18.00 - 15.38 = 2.62. The tolerance of 0.005 allows for binary
    // fractions but not for a difference of 0.01.
    EXPECT_NEAR(cart["savings"].get<double>(), std::round(ma * 1.5 * 100) / 100 - ta, 0.005);

    // Setting a quantity replaces it; 0 removes the line.
    r = set(id(a), 3);
    // 3 and not 4.5: the new quantity takes the place of the old one, and the line keeps its
    // position in the cart.
    EXPECT_EQ(r.body["cart"]["lines"][0]["qty"], 3);
    r = set(id(a), 0);
    ASSERT_EQ(r.body["cart"]["lines"].size(), 1u);
    EXPECT_EQ(r.body["cart"]["lines"][0]["product"]["id"], b["id"]);
    // Only b is left, and it has no discount.
    EXPECT_EQ(r.body["cart"]["savings"], 0);
    // Removing what is not there is harmless.
    EXPECT_EQ(set(id(a), 0).status, 200);

    // The cart is kept on the server for this account only.
    EXPECT_EQ(api.get("/api/v1/shop/cart").body["cart"]["lines"].size(), 1u);
    // A second client on the same server with its own sign-in, so the first shopper's line is
    // still stored while this cart must be empty.
    Api other(server);
    other.signIn(kElectronics, kElectronicsLogin);
    EXPECT_EQ(other.get("/api/v1/shop/cart").body["cart"]["lines"].size(), 0u);
}

TEST_F(Shopper, OneLinePerVariant) {
    // The test reads the first two variants by index, so the product needs at least two.
    const json p = find([](const json& x) { return x["options"].get<int>() >= 2 && x["stock"]["colour"] == "green"; });
    auto page = api.get("/api/v1/shop/product/" + std::to_string(id(p)), {{"store", kGrocery}}).body["product"];
    const auto v1 = page["variants"][0], v2 = page["variants"][1];

    set(id(p), 1, v1["id"].get<long long>());
    auto r = set(id(p), 2, v2["id"].get<long long>());
    ASSERT_EQ(r.status, 200) << r.raw;
    const auto& lines = r.body["cart"]["lines"];
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["variant"], v1["name"]);
    EXPECT_EQ(lines[1]["variant_id"], v2["id"]);
    EXPECT_EQ(lines[1]["price"], v2["price"]);
    // Each line is priced by its variant, not by the product: with variants at 100 and 180 the
    // total is 100 + 2 * 180 = 460.
    EXPECT_NEAR(r.body["cart"]["total"].get<double>(),
                v1["price"].get<double>() + 2 * v2["price"].get<double>(), 0.005);

    auto noOption = set(id(p), 1);
    EXPECT_EQ(noOption.status, 422);
    EXPECT_EQ(noOption.error(), "Choose an option first.");
    // Removal goes by product and variant together, so the line of the other variant stays.
    EXPECT_EQ(set(id(p), 0, v1["id"].get<long long>()).body["cart"]["lines"].size(), 1u);
}

TEST_F(Shopper, CartRefusals) {
    const json plainOne = find(plain);
    // Has no options, so the refusal can only be about stock and not about a missing choice.
    const json out = find([](const json& p) { return p["stock"]["ok"] == false && p["options"] == 0; });
    const json few = find([](const json& p) { return p["stock"]["colour"] == "orange" && p["options"] == 0; });
    const json variantOne = find([](const json& p) { return p["options"].get<int>() > 0; });
    // A real product, but of another store. From this shopper's store it must look the same as an
    // id that does not exist.
    const json otherStore =
        api.get("/api/v1/shop/products", {{"store", kElectronics}}).body["products"][0];

    struct Case {
        json body;
        int status;
        std::string error;
    };
    // A missing or wrongly typed value gives 400, a well-formed value that the shop cannot accept
    // 422, and an unknown product or option 404. A null variant_id passes as no variant, so that
    // case gets as far as the stock check.
    const std::vector<Case> cases = {
        {{{"product_id", 999999}, {"qty", 1}}, 404, "Product not found."},
        {{{"product_id", id(otherStore)}, {"qty", 1}}, 404, "Product not found."},
        {{{"product_id", id(variantOne)}, {"qty", 1}, {"variant_id", 999999}}, 404, "Product option not found."},
        {{{"product_id", id(out)}, {"qty", 1}, {"variant_id", nullptr}}, 422, "This product is out of stock."},
        {{{"product_id", id(few)}, {"qty", few["stock"]["left"].get<int>() + 1}}, 422,
         "Only a few are left. Choose a smaller quantity."},
        {{{"product_id", id(plainOne)}, {"qty", -1}}, 422, "The quantity cannot be negative."},
        {{{"product_id", id(plainOne)}, {"qty", 1000}}, 422, "That quantity is too large."},
        {{{"product_id", id(plainOne)}, {"qty", "2"}}, 400, "The quantity must be a number."},
        {{{"product_id", id(plainOne)}}, 400, "The quantity must be a number."},
        {{{"product_id", "12"}, {"qty", 1}}, 400, "The product id must be a whole number."},
        {{{"product_id", 1.5}, {"qty", 1}}, 400, "The product id must be a whole number."},
        {{{"product_id", id(plainOne)}, {"qty", 1}, {"variant_id", "x"}}, 400, "The option id must be a whole number."},
    };
    for (const auto& c : cases) {
        auto r = api.post("/api/v1/shop/cart", c.body);
        EXPECT_EQ(r.status, c.status) << c.body.dump() << r.raw;
        EXPECT_EQ(r.error(), c.error) << c.body.dump();
    }
    // The exact limit is allowed: with 3 left, 4 was refused above and 3 is accepted here.
    EXPECT_EQ(set(id(few), few["stock"]["left"].get<int>()).status, 200);
    // One line only, so none of the refused requests left anything in the cart.
    EXPECT_EQ(api.get("/api/v1/shop/cart").body["cart"]["lines"].size(), 1u);
}

TEST_F(Shopper, Wishlist) {
    const json a = products[3], b = products[7];
    const std::string pagePath = "/api/v1/shop/product/" + std::to_string(id(a));
    EXPECT_EQ(api.get("/api/v1/shop/wishlist").body["products"].size(), 0u);
    ASSERT_EQ(api.post("/api/v1/shop/wishlist", {{"product_id", id(a)}, {"on", true}}).status, 200);
    ASSERT_EQ(api.post("/api/v1/shop/wishlist", {{"product_id", id(b)}, {"on", true}}).status, 200);
    // Adding b again succeeds but must not make a second entry; the list below still has two
    // products.
    ASSERT_EQ(api.post("/api/v1/shop/wishlist", {{"product_id", id(b)}, {"on", true}}).status, 200);
    auto list = api.get("/api/v1/shop/wishlist").body["products"];
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["id"], b["id"]);  // newest first
    EXPECT_EQ(api.get(pagePath, {{"store", kGrocery}}).body["product"]["wished"], true);

    ASSERT_EQ(api.post("/api/v1/shop/wishlist", {{"product_id", id(a)}, {"on", false}}).status, 200);
    EXPECT_EQ(api.get("/api/v1/shop/wishlist").body["products"].size(), 1u);
    EXPECT_EQ(api.get(pagePath, {{"store", kGrocery}}).body["product"]["wished"], false);

    // Only a real boolean is taken; the text "yes" is not read as true.
    EXPECT_EQ(api.post("/api/v1/shop/wishlist", {{"product_id", id(a)}, {"on", "yes"}}).status, 400);
    EXPECT_EQ(api.post("/api/v1/shop/wishlist", {{"product_id", 999999}, {"on", true}}).status, 404);
}

TEST_F(Shopper, ReviewOnlyForOrderedProducts) {
    // The demo account has past orders; find a product in one and one that is in none.
    json ordered, notOrdered;
    // Opens one product page after another and files it by can_review, and stops once there is one
    // of each kind. Until then a later page replaces an earlier one of the same kind.
    for (auto& p : products) {
        auto page = api.get("/api/v1/shop/product/" + std::to_string(id(p)), {{"store", kGrocery}}).body["product"];
        (page["can_review"] == true ? ordered : notOrdered) = page;
        if (!ordered.is_null() && !notOrdered.is_null()) break;
    }
    ASSERT_FALSE(ordered.is_null());
    const std::string path = "/api/v1/shop/product/" + std::to_string(id(ordered));
    const auto count = ordered["reviews"].get<int>();

    // Finds the product in the listing by its full name, then by id, because the search may return
    // other products with the same words. It gives -1 when the product is not listed, which cannot
    // equal a real count.
    const auto listedReviews = [&] {
        auto r = api.get("/api/v1/shop/products", {{"store", kGrocery}, {"q", ordered["name"].get<std::string>()}});
        for (auto& p : r.body["products"])
            if (p["id"] == ordered["id"]) return p["reviews"].get<int>();
        return -1;
    };
    EXPECT_EQ(listedReviews(), count);

    // The review itself is well formed, so the 403 can only come from the missing order.
    auto refused = api.post("/api/v1/shop/product/" + std::to_string(id(notOrdered)) + "/review",
                            {{"rating", 4}, {"title", ""}, {"body", ""}});
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.error(), "You can review products you have ordered.");

    // 0 and 6 lie just outside the range on each side. None of these may be stored, which the
    // count of exactly one more further down confirms.
    for (const auto& [body, error] : std::vector<std::pair<json, std::string>>{
             {{{"rating", 0}}, "Choose a rating from 1 to 5 stars."},
             {{{"rating", 6}}, "Choose a rating from 1 to 5 stars."},
             {{{"rating", "5"}}, "The rating must be a whole number."},
             {{{"rating", 5}, {"title", std::string(121, 't')}}, "The review title is too long."},
         }) {
        EXPECT_EQ(api.post(path + "/review", body).error(), error) << body.dump();
    }

    ASSERT_EQ(api.post(path + "/review", {{"rating", 5}, {"title", " Great "}, {"body", "Fresh."}}).status, 200);
    auto page = api.get(path, {{"store", kGrocery}}).body["product"];
    EXPECT_EQ(page["my_review"]["rating"], 5);
    // Sent as " Great ", so outer spaces are cut from the title.
    EXPECT_EQ(page["my_review"]["title"], "Great");
    EXPECT_EQ(page["reviews"], count + 1);
    // The new review is expected first in the list, and under a shortened name: the first name and
    // one initial.
    EXPECT_EQ(page["reviews_list"][0]["name"], "Priya S.");
    // Listings show the new count too.
    EXPECT_EQ(listedReviews(), count + 1);

    // One review per account and product: sending again changes it.
    ASSERT_EQ(api.post(path + "/review", {{"rating", 2}, {"title", ""}, {"body", ""}}).status, 200);
    page = api.get(path, {{"store", kGrocery}}).body["product"];
    EXPECT_EQ(page["my_review"]["rating"], 2);
    // Still one more than at the start: the second review replaced the first instead of being
    // counted.
    EXPECT_EQ(page["reviews"], count + 1);

    // Someone else's view has no personal members.
    Api anonymous(server);
    // This client has not signed in. The review is there for everyone to read, but my_review
    // belongs to the signed-in account and must be null.
    EXPECT_TRUE(anonymous.get(path, {{"store", kGrocery}}).body["product"]["my_review"].is_null());
}

TEST_F(Shopper, AskAQuestion) {
    const std::string path = "/api/v1/shop/product/" + std::to_string(id(products[0])) + "/ask";
    EXPECT_EQ(api.post(path, {{"question", "Is this organic?"}}).status, 200);
    // Spaces alone count as no question, so the text is trimmed before it is checked.
    auto empty = api.post(path, {{"question", "   "}});
    EXPECT_EQ(empty.status, 422);
    EXPECT_EQ(empty.error(), "Please write your question.");
    EXPECT_EQ(api.post(path, {{"question", std::string(501, 'q')}}).error(), "The question is too long.");
    // Unanswered questions are not shown on the product page.
    auto page = api.get("/api/v1/shop/product/" + std::to_string(id(products[0])), {{"store", kGrocery}});
    // The question was accepted with 200 above, so its absence here means that it is held back,
    // not lost on the way in. An empty list passes as well.
    for (auto& q : page.body["product"]["questions"]) EXPECT_NE(q["q"], "Is this organic?");
}

}  // namespace
