/*
 * Fills a database with demo stores from tables built into the program, and can add one large
 * plain store for load runs. For each store, buildCatalogue expands items into products,
 * seedIfEmpty writes them with their reviews and questions, and the ids collected on the way feed
 * the past orders and seedDemoOrders. One generator per store makes these choices, so an added,
 * removed or moved draw changes what follows it in that store. Each of the two seeding functions
 * writes inside a single transaction, so a failure leaves nothing behind.
 */
#include "seed.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "security.h"
#include "seed_orders.h"
#include "store_db.h"

namespace talvor {
namespace {

// One catalogue line before expansion. brands is a list split at '|', sizes is a list of
// label:factor parts split the same way, and mrp is in rupees and gets multiplied by each factor.
// variants decides whether the sizes become choices within one product or separate products.
struct Item {
    const char* name;
    const char* brands;
    const char* sizes;
    double mrp;
    bool variants;
    const char* note;
};

struct CategoryDef {
    const char* name;
    std::vector<Item> items;
};

// Describes one store and what it sells. The two rupee amounts are turned into paise on insert,
// and descTail closes each product description.
struct StoreDef {
    const char* slug;
    const char* name;
    const char* tagline;
    const char* kind;
    const char* city;
    const char* address;
    const char* phone;
    const char* email;
    const char* hours;
    const char* colour;
    const char* pins;
    int deliveryDays;
    int freeAbove;    // rupees
    int deliveryFee;  // rupees
    const char* orderPrefix;
    // An upper bound, not a target: buildCatalogue cuts a longer catalogue down to it but does not
    // pad a shorter one.
    size_t productCount;
    std::vector<CategoryDef> categories;
    // Must not be empty, since seedIfEmpty passes its size to Rng::below, which divides by it.
    std::vector<std::pair<const char*, const char*>> questions;
    const char* descTail;
};

#include "seed_catalog.inc"

// Fixed sequence so every install gets the same demo catalogue.
class Rng {
public:
    // Spreads small, close seeds over the 64-bit state; the unsigned arithmetic wraps by design. A
    // state of zero would stay zero through the shifts, and the added constant keeps seed 0 away
    // from it.
    explicit Rng(std::uint64_t seed) : s_(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
    // One xorshift step. The result is bits 16 to 47 of the new state, and the order of the three
    // shifts is part of the sequence.
    std::uint32_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return static_cast<std::uint32_t>(s_ >> 16);
    }
    // Gives 0 to n - 1, and n must be above zero. The remainder favours low values very slightly,
    // which does not matter for demo data.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }

private:
    std::uint64_t s_;
};

// Keeps empty parts, so "a||b" gives three and an empty text gives one empty part. buildCatalogue
// relies on that: an item without brands still goes through the brand loop once.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t p = s.find(sep, start);
        out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return out;
}

struct Size {
    std::string label;
    double factor;
};

std::vector<Size> sizesOf(const char* text) {
    std::vector<Size> out;
    for (const auto& part : split(text, '|')) {
        // Searching from the right lets a label contain a colon itself. "500 g:0.5" gives the
        // label "500 g" and the factor 0.5, and ":1" gives an empty label. Without a colon the
        // whole part must read as a number, or std::stod throws.
        auto colon = part.rfind(':');
        out.push_back({part.substr(0, colon), std::stod(part.substr(colon + 1))});
    }
    return out;
}

struct VariantSeed {
    std::string name;
    std::int64_t price;
    std::int64_t mrp;
};

// A product ready for insertion, with prices in paise. When it has variants, its own size, price
// and mrp repeat the first one.
struct ProductSeed {
    std::string name, brand, size, description;
    std::vector<VariantSeed> variants;
    std::int64_t price = 0, mrp = 0;
};

// MRPs end in whole rupees (x9 for larger amounts, as shops print them).
std::int64_t mrpPaise(double rupees) {
    // 199.4 becomes 199 rupees, or 19900 paise. 204 reaches the second rule and becomes 209, or
    // 20900 paise. Replacing the last digit with 9 never lowers the rounded amount.
    double r = std::round(rupees);
    if (r >= 200) r = std::floor(r / 10) * 10 + 9;
    return static_cast<std::int64_t>(r) * 100;
}

// Takes and returns paise. An mrp of 4500 at 15 percent is 3825, which is 76.5 steps of 50 and
// rounds to 3850. An mrp of 20900 at 20 percent is 16720 and rounds to 16700. The mrp, not the
// reduced price, picks the step.
std::int64_t discounted(std::int64_t mrp, int percent) {
    if (percent == 0) return mrp;
    double p = static_cast<double>(mrp) * (100 - percent) / 100.0;
    // Cheap items keep fifty-paise prices; the rest round to the rupee.
    const double step = mrp < 20000 ? 50.0 : 100.0;
    return static_cast<std::int64_t>(std::round(p / step) * step);
}

// Returns one list per category, in the order of st.categories, because seedIfEmpty pairs the two
// by index. The discounts are drawn before the trimming, so productCount has no effect on them.
std::vector<std::vector<ProductSeed>> buildCatalogue(const StoreDef& st, Rng& rng) {
    // The draw below uses below(9), so a change in the number of entries has to be made there too.
    static const int kDiscounts[] = {5, 8, 10, 12, 15, 18, 20, 25, 30};
    std::vector<std::vector<ProductSeed>> cats;
    for (const auto& c : st.categories) {
        std::vector<ProductSeed> list;
        for (const auto& it : c.items) {
            auto brands = split(it.brands, '|');
            auto sizes = sizesOf(it.sizes);
            for (const auto& brand : brands) {
                auto makeName = [&](const std::string& base) {
                    return brand.empty() ? base : brand + " " + base;
                };
                auto describe = [&](const ProductSeed& p) {
                    std::string d = p.name + (p.size.empty() ? "" : ", " + p.size) + ". ";
                    // Both a null and an empty note are allowed and add nothing.
                    if (it.note && *it.note) d += std::string(it.note) + " ";
                    return d + st.descTail;
                };
                // Drawn once per brand of an item, so all its sizes share the same percentage.
                // About 55 in 100 are on offer, and the second draw is made just for those.
                const bool onOffer = rng.below(100) < 55;
                const int pct = onOffer ? kDiscounts[rng.below(9)] : 0;
                if (it.variants) {
                    ProductSeed p;
                    p.name = makeName(it.name);
                    p.brand = brand;
                    for (const auto& s : sizes) {
                        auto mrp = mrpPaise(it.mrp * s.factor);
                        p.variants.push_back({s.label, discounted(mrp, pct), mrp});
                    }
                    // The product row shows the first size, which later becomes the variant at
                    // position 0. sizes has at least one entry, since split never returns an empty
                    // list.
                    p.size = sizes.front().label;
                    p.price = p.variants.front().price;
                    p.mrp = p.variants.front().mrp;
                    // describe reads the name and size, so both must be set before this call.
                    p.description = describe(p);
                    list.push_back(std::move(p));
                } else {
                    // Here each size is a product of its own, with separate stock, reviews and
                    // questions.
                    for (const auto& s : sizes) {
                        ProductSeed p;
                        p.name = makeName(it.name);
                        p.brand = brand;
                        p.size = s.label;
                        p.mrp = mrpPaise(it.mrp * s.factor);
                        p.price = discounted(p.mrp, pct);
                        p.description = describe(p);
                        list.push_back(std::move(p));
                    }
                }
            }
        }
        // Pushed even when the list is empty, which keeps the index of each list equal to that of
        // its category.
        cats.push_back(std::move(list));
    }
    // Trim to the store's size, always from the largest category.
    auto total = [&] {
        size_t n = 0;
        for (auto& l : cats) n += l.size();
        return n;
    };
    while (total() > st.productCount) {
        // Ties go to the first category. Lists of 5, 3 and 3 with a limit of 8 shrink to 4, 3, 3,
        // then 3, 3, 3 and then 2, 3, 3. The longest list cannot be empty here, because the total
        // is still above the limit.
        auto biggest = std::max_element(cats.begin(), cats.end(),
                                        [](auto& a, auto& b) { return a.size() < b.size(); });
        biggest->pop_back();
    }
    return cats;
}

// seedIfEmpty picks from this list with below(20), so its length and that number must change
// together.
const char* kReviewers[] = {"Rahul Verma",   "Sneha Kulkarni", "Anil Kumar",    "Deepa Nair",
                            "Vikram Singh",  "Pooja Patel",    "Suresh Reddy",  "Meera Joshi",
                            "Imran Khan",    "Kavita Rao",     "Rohan Das",     "Ananya Ghosh",
                            "Harpreet Kaur", "Mohammed Rafi",  "Divya Menon",   "Sanjay Gupta",
                            "Nisha Agarwal", "Arvind Pillai",  "Farah Sheikh",  "Gaurav Chauhan"};

struct ReviewText {
    const char* title;
    const char* body;
};
// The first index is the rating itself, so row 0 is a filler that is not picked: reviewRating
// returns 1 to 5. Each other row needs four entries to match below(4). An empty body makes a
// review with a title alone.
const ReviewText kReviewTexts[6][4] = {
    {},
    {{"Disappointed", "The pack arrived damaged. The store replaced it, but it took three days."},
     {"Not for me", "Did not work for me at all."},
     {"Poor quality", ""},
     {"Would not buy again", "Quality has dropped compared to what I bought last year."}},
    {{"Not great", "Quality was not as expected for the price."},
     {"Below average", "Packaging was loose; one item was missing and had to be re-sent."},
     {"Could be better", ""},
     {"Okay-ish", "Works, but there are better options at this price."}},
    {{"Average", "Does the job. Packaging could be better."},
     {"Okay for the price", ""},
     {"Decent", "Nothing special, nothing wrong either."},
     {"It's fine", "Delivery took a day longer than promised."}},
    {{"Good product", "Good quality and delivered on time."},
     {"Worth the price", "Slightly costly, but the quality makes up for it."},
     {"Happy with it", ""},
     {"Nice", "Well packed, fresh stock. Will order again."}},
    {{"Excellent quality", "Exactly as described and very well packed."},
     {"Value for money", "Better than what we get in the local market, and the offer price was great."},
     {"Will buy again", ""},
     {"Superb", "My family loved it. Quick delivery too."}},
};

// The repeated entries are the weights: 4 in 11 reviews give five stars, 3 give four, 2 give
// three, and two and one star get 1 each. The average is 41/11, about 3.7.
int reviewRating(Rng& rng) {
    static const int kRatings[] = {5, 5, 5, 5, 4, 4, 4, 3, 3, 2, 1};
    return kRatings[rng.below(11)];
}

// slug ties the account to the store with the same slug; without such a store the account is not
// inserted. The first address is also the delivery address of the past orders, so the list must
// not be empty.
struct AccountSeed {
    const char* slug;
    const char* name;
    const char* email;
    const char* phone;
    int points;
    bool trade;
    std::vector<std::pair<const char*, std::pair<const char*, const char*>>> addresses;  // label, line, pincode
};

const std::vector<AccountSeed> kAccounts = {
    {"annapoorna-fresh", "Priya Sharma", "priya.sharma@example.com", "9876543210", 120, false,
     {{"Home", {"Flat 302, Shanti Niketan, Paud Road, Kothrud", "411038"}},
      {"Office", {"5th floor, Tech Park One, Yerwada", "411006"}}}},
    {"volt-bazaar", "Arjun Mehta", "arjun.mehta@example.com", "9820012345", 45, false,
     {{"Home", {"B-1104, Sea Breeze Towers, Andheri West", "400053"}}}},
    {"sanjeevani-pharmacy", "Lakshmi Iyer", "lakshmi.iyer@example.com", "9845012345", 80, false,
     {{"Home", {"42, 3rd Cross, Malleshwaram", "560003"}},
      {"Parents", {"17, 9th Main, Jayanagar 3rd Block", "560011"}}}},
    {"torque-auto", "Karthik Raman", "karthik.raman@example.com", "9840012345", 300, true,
     {{"Workshop", {"12, Arcot Road, Vadapalani", "600026"}}}},
};

// Both demoAccounts and seedIfEmpty read this constant, so the password handed to callers matches
// the stored hash.
const char* kDemoPassword = "talvor123";

// SQLite keeps just the latest row id per connection, so call this directly after the insert it
// belongs to.
std::int64_t insertId(SQLite::Database& db) { return db.getLastInsertRowid(); }

}  // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. It comes from the table alone and does not tell whether the accounts are in the
// database.
const std::vector<DemoAccount>& demoAccounts() {
    static const std::vector<DemoAccount> list = [] {
        std::vector<DemoAccount> out;
        for (const auto& a : kAccounts) out.push_back({a.slug, a.name, a.email, a.phone, kDemoPassword});
        return out;
    }();
    return list;
}

