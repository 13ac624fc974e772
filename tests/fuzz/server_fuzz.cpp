/*
 * Runs the platform's HTTP server inside the process and turns request text into answer text
 * without opening a socket. start() builds one server on its own data folder, signs in a shopper
 * and looks for an order with items to return; handle() then passes requests to that same server.
 * The server and its data are shared, so a request can see what earlier ones changed. start() must
 * come before handle(), token() and returnableOrder(), which use the shared pointer without
 * checking it.
 */
#include "server_fuzz.h"

#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform.h"

namespace server_fuzz {
namespace {

// Reads the request from a string and keeps what the server writes.
class MemoryStream : public httplib::Stream
{
public:
    explicit MemoryStream(const std::string &in) : in_(in) {}
    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }
    ssize_t read(char *ptr, size_t size) override
    {
        // Copies at most what is left: with 10 bytes in all and at_ at 8, a call for 4 copies 2.
        // The next call returns 0, which httplib takes as the end of the input.
        const size_t n = std::min(size, in_.size() - at_);
        std::copy_n(in_.data() + at_, n, ptr);
        at_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char *ptr, size_t size) override
    {
        out.append(ptr, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string &ip, int &port) const override { ip = "127.0.0.1", port = 50000; }
    void get_local_ip_and_port(std::string &ip, int &port) const override { ip = "127.0.0.1", port = 8470; }
    socket_t socket() const override { return INVALID_SOCKET; }

    std::string out;

private:
    // A reference, not a copy, so the request string must outlive the stream; feed() uses both
    // within one call.
    const std::string &in_;
    size_t at_ = 0;
};

class MemoryServer : public httplib::Server
{
public:
    std::string feed(const std::string &request)
    {
        MemoryStream stream(request);
        bool closed = false;
        // The true asks httplib to close after this answer, so one call handles one request.
        process_request(stream, true, closed, nullptr);
        return stream.out;
    }
};

struct Running {
    std::unique_ptr<talvor::Platform> platform;
    MemoryServer server;
    std::string token;
    std::string returnable;
};

Running *running = nullptr;

nlohmann::json bodyOf(const std::string &answer)
{
    const size_t start = answer.find("\r\n\r\n");
    return nlohmann::json::parse(start == std::string::npos ? std::string() : answer.substr(start + 4), nullptr, false);
}

} // namespace

std::string request(const std::string &method, const std::string &target, const std::string &headers,
                    const std::string &body)
{
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers
           + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// "HTTP/1.1 " takes 9 characters, so the status digits sit at 9 to 11; the size check makes sure
// they are there.
int statusOf(const std::string &answer) { return answer.size() > 12 ? std::atoi(answer.c_str() + 9) : 0; }

void start()
{
    if (running)
        return;
    namespace fs = std::filesystem;
    // A fresh folder each run, beside the harness (ctest runs it in the build folder).
    const fs::path data = fs::current_path() / ("server-data-" + std::to_string(::getpid()));
    // A run that crashed skips the exit handler, and a later process can get the same id, so an
    // old folder may still be here.
    fs::remove_all(data);
    talvor::Options options;
    options.data = data;
    options.quiet = true;
    options.fastHash = true;
    options.placements = true;
    options.orderStepSeconds = 0;
    // Set before the login below, because handle() reaches the server through this pointer.
    running = new Running;
    running->platform = std::make_unique<talvor::Platform>(options);
    running->platform->configure(running->server);
    // std::atexit takes a plain function, so the lambda can capture nothing and reads the path
    // from a static.
    static fs::path folder = data;
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    });

    const std::string login = handle(request(
        "POST", "/api/v1/shop/login", "Content-Type: application/json\r\n",
        R"({"store":"annapoorna-fresh","login":"priya.sharma@example.com","password":"talvor123"})"));
    running->token = bodyOf(login).value("token", "");
    if (running->token.empty())
        std::abort();
    const std::string auth = "Authorization: Bearer " + running->token + "\r\n";
    const nlohmann::json orders =
        bodyOf(handle(request("GET", "/api/v1/shop/orders?store=annapoorna-fresh", auth, "")));
    for (const auto &order : orders.value("orders", nlohmann::json::array())) {
        const std::string number = order.value("order_no", "");
        const std::string terms =
            handle(request("GET", "/api/v1/shop/orders/" + number + "/return?store=annapoorna-fresh", auth, ""));
        if (statusOf(terms) == 200 && !bodyOf(terms).value("items", nlohmann::json::array()).empty()) {
            running->returnable = number;
            break;
        }
    }
}

std::string handle(const std::string &request) { return running->server.feed(request); }

const std::string &token() { return running->token; }

const std::string &returnableOrder() { return running->returnable; }

} // namespace server_fuzz
