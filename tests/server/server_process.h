#pragma once

#include <httplib.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace talvor::test {

using json = nlohmann::json;

// A temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The real talvor-platform binary on a free loopback port with a fresh data folder.
class ServerProcess {
public:
    explicit ServerProcess(std::vector<std::string> extraArgs = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    const std::string& url() const { return url_; }
    // The HTTPS address when started with --tls-port.
    const std::string& tlsUrl() const { return tlsUrl_; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    const std::filesystem::path& dataDir() const { return data_.path(); }
    // Sends SIGTERM and returns the exit status (or -1 when it did not exit normally).
    int terminate();
    // SIGTERM, then waits at most `limit` for the exit; false (and SIGKILL) when it did not come.
    bool terminateWithin(std::chrono::milliseconds limit);
    // SIGKILL: the process ends wherever it is, as in a crash or power-off of the program.
    void kill();
    // Starts it again with the same options on the same data folder (after kill or terminate).
    void restart();

private:
    void start();
    TempDir data_;
    std::vector<std::string> args_;
    pid_t pid_ = -1;
    std::string url_;
    std::string tlsUrl_;
    int port_ = 0;
};

struct Reply {
    int status = 0;
    json body;  // null when the body is not JSON
    std::string raw;
    std::string contentType;
    std::string error() const { return body.is_object() && body.contains("error") ? body["error"].get<std::string>() : ""; }
};

// Small JSON client that speaks like the app: Accept, optional bearer token, JSON bodies.
class Api {
public:
    explicit Api(const ServerProcess& server) : client_(server.url()) { client_.set_read_timeout(30); }
    void setToken(std::string token) { token_ = std::move(token); }
    Reply get(const std::string& path, const httplib::Params& query = {});
    Reply post(const std::string& path, const json& body, const httplib::Params& query = {});
    Reply postRaw(const std::string& path, const std::string& body, const std::string& contentType);
    httplib::Client& raw() { return client_; }

    // Signs in with a demo account and keeps its token.
    json signIn(const std::string& store, const std::string& login, const std::string& password = "talvor123");

private:
    httplib::Headers headers() const;
    httplib::Client client_;
    std::string token_;
};

// Today's date in India as "2025-03-31", the day the server's due and renewal dates are counted from.
std::string indiaToday();

inline const char* kGrocery = "annapoorna-fresh";
inline const char* kGroceryLogin = "priya.sharma@example.com";
inline const char* kElectronics = "volt-bazaar";
inline const char* kElectronicsLogin = "arjun.mehta@example.com";

}  // namespace talvor::test
