/*
 * Prepares the data folder, secret, database and demo data, then serves the same routes over plain
 * HTTP and, if asked for, TLS. The constructor does all the preparation, bind() claims the ports
 * and settles the public URL, and run() blocks until the listeners end, so they must be called in
 * that order. A connection goes through process_and_close_socket to process_request, then the
 * early refusal check, a route, the error handlers and the logger. Both listeners share one
 * Context.
 */
#include "platform.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <sqlite3.h>

#include "connection.h"
#include "request_limits.h"
#include "routes.h"
#include "security.h"
#include "tls.h"
#include "seed.h"
#include "shop.h"

namespace talvor {
namespace {

// Per thread, since a request is timed and logged on the worker that handles it.
thread_local std::chrono::steady_clock::time_point requestStart;
// Tells the logger whether requestStart belongs to the current request.
thread_local bool requestTimed = false;
// Keeps log lines whole across the workers of both listeners.
std::mutex logMutex;

// Fallback texts for answers without a body. A status not listed, such as 409, gets the general
// sentence, and 500 and above share another.
std::string defaultError(int status) {
    switch (status) {
        case 400: return "The request is not valid.";
        case 404: return "Not found.";
        case 405: return "This method is not allowed here.";
        case 413: return "The request is too large.";
        case 414: return "The address is too long.";
        default: return status >= 500 ? "Something went wrong on our side." : "The request could not be handled.";
    }
}

}  // namespace

// Owns sock and must close it on each path. stream.finish() comes before the shutdown, after which
// nothing more can be sent.
bool ListeningServer::process_and_close_socket(socket_t sock) {
    setSocketTimeouts(sock);
    PlainStream stream(sock);
    const bool ok = serveConnection(stream, svr_sock_, [this](httplib::Stream& s, bool close, bool& closed) {
        return process_request(s, close, closed, nullptr);
    });
    stream.finish();
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

// As above, with a handshake first. If that fails, no request is read and the result is false, but
// the SSL object and the socket are still released.
bool ListeningSslServer::process_and_close_socket(socket_t sock) {
    // Set before the handshake, because SSL_accept already reads from and writes to the socket.
    setSocketTimeouts(sock);
    bool ok = false;
    if (SSL* ssl = SSL_new(ssl_context())) {
        if (SSL_set_fd(ssl, sock) == 1 && SSL_accept(ssl) == 1) {
            TlsStream stream(sock, ssl);
            // Each request gets the connection's SSL handle, which stays valid until SSL_free
            // below.
            ok = serveConnection(stream, svr_sock_, [this, ssl](httplib::Stream& s, bool close, bool& closed) {
                return process_request(s, close, closed, [ssl](httplib::Request& req) { req.ssl = ssl; });
            });
            // OpenSSL forbids SSL_shutdown after a fatal connection error, hence the condition.
            if (ok && !stream.mustClose()) SSL_shutdown(ssl);
            stream.finish();
        }
        // Comes after the inner block, so the stream using ssl is gone by then. It does not close
        // the socket, as SSL_set_fd leaves that to the caller.
        SSL_free(ssl);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

// Throws if a step fails, so an existing Platform is fully configured but not yet bound.
Platform::Platform(Options options) : options_(std::move(options)) {
    initCrypto();
    namespace fs = std::filesystem;
    fs::create_directories(options_.data);
    // Applied at each start, also to an existing folder: only the owner may enter the place where
    // the secret and the database lie.
    fs::permissions(options_.data, fs::perms::owner_all, fs::perm_options::replace);
    if (options_.staticDir.empty()) options_.staticDir = TALVOR_DEFAULT_STATIC_DIR;

    ctx_ = std::make_unique<Context>(options_, options_.data / "talvor.db",
                                     loadOrCreateSecret(options_.data / "secret.key"));
    // The tables must exist before the seeding steps below fill them.
    ctx_->db.createSchema();
    if (seedIfEmpty(ctx_->db, options_.fastHash)) std::fprintf(stderr, "Seeded demo stores in %s\n", options_.data.c_str());
    if (options_.benchProducts > 0) seedBenchStore(ctx_->db, options_.benchProducts);
    // Also on data folders seeded before these lists existed.
    seedSubscriptions(ctx_->db);
    // Runs at each start, not just on an empty database, so it has to cope with rows from earlier
    // runs.
    seedVehicles(ctx_->db, ctx_->secret);
    upgradeVehicleRecords(ctx_->db, ctx_->secret);

    // A negative port means no TLS, 0 any free port.
    if (options_.tlsPort >= 0) {
        const TlsFiles tls = ensureTlsFiles(options_.data);
        tlsServer_ = std::make_unique<ListeningSslServer>(tls.serverChain.c_str(), tls.serverKey.c_str());
        if (!tlsServer_->is_valid()) throw std::runtime_error("cannot serve HTTPS with " + tls.serverChain.string());
    }
    configure(server_);
    if (tlsServer_) configure(*tlsServer_);
}

// The same routes on the plain and the TLS listener.
void Platform::configure(httplib::Server& svr) {
    // Copied into the lambda. Each listener makes its own pool, so 8 threads with TLS on means 16
    // workers.
    const int threads = options_.threads;
    svr.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    // Our listeners bound every body by its route (request_limits.h); this only backs them up.
    svr.set_payload_max_length(kMaxUploadBody);
    svr.set_tcp_nodelay(true);
    svr.set_keep_alive_max_count(kKeepAliveRequests);
    svr.set_keep_alive_timeout(kKeepAliveSeconds);
    svr.set_read_timeout(kReadTimeoutSeconds);
    svr.set_write_timeout(kWriteTimeoutSeconds);

    Context& ctx = *ctx_;
    svr.set_pre_routing_handler([&ctx](const httplib::Request& req, httplib::Response& res) {
        // Taken before the check, so refused requests are timed too.
        requestStart = std::chrono::steady_clock::now();
        requestTimed = true;
        return refuseByHead(ctx, req, res) ? httplib::Server::HandlerResponse::Handled
                                           : httplib::Server::HandlerResponse::Unhandled;
    });
    // A client that waits for our go-ahead hears the refusal before it sends a byte of the body.
    svr.set_expect_100_continue_handler([&ctx](const httplib::Request& req, httplib::Response& res) {
        // Returning 100 lets the client send its body; another status is the final answer. This
        // runs before the pre-routing handler, so such a refusal is logged with "-" for its time.
        return refuseByHead(ctx, req, res) ? res.status : 100;
    });
    if (!options_.quiet) {
        // Method, path (never the query, which may carry a signature), status and time.
        svr.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            char ms[32] = "-";
            if (requestTimed)
                std::snprintf(ms, sizeof ms, "%.1fms",
                              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - requestStart)
                                  .count());
            // Workers are reused, and the next request may be answered before its clock starts.
            requestTimed = false;
            std::lock_guard lock(logMutex);
            std::fprintf(stderr, "%s %s %d %s\n", req.method.c_str(), req.path.c_str(), res.status, ms);
        });
    }
    svr.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (bodyCutOff(res)) return;
        // Only fills an empty body, so a message set by a route or the exception handler survives.
        if (res.body.empty()) sendError(res, res.status, defaultError(res.status));
    });
    // Rethrows to sort by type. The JSON and SQLite exceptions derive from std::exception, so its
    // branch must come after theirs.
    svr.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        try {
            std::rethrow_exception(ep);
        } catch (const ApiError& e) {
            // The text reaches the client unchanged, so whoever throws an ApiError must word it
            // for shoppers.
            sendError(res, e.status, e.what());
        } catch (const nlohmann::json::exception&) {
            sendError(res, 400, "The request has a member of the wrong type.");
        } catch (const SQLite::Exception& e) {
            // A lock held elsewhere passes, so it becomes 503 with a request to retry; other
            // database errors become 500, their details going to the log only.
            const bool busy = e.getErrorCode() == SQLITE_BUSY || e.getErrorCode() == SQLITE_LOCKED;
            std::fprintf(stderr, "database error on %s %s: %s\n", req.method.c_str(), req.path.c_str(), e.what());
            sendError(res, busy ? 503 : 500, busy ? "The server is busy. Please try again." : defaultError(500));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "error on %s %s: %s\n", req.method.c_str(), req.path.c_str(), e.what());
            sendError(res, 500, defaultError(500));
        } catch (...) {
            sendError(res, 500, defaultError(500));
        }
    });

    // Checked once; without the folder the server still starts, just without "/static".
    if (std::filesystem::is_directory(options_.staticDir))
        svr.set_mount_point("/static", options_.staticDir.string(), {{"X-Content-Type-Options", "nosniff"}});

    // httplib takes the first matching pattern in order of registration, which matters if patterns
    // overlap.
    registerCatalogRoutes(svr, *ctx_);
    registerAccountRoutes(svr, *ctx_);
    registerWebRoutes(svr, *ctx_);
    registerSubscriptionRoutes(svr, *ctx_);
    registerPageRoutes(svr, *ctx_);
    registerVehicleRoutes(svr, *ctx_);
    registerOrderRoutes(svr, *ctx_);
    registerTrackRoutes(svr, *ctx_);
    registerReturnRoutes(svr, *ctx_);
    registerCourierPage(svr, *ctx_);
    registerHelpRoutes(svr, *ctx_);
    registerPlacementRoutes(svr, *ctx_);
    registerDesignRoutes(svr, *ctx_);
    registerFamilyRoutes(svr, *ctx_);
}

