// Bad input never crashes the server or gives a 500; the process starts, restarts and stops cleanly.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "server_process.h"

using namespace talvor::test;

namespace {

TEST(Robustness, MalformedBodies) {
    ServerProcess server;
    Api api(server);
    // With a valid session, the refusals below can only be about the body.
    api.signIn(kGrocery, kGroceryLogin);
    struct Case {
        std::string body;
        int status;
        std::string error;
    };
    // The cases go from text that does not parse, including a byte that is not valid UTF-8,
    // through valid JSON that is not an object, to objects with a wrong value. The 100000 brackets
    // would exhaust the stack of a parser that recursed without a limit. 1e300 is a valid number
    // but far beyond any integer type.
    const std::vector<Case> cases = {
        {"{", 400, "The request body is not valid JSON."},
        {"{\"product_id\": 1, \"qty\": 1", 400, "The request body is not valid JSON."},
        {"{\"product_id\": 1, \"qty\": \"\xff\"}", 400, "The request body is not valid JSON."},
        {"[1, 2]", 400, "The request body must be a JSON object."},
        {"\"text\"", 400, "The request body must be a JSON object."},
        {"null", 400, "The request body must be a JSON object."},
        {std::string(100000, '[') + std::string(100000, ']'), 400, "The request body is nested too deeply."},
        {"{\"product_id\": {\"a\": 1}, \"qty\": 1}", 400, "The product id must be a whole number."},
        {"{\"product_id\": 1e300, \"qty\": 1}", 400, "The product id must be a whole number."},
    };
    for (const auto& c : cases) {
        auto r = api.postRaw("/api/v1/shop/cart", c.body, "application/json");
        // Only the first 60 characters go into the message, since one of the bodies is 200000
        // characters long.
        EXPECT_EQ(r.status, c.status) << c.body.substr(0, 60);
        EXPECT_EQ(r.error(), c.error) << c.body.substr(0, 60);
        EXPECT_EQ(r.contentType, "application/json; charset=utf-8");
    }
    for (const std::string path : {"/api/v1/shop/login", "/api/v1/shop/register", "/api/v1/shop/web-link",
                                   "/api/v1/shop/wishlist"}) {
        EXPECT_EQ(api.postRaw(path, "{nope", "application/json").status, 400) << path;
    }
}

TEST(Robustness, OversizedBodyAndUnknownPaths) {
    ServerProcess server;
    Api api(server);
    // The value alone is 10 bytes over 1 MiB, so the body is too large whatever surrounds it.
    auto big = api.postRaw("/api/v1/shop/login", "{\"login\":\"" + std::string(1024 * 1024 + 10, 'x') + "\"}",
                           "application/json");
    EXPECT_EQ(big.status, 413);
    EXPECT_EQ(big.error(), "The request is too large.");

    // The twenty-digit id does not fit in 64 bits; it must end as an unknown page and not as a
    // failed conversion.
    for (const std::string path : {"/api/v1/shop/nothing", "/api/v1/shop/product/abc", "/nowhere",
                                   "/api/v1/shop/product/99999999999999999999", "/img/p/1.png"}) {
        auto r = api.get(path, {{"store", kGrocery}});
        EXPECT_EQ(r.status, 404) << path;
        EXPECT_EQ(r.error(), "Not found.") << path;
    }
    // Which refusal a wrong method gets is left open: any 4xx passes, a 5xx does not.
    auto wrongMethod = api.raw().Delete("/api/v1/shop/cart");
    ASSERT_TRUE(wrongMethod);
    EXPECT_GE(wrongMethod->status, 400);
    EXPECT_LT(wrongMethod->status, 500);
    // Still serving after all of that.
    EXPECT_EQ(api.get("/api/v1/shop/stores").status, 200);
}

TEST(Robustness, ConcurrentShoppers) {
    ServerProcess server;
    Api setup(server);
    auto list = setup.get("/api/v1/shop/products", {{"store", kGrocery}}).body["products"];
    // Zero marks that nothing was found. The loop does not stop at the first match, so the last
    // product without options and with green stock is used.
    long long pid = 0;
    for (auto& p : list)
        if (p["options"] == 0 && p["stock"]["colour"] == "green") pid = p["id"].get<long long>();
    ASSERT_NE(pid, 0);

    // Atomic, because eight threads add to it.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is copied because the loop changes it while the threads run. The other variables are
        // shared by reference, which holds because they outlive the joins below.
        threads.emplace_back([&, t] {
            // Each thread has its own client, so no connection or token is shared between threads.
            Api api(server);
            try {
                // The four even threads use the same account and therefore write to one cart at
                // the same time; the odd ones read the product list without signing in.
                if (t % 2 == 0) api.signIn(kGrocery, kGroceryLogin);
                for (int i = 0; i < 25; ++i) {
                    auto r = t % 2 == 0 ? api.post("/api/v1/shop/cart", {{"product_id", pid}, {"qty", 1 + i % 3}})
                                        : api.get("/api/v1/shop/products",
                                                  {{"store", kGrocery}, {"page", std::to_string(1 + i % 9)}});
                    if (r.status != 200) failures++;
                }
            } catch (const std::exception&) {
                // An exception that left the thread's function would end the whole test program,
                // so it is counted instead.
                failures++;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    setup.signIn(kGrocery, kGroceryLogin);
    auto cart = setup.get("/api/v1/shop/cart").body["cart"];
    ASSERT_EQ(cart["lines"].size(), 1u);
    // Whichever thread posts last, its last request has i = 24, which asks for 1 + 24 % 3 = 1.
    // Posting must therefore set the quantity: if it added up, the cart would hold far more.
    EXPECT_EQ(cart["lines"][0]["qty"], 1 + 24 % 3);
}

TEST(Robustness, RestartKeepsDataAndStopsCleanly) {
    // Declared before both servers so that it outlives them. ServerProcess removes its own data
    // folder when it goes, so data that must survive the first server needs a folder held by the
    // test.
    TempDir dir;
    const std::string data = (dir.path() / "shared").string();
    std::string token;
    {
        // ServerProcess already passes a --data of its own; this one comes later on the command
        // line and has to win.
        ServerProcess first({"--data", data});
        Api api(first);
        auto r = api.post("/api/v1/shop/register", {{"name", "Ravi Kumar"},
                                                      {"phone", "9812345678"},
                                                      {"email", ""},
                                                      {"password", "password1"},
                                                      {"store", kElectronics}});
        ASSERT_EQ(r.status, 201);
        token = r.body["token"];
        // Zero means an orderly exit, not death by the signal. The destructor's second call then
        // finds nothing left to stop.
        EXPECT_EQ(first.terminate(), 0);
    }
    ServerProcess second({"--data", data});
    Api api(second);
    // The token came from the first server, so this also shows that sessions are kept on disk.
    api.setToken(token);
    EXPECT_EQ(api.get("/api/v1/shop/me").body["me"]["name"], "Ravi Kumar");
    EXPECT_EQ(api.get("/api/v1/shop/products", {{"store", kGrocery}}).body["total"], 200);  // not seeded twice
    EXPECT_EQ(second.terminate(), 0);
}

TEST(Robustness, StopsWhenToldRightAfterStarting) {
    // A stop signal can arrive before the server listens; it must still end the server.
    for (int i = 0; i < 20; ++i) {
        // The constructor returns as soon as the address line has been read, so the stop follows
        // within moments. Twenty starts give the timing a chance to vary.
        ServerProcess server;
        // terminate() would wait for ever on a server that ignored the signal, hence the variant
        // with a limit.
        ASSERT_TRUE(server.terminateWithin(std::chrono::seconds(5))) << "start " << i << " ignored its stop";
    }
}

TEST(Robustness, CommandLine) {
    // Error output is folded into standard output, so both usage text and error messages can be
    // searched in out. The call returns only when the program ends, so it suits only command lines
    // that do not start the server.
    auto run = [](const std::string& args, std::string& out) {
        FILE* p = popen((std::string(TALVOR_PLATFORM_BIN) + " " + args + " 2>&1").c_str(), "r");
        char buf[512];
        out.clear();
        while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        // pclose gives a wait status, from which the exit code must be taken.
        return WEXITSTATUS(pclose(p));
    };
    std::string out;
    EXPECT_EQ(run("--help", out), 0);
    for (const std::string login : {"priya.sharma@example.com", "9876543210", "arjun.mehta@example.com",
                                    "lakshmi.iyer@example.com", "karthik.raman@example.com", "talvor123"})
        EXPECT_NE(out.find(login), std::string::npos) << login;
    EXPECT_EQ(run("--port 8470", out), 2);  // no data folder
    EXPECT_NE(out.find("--data DIR is required"), std::string::npos);
    // Port numbers end at 65535.
    EXPECT_EQ(run("--data /tmp/x --port 70000", out), 2);
    EXPECT_EQ(run("--data /tmp/x --bogus", out), 2);
}

}  // namespace