bool seedIfEmpty(Db& dbh, bool fastHash) {
    auto& db = dbh.conn();
    {
        // The inner block ends the read statement before the transaction starts. Any store counts,
        // so a database holding just bench-mart is treated as filled.
        SQLite::Statement q(db, "SELECT COUNT(*) FROM stores");
        q.executeStep();
        if (q.getColumn(0).getInt64() > 0) return false;
    }
    // Hash before the transaction: it is the slow part and needs no lock.
    const std::string pwHash = hashPassword(kDemoPassword, fastHash);
    // Read once, so all the dates below are measured from the same moment.
    const std::int64_t now = nowUnix();

    // IMMEDIATE takes the write lock now instead of at the first insert. If anything throws before
    // the commit, the destructor rolls everything back.
    SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
    std::uint64_t storeNo = 0;
    for (const auto& st : kStores) {
        // The seed is the store's place in kStores times 7919: 7919 for the first, 15838 for the
        // second. Moving a store in the list therefore changes its generated data.
        Rng rng(++storeNo * 7919);
        SQLite::Statement ins(db,
                              "INSERT INTO stores(slug,name,tagline,kind,city,address,phone,email,hours,colour,"
                              "pin_prefixes,delivery_days,free_delivery_above,delivery_fee,order_prefix) "
                              "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        ins.bind(1, st.slug);
        ins.bind(2, st.name);
        ins.bind(3, st.tagline);
        ins.bind(4, st.kind);
        ins.bind(5, st.city);
        ins.bind(6, st.address);
        ins.bind(7, st.phone);
        ins.bind(8, st.email);
        ins.bind(9, st.hours);
        ins.bind(10, st.colour);
        ins.bind(11, st.pins);
        ins.bind(12, st.deliveryDays);
        // Rupees to paise, widened to 64 bits before the multiplication.
        ins.bind(13, static_cast<std::int64_t>(st.freeAbove) * 100);
        ins.bind(14, static_cast<std::int64_t>(st.deliveryFee) * 100);
        ins.bind(15, st.orderPrefix);
        ins.exec();
        const std::int64_t storeId = insertId(db);

        // Draws from rng first, before the loops below continue the same sequence.
        auto catalogue = buildCatalogue(st, rng);
        // Filled in insertion order; the orders further down pick their products by index from it.
        std::vector<std::int64_t> productIds;
        for (size_t ci = 0; ci < st.categories.size(); ++ci) {
            SQLite::Statement ic(db, "INSERT INTO categories(store_id,name,position) VALUES(?,?,?)");
            ic.bind(1, storeId);
            ic.bind(2, st.categories[ci].name);
            ic.bind(3, static_cast<int>(ci));
            ic.exec();
            const std::int64_t catId = insertId(db);
            for (const auto& p : catalogue[ci]) {
                const int r = rng.below(100);
                SQLite::Statement ip(db,
                                     "INSERT INTO products(store_id,category_id,name,brand,size,price,mrp,stock,"
                                     "description,picture,created_at) VALUES(?,?,?,?,?,?,?,?,?,?,?)");
                ip.bind(1, storeId);
                ip.bind(2, catId);
                ip.bind(3, p.name);
                ip.bind(4, p.brand);
                ip.bind(5, p.size);
                ip.bind(6, p.price);
                ip.bind(7, p.mrp);
                // r gives three cases: 0 to 7 means stock 0, 8 to 17 means one to five pieces, and
                // 18 to 99 stores NULL. The extra draw is made in the middle case alone.
                if (r < 8)
                    ip.bind(8, 0);
                else if (r < 18)
                    ip.bind(8, 1 + rng.below(5));
                else
                    ip.bind(8);  // plenty: no count shown
                ip.bind(9, p.description);
                ip.bind(10, rng.below(100) < 8 ? 0 : 1);
                // About 8 in 100 products get 0 here, the rest 1.
                ip.bind(11, isoTime(now - 86400LL * rng.below(365) - rng.below(86400)));
                ip.exec();
                const std::int64_t pid = insertId(db);
                productIds.push_back(pid);
                // Counts from 0, so the variant whose price the product row repeats is the one at
                // position 0. The order queries join on that position.
                int pos = 0;
                for (const auto& v : p.variants) {
                    SQLite::Statement iv(db,
                                         "INSERT INTO variants(product_id,name,price,mrp,position) VALUES(?,?,?,?,?)");
                    iv.bind(1, pid);
                    iv.bind(2, v.name);
                    iv.bind(3, v.price);
                    iv.bind(4, v.mrp);
                    iv.bind(5, pos++);
                    iv.exec();
                }
                // Reviews by other shoppers.
                if (rng.below(100) >= 30) {
                    // About 70 in 100 products reach this point and get one to six reviews.
                    const int n = 1 + rng.below(6);
                    int sum = 0;
                    for (int k = 0; k < n; ++k) {
                        const int rating = reviewRating(rng);
                        const auto& text = kReviewTexts[rating][rng.below(4)];
                        // account_id is NULL because these authors are just names and have no
                        // account row.
                        SQLite::Statement ir(db,
                                             "INSERT INTO reviews(product_id,account_id,author,rating,title,body,created_at) "
                                             "VALUES(?,NULL,?,?,?,?,?)");
                        ir.bind(1, pid);
                        ir.bind(2, kReviewers[rng.below(20)]);
                        ir.bind(3, rating);
                        ir.bind(4, text.title);
                        ir.bind(5, text.body);
                        ir.bind(6, isoTime(now - 86400LL * (1 + rng.below(200))));
                        ir.exec();
                        sum += rating;
                    }
                    // The product row carries the totals, so they must agree with the review rows.
                    // Ratings 5, 4 and 3 are stored as sum 12 and count 3, an average of 4.
                    SQLite::Statement up(db, "UPDATE products SET rating_sum=?, rating_count=? WHERE id=?");
                    up.bind(1, sum);
                    up.bind(2, n);
                    up.bind(3, pid);
                    up.exec();
                }
                if (rng.below(100) < 35) {
                    // A random start followed by neighbours, wrapping at the end: with five
                    // questions, a start of 4 and n of 2 uses numbers 4 and 0. Two picks differ as
                    // long as the store has at least two questions.
                    const int first = rng.below(static_cast<int>(st.questions.size()));
                    const int n = 1 + rng.below(2);
                    for (int k = 0; k < n; ++k) {
                        const auto& qa = st.questions[(first + k) % st.questions.size()];
                        SQLite::Statement iq(db,
                                             "INSERT INTO questions(product_id,account_id,question,answer,created_at) "
                                             "VALUES(?,NULL,?,?,?)");
                        iq.bind(1, pid);
                        iq.bind(2, qa.first);
                        iq.bind(3, qa.second);
                        iq.bind(4, isoTime(now - 86400LL * (1 + rng.below(100))));
                        iq.exec();
                    }
                }
            }
        }

        // The store's demo account with a few past orders, so reviews can be tried.
        for (const auto& a : kAccounts) {
            // The std::string makes this compare text; two char pointers would be compared by
            // address.
            if (std::string(a.slug) != st.slug) continue;
            SQLite::Statement ia(db,
                                 "INSERT INTO accounts(store_id,name,phone,email,password_hash,points,trade,created_at) "
                                 "VALUES(?,?,?,?,?,?,?,?)");
            ia.bind(1, storeId);
            ia.bind(2, a.name);
            ia.bind(3, a.phone);
            ia.bind(4, a.email);
            ia.bind(5, pwHash);
            ia.bind(6, a.points);
            ia.bind(7, a.trade ? 1 : 0);
            // 400 days back puts the account before its oldest order.
            ia.bind(8, isoTime(now - 86400LL * 400));
            ia.exec();
            const std::int64_t accountId = insertId(db);
            for (const auto& [label, lp] : a.addresses) {
                SQLite::Statement ad(db,
                                     "INSERT INTO addresses(account_id,label,line,city,pincode) VALUES(?,?,?,?,?)");
                ad.bind(1, accountId);
                ad.bind(2, label);
                ad.bind(3, lp.first);
                ad.bind(4, st.city);
                ad.bind(5, lp.second);
                ad.exec();
            }
            // The order stores the address as text, in the form "line, city pincode", and not as a
            // link to the address row.
            const std::string address = std::string(a.addresses.front().second.first) + ", " + st.city + " " +
                                        a.addresses.front().second.second;
            struct PastOrder {
                const char* step;
                int daysAgo;
                const char* pay;
                bool paid;
            };
            // These become order numbers 100001 to 100003. seedDemoOrders counts on from there, so
            // a change in length here must be matched by its starting number.
            const PastOrder past[] = {{"delivered", 41, "online", true},
                                      {"delivered", 12, "cod", true},
                                      {"on_the_way", 1, "cod", false}};
            int orderNo = 0;
            for (const auto& po : past) {
                ++orderNo;
                const std::int64_t placed = now - 86400LL * po.daysAgo - 3600 * 5;
                nlohmann::json times = {{"placed", isoTime(placed)}, {"packed", isoTime(placed + 3 * 3600)}};
                // All three orders have left the store by now. The newest was placed 29 hours ago,
                // so this time is 9 hours back and not in the future.
                times["on_the_way"] = isoTime(placed + 20 * 3600);
                if (std::string(po.step) == "delivered") times["delivered"] = isoTime(placed + 44 * 3600);
                SQLite::Statement io(db,
                                     "INSERT INTO orders(store_id,account_id,order_no,step,times,placed_at,pay,paid,"
                                     "address,pickup,shipping,discount,total,code) "
                                     "VALUES(?,?,?,?,?,?,?,?,?,0,?,0,0,?)");
                io.bind(1, storeId);
                io.bind(2, accountId);
                io.bind(3, std::string(st.orderPrefix) + std::to_string(100000 + orderNo));
                io.bind(4, po.step);
                io.bind(5, times.dump());
                io.bind(6, isoTime(placed));
                io.bind(7, po.pay);
                io.bind(8, po.paid ? 1 : 0);
                io.bind(9, address);
                // Shipping and total start at 0 because the order needs its id before its lines
                // can be added and summed. The update after the loop fills them in.
                io.bind(10, 0);
                if (std::string(po.step) == "on_the_way")
                    io.bind(11, "4827");
                else
                    io.bind(11);
                io.exec();
                const std::int64_t oid = insertId(db);
                std::int64_t sum = 0;
                for (int k = 0; k < 3; ++k) {
                    // Spread over the catalogue; the three orders never share a product.
                    const auto pid = productIds[(static_cast<size_t>(orderNo) * 3 + k) * 7 % productIds.size()];
                    // The left join finds the variant at position 0 if there is one. Otherwise
                    // COALESCE gives variant id 0, an empty variant name and the product's own
                    // prices.
                    SQLite::Statement pq(db,
                                         "SELECT p.name, COALESCE(v.id,0), COALESCE(v.name,''), COALESCE(v.price,p.price), "
                                         "COALESCE(v.mrp,p.mrp) FROM products p LEFT JOIN variants v "
                                         "ON v.product_id=p.id AND v.position=0 WHERE p.id=?");
                    pq.bind(1, pid);
                    pq.executeStep();
                    std::string name = pq.getColumn(0).getString();
                    const std::string vname = pq.getColumn(2).getString();
                    if (!vname.empty()) name += " (" + vname + ")";
                    const std::int64_t price = pq.getColumn(3).getInt64();
                    // Two pieces on the first line, one on the others.
                    const int qty = 1 + (k == 0 ? 1 : 0);
                    SQLite::Statement ii(db,
                                         "INSERT INTO order_items(order_id,position,product_id,variant_id,name,qty_milli,"
                                         "price,mrp,total) VALUES(?,?,?,?,?,?,?,?,?)");
                    ii.bind(1, oid);
                    ii.bind(2, k);
                    ii.bind(3, pid);
                    ii.bind(4, pq.getColumn(1).getInt64());
                    ii.bind(5, name);
                    // Quantities are stored in thousandths, so two pieces become 2000, while the
                    // line total below uses the plain count.
                    ii.bind(6, qty * 1000);
                    ii.bind(7, price);
                    ii.bind(8, pq.getColumn(4).getInt64());
                    ii.bind(9, price * qty);
                    ii.exec();
                    sum += price * qty;
                }
                // Reaching the limit exactly is enough: with freeAbove 500, a sum of 50000 paise
                // ships free and 49999 pays the fee.
                const std::int64_t shipping =
                    sum >= static_cast<std::int64_t>(st.freeAbove) * 100 ? 0 : static_cast<std::int64_t>(st.deliveryFee) * 100;
                SQLite::Statement ut(db, "UPDATE orders SET shipping=?, total=? WHERE id=?");
                ut.bind(1, shipping);
                ut.bind(2, sum + shipping);
                ut.bind(3, oid);
                ut.exec();
            }
            // Comes after the three orders because it looks up the one on the way, and it runs
            // inside this same transaction. The two amounts are passed in paise.
            seedDemoOrders(db,
                           {storeId, accountId, st.orderPrefix, address, st.address,
                            static_cast<std::int64_t>(st.freeAbove) * 100, static_cast<std::int64_t>(st.deliveryFee) * 100},
                           productIds, now);
        }
    }
    tx.commit();
    return true;
}

}  // namespace talvor

