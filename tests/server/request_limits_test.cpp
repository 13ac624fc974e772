// What a client may make the server read: a body over its route's limit, an upload without a valid
// sign-in and a compressed body are refused from the head alone; chunked bodies are cut at the limit
// as they stream; an endless head is cut too. None of it leaves the server holding more memory.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "server_process.h"

using namespace talvor::test;
using namespace std::chrono_literals;

namespace {

// This route takes a multipart form and has a higher limit than the JSON routes. The tests call it
// both with and without a sign-in.
const char* kUpload = "/api/v1/shop/orders/AF100005/return";

// A client that writes raw bytes, as an attacker's would, and reads what comes back; over TLS when
// asked (trusting any certificate: only the server's reading is under test).
class RawClient {
public:
    // For a plain connection ctx_ and ssl_ stay null, and the other methods choose between TLS and
    // the bare socket by testing ssl_. Failures are added without stopping the test, since a
    // constructor cannot use the ASSERT macros.
    explicit RawClient(int port, bool tls = false) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ADD_FAILURE() << "connect failed";
        if (!tls) return;
        ctx_ = SSL_CTX_new(TLS_client_method());
        ssl_ = SSL_new(ctx_);
        SSL_set_fd(ssl_, fd_);
        if (SSL_connect(ssl_) != 1) ADD_FAILURE() << "TLS handshake failed";
    }
    // The session goes before the context it was made from. SSL_set_fd does not hand over the
    // socket, so it is closed here in both modes.
    ~RawClient() {
        if (ssl_) SSL_free(ssl_);
        if (ctx_) SSL_CTX_free(ctx_);
        ::close(fd_);
    }

    // False once the server stopped taking bytes (it closed or reset the connection).
    bool send(const std::string& bytes) {
        // A write may take only part of the data, so the loop goes on from the first byte not yet
        // taken.
        for (size_t at = 0; at < bytes.size();) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a
            // SIGPIPE. SSL_write has no such flag and relies on ServerProcess having set the
            // signal to be ignored.
            const ssize_t n = ssl_ ? SSL_write(ssl_, bytes.data() + at, static_cast<int>(bytes.size() - at))
                                   : ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += static_cast<size_t>(n);
        }
        return true;
    }
    // Sends `total` bytes of `fill` in pieces, as far as the server takes them.
    size_t sendFill(size_t total, char fill = 'x') {
        const std::string piece(64 * 1024, fill);
        size_t sent = 0;
        // The last piece is cut to what is left: for a total of 100000 the pieces are 65536 and
        // 34464 bytes. A piece that fails is not counted, even if part of it went out, so a result
        // below the total means that the server stopped taking data.
        while (sent < total && send(piece.substr(0, std::min(piece.size(), total - sent))))
            sent += std::min(piece.size(), total - sent);
        return sent;
    }
    // Everything the server sends until it closes, or until `wait` passes.
    std::string readAll(std::chrono::milliseconds wait) {
        std::string out;
        // One deadline covers the whole answer; each poll gets only the time that is left, so a
        // slow trickle of bytes cannot stretch the wait.
        const auto until = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            // Bytes that the TLS library has already decrypted no longer make the socket readable.
            // Without the SSL_pending check, poll could wait out the time while the rest of the
            // answer sits in memory.
            if (left.count() <= 0 || (!(ssl_ && SSL_pending(ssl_)) && ::poll(&p, 1, static_cast<int>(left.count())) <= 0))
                break;
            char buf[4096];
            const ssize_t n = ssl_ ? SSL_read(ssl_, buf, sizeof buf) : ::recv(fd_, buf, sizeof buf, 0);
            // Zero is an orderly close and a negative result a reset or another error; both count
            // as closed. Running out of time leaves closed_ false, which is how the tests tell the
            // two endings apart.
            if (n <= 0) {
                closed_ = true;
                break;
            }
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    }
    // Only readAll sets this, so call readAll first; a failed send alone does not change it.
    bool closed() const { return closed_; }

private:
    int fd_ = -1;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    bool closed_ = false;
};

// Gives 0 when the answer is empty or does not start with a status line, so that a comparison
// fails with a message instead of stoi throwing. For "HTTP/1.1 413 ..." the three characters from
// position 9 are "413".
int statusOf(const std::string& answer) {
    return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(answer.substr(9, 3)) : 0;
}

// The body starts after the first blank line. The parse is told not to throw, and a body that is
// not a JSON object gives an empty string, as an answer without a complete head does.
std::string errorOf(const std::string& answer) {
    const auto start = answer.find("\r\n\r\n");
    if (start == std::string::npos) return {};
    const json body = json::parse(answer.substr(start + 4), nullptr, false);
    return body.is_object() ? body.value("error", "") : "";
}

// Ends with the blank line that closes the head and adds no length of its own. The caller states
// the length or the chunked coding in the headers, so it can declare a body that it never sends.
std::string head(const std::string& target, const std::vector<std::string>& headers) {
    std::string h = "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const auto& line : headers) h += line + "\r\n";
    return h + "\r\n";
}