Platform::~Platform() = default;

// Returns the plain port actually bound, or -1 if either listener fails. Calling listen() again
// replaces the queue length httplib chose.
int Platform::bind() {
    port_ = options_.port == 0 ? server_.bind_to_any_port(options_.host)
                               : (server_.bind_to_port(options_.host, options_.port) ? options_.port : -1);
    if (port_ < 0) return -1;
    ::listen(server_.listeningSocket(), SOMAXCONN);
    if (tlsServer_) {
        tlsPort_ = options_.tlsPort == 0 ? tlsServer_->bind_to_any_port(options_.host)
                                         : (tlsServer_->bind_to_port(options_.host, options_.tlsPort) ? options_.tlsPort : -1);
        if (tlsPort_ < 0) return -1;
        ::listen(tlsServer_->listeningSocket(), SOMAXCONN);
    }
    if (!options_.publicUrl.empty()) {
        ctx_->publicUrl = options_.publicUrl;
    } else {
        std::string host = options_.host;
        // A wildcard host is good for binding but not for links. Replacing it first also keeps
        // "::" from getting brackets.
        if (host == "0.0.0.0" || host == "::") host = "127.0.0.1";
        if (host.find(':') != std::string::npos) host = "[" + host + "]";
        // Built here because port 0 becomes a real number only after binding.
        ctx_->publicUrl = "http://" + host + ":" + std::to_string(port_);
    }
    return port_;
}

bool Platform::run() {
    if (!tlsServer_) return server_.listen_after_bind();
    // Written by the TLS thread and read only after join().
    bool tlsOk = true;
    std::thread tls([&] {
        tlsOk = tlsServer_->listen_after_bind();
        server_.stop();  // one listener ending ends both
    });
    const bool ok = server_.listen_after_bind();
    // The reverse case: without this, join() would wait forever once the plain listener ended.
    tlsServer_->stop();
    tls.join();
    return ok && tlsOk;
}

bool Platform::running() const {
    return server_.is_running() && (!tlsServer_ || tlsServer_->is_running());
}

// Makes a blocked run() return, so it has to come from another thread.
void Platform::stop() {
    server_.stop();
    if (tlsServer_) tlsServer_->stop();
}

// Empty without TLS; the port is right only after bind().
std::string Platform::tlsAddress() const {
    if (!tlsServer_) return {};
    std::string host = options_.host;
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return "https://" + host + ":" + std::to_string(tlsPort_);
}

// Keeps a wildcard host as configured, unlike publicUrl.
std::string Platform::address() const {
    std::string host = options_.host;
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return "http://" + host + ":" + std::to_string(port_);
}

}  // namespace talvor