namespace talvor {

// Checks for its own slug alone, so it can add its store next to the demo stores. With products at
// zero or below it still creates the store and its category.
bool seedBenchStore(Db& dbh, int products) {
    auto& db = dbh.conn();
    {
        SQLite::Statement q(db, "SELECT COUNT(*) FROM stores WHERE slug='bench-mart'");
        q.executeStep();
        if (q.getColumn(0).getInt64() > 0) return false;
    }
    const std::int64_t now = nowUnix();
    SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
    // Amounts are written directly in paise: free delivery from 49900 and a fee of 3000.
    db.exec(
        "INSERT INTO stores(slug,name,tagline,kind,city,address,phone,email,hours,colour,pin_prefixes,"
        "delivery_days,free_delivery_above,delivery_fee,order_prefix) VALUES('bench-mart','Bench Mart',"
        "'A large plain catalogue for load runs','grocery','Pune','1, Test Road, Pune 411001','9000000000',"
        "'bench@example.com','all day','#455A64','411',1,49900,3000,'BM')");
    const std::int64_t storeId = insertId(db);
    db.exec("INSERT INTO categories(store_id,name,position) VALUES(" + std::to_string(storeId) + ",'Everything',0)");
    const std::int64_t catId = insertId(db);
    // Prepared once and reused for each product, which saves parsing the SQL again on each pass.
    SQLite::Statement ip(db,
                         "INSERT INTO products(store_id,category_id,name,brand,size,price,mrp,stock,description,"
                         "picture,created_at) VALUES(?,?,?,?,?,?,?,NULL,?,1,?)");
    for (int i = 1; i <= products; ++i) {
        // 7 becomes 100007 and then "00007". The five digits stay unique up to 99999 products.
        const std::string no = std::to_string(100000 + i).substr(1);  // zero-padded: name order is number order
        // Prices move between 1000 and 90999 paise in a fixed pattern: product 1 costs 4797, and
        // product 25 wraps round to 5925.
        const std::int64_t price = 1000 + (i * 3797) % 90000;          // paise
        ip.bind(1, storeId);
        ip.bind(2, catId);
        ip.bind(3, "Bench product " + no);
        ip.bind(4, "Bench");
        ip.bind(5, "1 pc");
        ip.bind(6, price);
        // Odd numbers sell at mrp. Even ones get an mrp a fifth above the price: product 2 costs
        // 8594 and shows 10312.
        ip.bind(7, i % 2 ? price : price + price / 5);
        ip.bind(8, "Product " + no + " of the load-run store.");
        // Each product is a minute older than the one before it, so newest first is also number
        // order.
        ip.bind(9, isoTime(now - 60LL * i));
        ip.exec();
        // A statement that has run must be reset before new values can be bound to it.
        ip.reset();
    }
    tx.commit();
    return true;
}

}  // namespace talvor