// The size line is in hexadecimal, as chunked coding requires: 65536 bytes of data go out as
// "10000", a line break, the data and another line break.
std::string chunk(const std::string& data) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + data + "\r\n";
}

// VmHWM is the highest resident memory the process has reached, in kB. It does not fall when
// memory is freed, so even a body held for a moment shows up in a later reading. The result is -1
// if the line is not found.
long peakKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

class RequestLimits : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so each one gets its own server. The TLS option
    // also makes ServerProcess wait for the second address line, which tlsPort() depends on.
    ServerProcess server{{"--tls-port", "0"}};
    std::string token;

    // The port is whatever follows the last colon of the HTTPS address.
    int tlsPort() const { return std::stoi(server.tlsUrl().substr(server.tlsUrl().rfind(':') + 1)); }

    void SetUp() override {
        Api api(server);
        auto r = api.post("/api/v1/shop/login", {{"login", kGroceryLogin}, {"password", "talvor123"}, {"store", kGrocery}});
        // If the sign-in failed there is no string here, and get throws, which ends the test
        // before its body runs with an empty token.
        token = r.body["token"].get<std::string>();
    }
};

TEST_F(RequestLimits, RefusedFromTheHeadAlone) {
    // This name hides the json type for the rest of the test.
    const std::string json = "Content-Type: application/json";
    const std::string form = "Content-Type: multipart/form-data; boundary=zz";
    struct Case {
        const char* what;
        std::string head;
        int status;
        std::string error;
    };
    // The lengths sit close to the limits where that matters: 1048577 is one byte over 1 MiB and
    // 42991617 one byte over 41 MiB. The upload without a token declares 40 MiB, which is below
    // the upload limit, so its 401 must come from the missing sign-in and not from the size.
    const std::vector<Case> cases = {
        {"JSON over 1 MB", head("/api/v1/shop/newsletter?store=annapoorna-fresh", {json, "Content-Length: 41943040"}), 413,
         "The request is too large."},
        {"just over 1 MB", head("/api/v1/shop/login", {json, "Content-Length: 1048577"}), 413, "The request is too large."},
        {"web form", head("/shop/checkout", {"Content-Type: application/x-www-form-urlencoded", "Content-Length: 2000000"}),
         413, "The request is too large."},
        {"upload without a token", head(kUpload, {form, "Content-Length: 41943040"}), 401, "Please sign in."},
        {"upload with a made-up token", head(kUpload, {form, "Authorization: Bearer made-up", "Content-Length: 1000"}), 401,
         "Your session has ended. Please sign in again."},
        {"upload over its own limit", head(kUpload, {form, "Authorization: Bearer " + token, "Content-Length: 42991617"}),
         413, "The request is too large."},
        {"a client that waits for the go-ahead",
         head("/api/v1/shop/login", {json, "Expect: 100-continue", "Content-Length: 41943040"}), 413,
         "The request is too large."},
        {"compressed", head("/api/v1/shop/login", {json, "Content-Encoding: gzip", "Content-Length: 100"}), 415,
         "Send the request body uncompressed."},
        {"unreadable length", head("/api/v1/shop/login", {json, "Content-Length: 12abc"}), 400, "The request is not valid."},
    };
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "over TLS" : "plain");
        for (const auto& c : cases) {
            RawClient client(tls ? tlsPort() : server.port(), tls);
            ASSERT_TRUE(client.send(c.head)) << c.what;
            // Headers only, then a pause: the answer must not wait for the body.
            const auto start = std::chrono::steady_clock::now();
            // readAll comes back early only when the server closes. If the connection stayed open,
            // it would take the full 1500 ms and miss the one-second bound below, so the timing
            // covers both the answer and the close.
            const std::string answer = client.readAll(1500ms);
            EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << c.what;
            EXPECT_EQ(statusOf(answer), c.status) << c.what << "\n" << answer;
            EXPECT_EQ(errorOf(answer), c.error) << c.what;
            EXPECT_NE(answer.find("Connection: close"), std::string::npos) << c.what;
            EXPECT_TRUE(client.closed()) << c.what << ": the unread body must not be taken for a next request";
        }
    }
}

