// Return requests: the terms of an order and the multipart form with its checks and photos.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <fstream>
#include <set>

#include "server_process.h"

using namespace talvor::test;

namespace {

// The explicit length of 10 is needed because the fifth byte is zero; without it the string would
// end after four bytes. The filler letter differs for each picture type, so stored files can be
// told apart by their content.
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10) + std::string(200, 'j');
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(200, 'p');
// The length of 16 keeps the zero bytes of the size field: 4 for RIFF, 4 for the size, 4 for WEBP
// and 4 for the chunk name with its trailing space.
const std::string kWebp = std::string("RIFF\x10\x00\x00\x00WEBPVP8 ", 16) + std::string(200, 'w');

struct Photo {
    std::string filename, bytes;
};

// A random token of the server's and the picture's own extension.
bool serverMadeName(const std::string& name, const std::set<std::string>& extensions) {
    const auto dot = name.rfind('.');
    // The position test must come first. A name without a dot gives npos and stops here, so
    // begin() + 43 is formed only for names that are long enough.
    return dot == 43 && extensions.contains(name.substr(dot + 1)) &&
           std::all_of(name.begin(), name.begin() + 43,
                       [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

// timegm reads the fields as UTC, which the trailing Z stands for; mktime would shift the result
// by the zone of the machine running the test.
std::int64_t unixOf(const std::string& iso) {
    std::tm tm{};
    strptime(iso.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm);
    return timegm(&tm);
}

class Returns : public ::testing::Test {
protected:
    // Declared before api, which is built from it; members are destroyed in reverse order, so the
    // client goes before the server.
    ServerProcess server{{"--order-steps", "0"}};
    Api api{server};
    std::string token;

    // The token is kept twice: api carries one copy for the JSON calls, and the member is what
    // send() puts on uploads. A test that changes the member affects only uploads.
    void SetUp() override {
        auto r = api.post("/api/v1/shop/login", {{"login", kGroceryLogin}, {"password", "talvor123"}, {"store", kGrocery}});
        ASSERT_EQ(r.status, 200);
        token = r.body["token"];
        api.setToken(token);
    }
    json terms(const std::string& no) { return api.get("/api/v1/shop/orders/" + no + "/return").body; }
    json order(const std::string& no) { return api.get("/api/v1/shop/orders/" + no).body["order"]; }
    Reply send(const std::string& no, const std::string& reason, const std::string& lines,
               const std::vector<Photo>& photos = {}) {
        httplib::MultipartFormDataItems items = {{"reason", reason, "", ""}, {"lines", lines, "", ""}};
        // Each photo is declared as plain bytes, so the declared type says nothing about which
        // kind of picture it is.
        for (const auto& p : photos) items.push_back({"photos", p.bytes, p.filename, "application/octet-stream"});
        httplib::Client c(server.url());
        // The longer timeouts give room for forms with tens of megabytes of photos, also in slow
        // builds.
        c.set_read_timeout(60);
        c.set_write_timeout(60);
        auto r = c.Post("/api/v1/shop/orders/" + no + "/return", {{"Authorization", "Bearer " + token}}, items);
        // Only a request that got no answer throws; refusals come back as ordinary replies for the
        // test to compare.
        if (!r) throw std::runtime_error("upload failed: " + httplib::to_string(r.error()));
        Reply out;
        out.status = r->status;
        out.raw = r->body;
        out.body = json::parse(r->body, nullptr, false);
        return out;
    }
    std::set<std::string> storedPhotos() {
        std::set<std::string> out;
        // The folder need not exist before the first photo is stored, so a missing one counts as
        // no photos.
        const auto dir = server.dataDir() / "data" / "return-photos";
        if (std::filesystem::exists(dir))
            for (auto& f : std::filesystem::directory_iterator(dir)) out.insert(f.path().filename().string());
        return out;
    }
    // A file that cannot be opened reads as an empty string, which then fails the comparison of
    // contents.
    std::string read(const std::string& name) {
        std::ifstream in(server.dataDir() / "data" / "return-photos" / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(Returns, TermsFollowDeliveryAndWhatIsLeft) {
    // Approved and asked-for returns hold their items; a rejected one gives them back.
    const json open4 = terms("AF100004");
    EXPECT_EQ(open4["eligible"], true);
    EXPECT_TRUE(open4["why"].is_null());
    // The names are taken from the order itself, so the test fixes only the item ids and
    // quantities. Item 2 must be missing from the terms, as the whole list is compared.
    const json items = order("AF100004")["items"];
    EXPECT_EQ(open4["items"], (json{{{"item_id", 1}, {"name", items[0]["name"]}, {"qty", 1}},
                                    {{"item_id", 3}, {"name", items[2]["name"]}, {"qty", 1}}}));
    // Exactly seven days, 604800 seconds, after the delivery time.
    EXPECT_EQ(unixOf(open4["until"]), unixOf(order("AF100004")["times"]["delivered"]) + 7 * 86400);
    const json open5 = terms("AF100005");
    EXPECT_EQ(open5["items"].size(), 3u);

    // The terms and the upload must give the same reason. Each upload below is a well-formed
    // return, so its refusal comes from the state of the order.
    const std::pair<const char*, const char*> closed[] = {
        {"AF100001", "The 7-day return window for this order has closed."},
        {"AF100003", "Items can be returned once the order is delivered."},
        {"AF100008", "A cancelled order cannot be returned."},
        {"AF100007", "This order has already been returned."},
    };
    for (const auto& [no, why] : closed) {
        const json t = terms(no);
        EXPECT_EQ(t["eligible"], false) << no;
        EXPECT_EQ(t["why"], why) << no;
        auto refused = send(no, "Broken", R"([{"item_id":1,"qty":1,"condition":"good"}])");
        EXPECT_EQ(refused.status, 422) << no;
        EXPECT_EQ(refused.body["error"], why) << no;
    }
}

TEST_F(Returns, UploadKeepsPhotosUnderServerNamesAndLimitsTheNextReturn) {
    // The reason has spaces around it and the file names hold a path and a space, so the test also
    // covers input that must not end up in a stored name.
    auto r = send("AF100004", "  The box was crushed  ", R"([{"item_id":1,"qty":1,"condition":"damaged"}])",
                  {{"../../secret.key.jpg", kJpeg}, {"IMG 2.png", kPng}});
    ASSERT_EQ(r.status, 201) << r.raw;
    // The number goes on from the two returns that the order already has.
    EXPECT_EQ(r.body["return_no"], "AF100004-R3");
    const auto names = storedPhotos();
    ASSERT_EQ(names.size(), 2u);
    // The server's names are random and say nothing about which photo is which, so the contents
    // are compared as a set.
    std::set<std::string> contents;
    for (const auto& n : names) {
        EXPECT_TRUE(serverMadeName(n, {"jpg", "png"})) << n;
        contents.insert(read(n));
    }
    EXPECT_EQ(contents, (std::set<std::string>{kJpeg, kPng}));
    const json returns = order("AF100004")["returns"];
    ASSERT_EQ(returns.size(), 3u);
    EXPECT_EQ(returns[2]["return_no"], "AF100004-R3");
    EXPECT_EQ(returns[2]["status"], "requested");

    // What the first returns took is gone from the terms and from what a second one may ask.
    EXPECT_EQ(terms("AF100004")["items"].size(), 1u);
    auto over = send("AF100004", "Also this", R"([{"item_id":1,"qty":1,"condition":"good"}])");
    EXPECT_EQ(over.status, 422);
    EXPECT_EQ(over.body["error"], "You cannot return more of an item than is left to return.");
    // The file name has no extension, and the upload must still be accepted as a WebP picture.
    auto last = send("AF100004", "Also this", R"([{"item_id":3,"qty":1,"condition":"opened"}])", {{"x", kWebp}});
    ASSERT_EQ(last.status, 201) << last.raw;
    EXPECT_EQ(terms("AF100004")["why"], "Nothing more of this order can be returned.");
    EXPECT_EQ(order("AF100004")["can_return"], false);
    // Two photos from the first upload and one from the last; the refused one in between had none.
    EXPECT_EQ(storedPhotos().size(), 3u);
}

TEST_F(Returns, UploadRefusesBadForms) {
    const std::string one = R"([{"item_id":1,"qty":1,"condition":"good"}])";
    struct Case {
        std::string reason, lines;
        std::vector<Photo> photos;
        std::string error;
    };
    // Each case breaks one rule. Item 2 appears in two lines of one piece each, which must be
    // added up before they are compared with what is left. The fake picture follows a real one, so
    // checking the first photo is not enough. The big photo keeps its JPEG start and is 210 bytes
    // over 10 MiB, so only its size can be at fault.
    const std::vector<Case> cases = {
        {"   ", one, {}, "Please tell us why you are returning the items."},
        {std::string(501, 'r'), one, {}, "The reason is too long."},
        {"Broken", "[{\"item_id\":1,", {}, "The return lines are not valid."},
        {"Broken", R"({"item_id":1})", {}, "The return lines are not valid."},
        {"Broken", "[]", {}, "Choose at least one item to return."},
        {"Broken", R"([{"item_id":9,"qty":1}])", {}, "An item in the return is not part of this order."},
        {"Broken", R"([{"item_id":1,"qty":1.5}])", {}, "Return quantities must be whole numbers from 1."},
        {"Broken", R"([{"item_id":1,"qty":0}])", {}, "Return quantities must be whole numbers from 1."},
        {"Broken", R"([{"item_id":1,"qty":2}])", {}, "You cannot return more of an item than is left to return."},
        {"Broken", R"([{"item_id":2,"qty":1},{"item_id":2,"qty":1,"condition":"opened"}])", {},
         "You cannot return more of an item than is left to return."},
        {"Broken", R"([{"item_id":1,"qty":1,"condition":"broken"}])", {}, "Choose the condition of each returned item."},
        {"Broken", one, std::vector<Photo>(5, {"p.jpg", kJpeg}), "You can add at most 4 photos."},
        {"Broken", one, {{"p.jpg", kJpeg}, {"fake.jpg", "GIF89a not a photo at all"}},
         "Photos must be JPEG, PNG or WebP pictures."},
        {"Broken", one, {{"empty.png", ""}}, "Photos must be JPEG, PNG or WebP pictures."},
        {"Broken", one, {{"big.jpg", kJpeg + std::string(10 * 1024 * 1024, 'x')}}, "Each photo can be at most 10 MB."},
    };
    for (const auto& c : cases) {
        auto r = send("AF100005", c.reason, c.lines, c.photos);
        EXPECT_EQ(r.status, 422) << c.lines << r.raw;
        EXPECT_EQ(r.body["error"], c.error) << c.lines;
    }
    // Sent as JSON with a valid sign-in: the wrong kind of body gives 400, while a form with bad
    // values gives 422.
    auto notForm = api.post("/api/v1/shop/orders/AF100005/return", {{"reason", "Broken"}, {"lines", one}});
    EXPECT_EQ(notForm.status, 400);
    EXPECT_EQ(notForm.error(), "Send the return as a form with the reason, the items and the photos.");
    // This changes only what send() uses. api stays signed in, so order() below can still read the
    // order.
    token = "made-up";
    EXPECT_EQ(send("AF100005", "Broken", one).status, 401);

    // Nothing of the refused forms was kept.
    EXPECT_EQ(order("AF100005")["returns"].size(), 2u);
    EXPECT_TRUE(storedPhotos().empty());

    // Another account's order is as unknown as a made-up number.
    Api other(server);
    auto login = other.post("/api/v1/shop/login", {{"login", kElectronicsLogin}, {"password", "talvor123"}, {"store", kElectronics}});
    token = login.body["token"];
    auto notFound = send("AF100005", "Broken", one);
    EXPECT_EQ(notFound.status, 404);
    EXPECT_EQ(notFound.body["error"], "Order not found.");
}

// A body over the upload's limit is refused before it is read (request_limits_test.cpp); the most a
// return can carry still fits.
TEST_F(Returns, FourPhotosAtTheLimitFit) {
    // Each photo is exactly 10 MiB, 10485760 bytes. Four make 40 MiB, which leaves 1 MiB of the
    // upload's 41 MiB limit for the other fields and the form's boundaries.
    const std::string full = kJpeg + std::string((10 << 20) - kJpeg.size(), 'x');
    // The line names no condition, and the return is accepted without one.
    auto ok = send("AF100005", "Broken", R"([{"item_id":1,"qty":1}])", std::vector<Photo>(4, {"p.jpg", full}));
    EXPECT_EQ(ok.status, 201) << ok.raw;
}

}  // namespace
