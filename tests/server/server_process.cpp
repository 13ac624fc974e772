/*
 * Runs the real server program as a child process on a folder of its own and sends it requests
 * over HTTP. The constructor fixes the argument list, and start() forks, executes the program and
 * reads its address from a pipe, so the URL and port are known once it returns. pid_ is what the
 * stopping calls share: it is positive while there is a child to wait for and -1 after that, so
 * stopping twice does no harm. Api adds the token to its requests, and signIn() has to come before
 * calls that need one.
 */
#include "server_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <thread>

namespace talvor::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "talvor-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place and creates the folder, so it needs a writable
    // string, which then holds the real path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The overload with an error code is used because an exception leaving a destructor would end
    // the program; a folder that cannot be removed is left behind.
    std::filesystem::remove_all(path_, ec);
}

ServerProcess::ServerProcess(std::vector<std::string> extraArgs) {
    // The server may refuse a body and close before the client has sent it: a write must fail, not end
    // the test.
    signal(SIGPIPE, SIG_IGN);
    // Port 0 lets the system pick a free port, so several servers can run side by side. start()
    // learns the number from what the server prints.
    args_ = {TALVOR_PLATFORM_BIN, "--port", "0", "--data", (data_.path() / "data").string(),
             "--fast-hash", "--quiet", "--threads", "16"};
    // Extra options come last, so a test can repeat one of the options above with its own value.
    args_.insert(args_.end(), extraArgs.begin(), extraArgs.end());
    start();
}

// Uses the same arguments and so the same data folder, but port 0 is asked for again: read url()
// and port() anew afterwards.
void ServerProcess::restart() {
    if (pid_ > 0) terminate();
    start();
}

// Ends the server with no chance to finish its work, unlike terminate(). Waiting for it afterwards
// keeps a dead process from lingering.
void ServerProcess::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void ServerProcess::start() {
    // execv wants pointers to writable characters, so they point into this copy and args_ stays
    // untouched for a restart.
    std::vector<std::string> args = args_;

    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // A test that dies must not leave its server holding the output that ctest waits on.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if execv failed. _exit skips the exit handlers and buffered output copied
        // from the test process; the parent then sees the pipe end without an address and throws.
        _exit(127);
    }
    // The parent must give up its copy of the write end, or read would never report the end of the
    // pipe when the child dies early.
    close(out[1]);
    // The first line is the address (with --tls-port, the second the HTTPS one); allow for slow
    // sanitizer builds.
    const bool tls = std::find(args.begin(), args.end(), "--tls-port") != args.end();
    const auto lines = [&](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    std::string line;
    pollfd pfd{out[0], POLLIN, 0};
    while (lines(line) < (tls ? 2 : 1)) {
        // The 30 seconds apply to each wait for more output, not to the whole start.
        if (poll(&pfd, 1, 30000) <= 0) break;
        char buf[256];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    const auto nl = line.find('\n');
    const auto colon = line.rfind(':', nl);
    if (nl == std::string::npos || colon == std::string::npos) {
        // A constructor that throws gets no destructor call, so the child has to be stopped here.
        terminate();
        throw std::runtime_error("talvor-platform did not print its address");
    }
    url_ = line.substr(0, nl);
    if (tls) tlsUrl_ = line.substr(nl + 1, line.find('\n', nl + 1) - nl - 1);
    port_ = std::stoi(line.substr(colon + 1, nl - colon - 1));
}

// Asks the server to stop and waits without a limit. Returns its exit code, or -1 if none was
// running or a signal ended it.
int ServerProcess::terminate() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True also when no server is running. On running out of time the server is killed, so none is
// left in either case; the exit code is not reported.
bool ServerProcess::terminateWithin(std::chrono::milliseconds limit) {
    if (pid_ <= 0) return true;
    ::kill(pid_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        // With WNOHANG the call returns 0 at once while the child still runs, and its pid once it
        // has ended.
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill();
    return false;
}

// The data folder is a member and is removed only after this body, so the server has stopped
// writing by then.
ServerProcess::~ServerProcess() { terminate(); }

httplib::Headers Api::headers() const {
    httplib::Headers h = {{"Accept", "application/json"}};
    if (!token_.empty()) h.emplace("Authorization", "Bearer " + token_);
    return h;
}

namespace {
// Throws only when no answer came; an error status is a normal reply that the tests inspect.
Reply toReply(const httplib::Result& r) {
    Reply out;
    if (!r) throw std::runtime_error("request failed: " + httplib::to_string(r.error()));
    out.status = r->status;
    out.raw = r->body;
    out.contentType = r->get_header_value("Content-Type");
    out.body = json::parse(r->body, nullptr, false);
    // A body that is not JSON becomes null, so a test can index it and get null instead of an
    // exception. The text stays in raw.
    if (out.body.is_discarded()) out.body = nullptr;
    return out;
}
}  // namespace

Reply Api::get(const std::string& path, const httplib::Params& query) {
    return toReply(client_.Get(path, query, headers()));
}

Reply Api::post(const std::string& path, const json& body, const httplib::Params& query) {
    const std::string target = query.empty() ? path : httplib::append_query_params(path, query);
    return toReply(client_.Post(target, headers(), body.dump(), "application/json; charset=utf-8"));
}

Reply Api::postRaw(const std::string& path, const std::string& body, const std::string& contentType) {
    return toReply(client_.Post(path, headers(), body, contentType));
}

std::string indiaToday() {
    using namespace std::chrono;
    // The clock counts in UTC, so India's offset of 5:30 is added before cutting to whole days:
    // 20:00 UTC is already 01:30 on the next day there.
    const std::chrono::year_month_day d{floor<days>(system_clock::now() + hours(5) + minutes(30))};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return buf;
}

json Api::signIn(const std::string& store, const std::string& login, const std::string& password) {
    auto r = post("/api/v1/shop/login", {{"login", login}, {"password", password}, {"store", store}});
    // Throws instead of returning an error, so a test does not carry on without a session. On
    // success the token stays with this Api for its later calls.
    if (r.status != 200) throw std::runtime_error("sign-in failed: " + r.raw);
    setToken(r.body["token"].get<std::string>());
    return r.body["me"];
}

}  // namespace talvor::test