TEST_F(RequestLimits, ChunkedBodiesAreCountedAsTheyStream) {
    const std::string json = "Content-Type: application/json";
    {
        // Within the limit, a chunked body is read like any other.
        RawClient client(server.port());
        // Cutting the body after 20 characters splits the JSON inside a value, so the sign-in only
        // works if the server joins the chunks again.
        const std::string body = R"({"login":"priya.sharma@example.com","password":"talvor123","store":"annapoorna-fresh"})";
        // The zero-size chunk ends the body. "Connection: close" lets readAll finish when the
        // server hangs up instead of waiting out its five seconds.
        ASSERT_TRUE(client.send(head("/api/v1/shop/login", {json, "Transfer-Encoding: chunked", "Connection: close"}) +
                                chunk(body.substr(0, 20)) + chunk(body.substr(20)) + "0\r\n\r\n"));
        const std::string answer = client.readAll(5s);
        EXPECT_EQ(statusOf(answer), 200) << answer;
    }
    // The limit here is the route's own, in bytes; 41 << 20 is the same upload limit that the
    // table in the test above exceeds by one byte.
    struct Case {
        const char* what;
        std::string target;
        std::vector<std::string> headers;
        size_t limit;
    };
    const std::vector<Case> cases = {
        {"JSON", "/api/v1/shop/login", {json}, 1 << 20},
        {"upload", kUpload, {"Content-Type: multipart/form-data; boundary=zz", "Authorization: Bearer " + token}, 41 << 20},
    };
    for (const auto& c : cases) {
        RawClient client(server.port());
        auto headers = c.headers;
        headers.push_back("Transfer-Encoding: chunked");
        ASSERT_TRUE(client.send(head(c.target, headers)));
        // Far more than the limit, in pieces; the server stops taking them soon after the limit (what
        // the socket buffers hold and a short drain before closing aside).
        const std::string piece = chunk(std::string(64 * 1024, 'x'));
        // Counts the bytes with their chunk framing: each piece is 65536 bytes of data plus 9 of
        // framing. The extra 64 MiB in the loop's condition only ends the test if the server never
        // stops reading.
        size_t sent = 0;
        while (sent < c.limit + (64 << 20) && client.send(piece)) sent += piece.size();
        const std::string answer = client.readAll(5s);
        EXPECT_EQ(statusOf(answer), 413) << c.what << "\n" << answer;
        EXPECT_EQ(errorOf(answer), "The request is too large.") << c.what;
        // The 16 MiB above the limit leave room for what the socket buffers took. A server that
        // read everything would reach the loop's 64 MiB and fail here.
        EXPECT_LT(sent, c.limit + (16 << 20)) << c.what << ": the server read on past the limit";
    }
}

TEST_F(RequestLimits, AnEndlessHeadIsCut) {
    for (const bool tls : {false, true}) {
        // The first start never finishes the request line and the second never finishes a header
        // value. Neither ends in a line break, so the filler that follows extends the same line.
        for (const std::string start : {"GET /", "GET / HTTP/1.1\r\nX-Long: "}) {
            RawClient client(tls ? tlsPort() : server.port(), tls);
            ASSERT_TRUE(client.send(start));
            const size_t sent = client.sendFill(16 << 20, 'a');
            // Called for its effect on closed(); what the server answers, if anything, is not
            // checked.
            client.readAll(2s);
            EXPECT_TRUE(client.closed()) << start;
            EXPECT_LT(sent, size_t(16) << 20) << start << (tls ? " (TLS)" : "") << ": the server read the whole head";
        }
    }
    // Still serving.
    Api api(server);
    EXPECT_EQ(api.get("/api/v1/shop/stores").status, 200);
}

TEST_F(RequestLimits, LargeAnonymousBodiesLeaveMemoryWhereItWas) {
    Api api(server);
    // Ordinary requests first, so that the memory the server needs for normal work is already in
    // the peak when it is measured.
    for (int i = 0; i < 20; ++i) api.get("/api/v1/shop/products", {{"store", kGrocery}});
    const long before = peakKiB(server.pid());
    ASSERT_GT(before, 0);
    for (int round = 0; round < 3; ++round) {
        // The upload is refused for its missing sign-in and the newsletter for its size. The codes
        // differ, so the check below only asks for something above 400; no answer at all gives 0
        // and fails.
        for (const auto& [target, type] : {std::pair{kUpload, "multipart/form-data; boundary=zz"},
                                           std::pair{"/api/v1/shop/newsletter?store=annapoorna-fresh", "application/json"}}) {
            RawClient client(server.port());
            // The results of these sends are ignored on purpose, since the server may close at any
            // moment after it has seen the head.
            client.send(head(target, {std::string("Content-Type: ") + type, "Content-Length: 41943040"}));
            // 40 << 20 is 41943040, exactly the length declared in the head.
            client.sendFill(40 << 20);
            EXPECT_GT(statusOf(client.readAll(2s)), 400);
        }
        RawClient chunked(server.port());
        chunked.send(head("/api/v1/shop/newsletter?store=annapoorna-fresh",
                          {"Content-Type: application/json", "Transfer-Encoding: chunked"}));
        const std::string piece = chunk(std::string(1 << 20, 'x'));
        // At most 40 chunks of 1 MiB each; the loop ends early once the server stops taking them.
        for (int i = 0; i < 40 && chunked.send(piece); ++i) {
        }
        EXPECT_EQ(statusOf(chunked.readAll(2s)), 413);
    }
    const long after = peakKiB(server.pid());
    // One body read whole would be 40 MB. The sanitizer keeps freed blocks in quarantine for a while,
    // so the discarded pieces count there too.
#if defined(__SANITIZE_ADDRESS__)
    constexpr long kSlackKiB = 24 * 1024;
#else
    // In KiB, as the readings are, so this allows 8 MiB of growth over all three rounds.
    constexpr long kSlackKiB = 8 * 1024;
#endif
    EXPECT_LT(after - before, kSlackKiB) << "peak memory went from " << before << " KiB to " << after << " KiB";
}

}  // namespace
