#pragma once

#include <httplib.h>

#include <memory>
#include <string>

#include "options.h"

namespace talvor {

struct Context;

// The listeners read every connection through our own streams (connection.h), which bound what a
// request may send before it is read. httplib listens with a backlog of 5; a burst of new connections
// then waits a second for SYN retransmits. Reaching the listening socket lets us raise it.
class ListeningServer : public httplib::Server {
public:
    socket_t listeningSocket() const { return svr_sock_; }

private:
    bool process_and_close_socket(socket_t sock) override;
};

class ListeningSslServer : public httplib::SSLServer {
public:
    using httplib::SSLServer::SSLServer;
    socket_t listeningSocket() const { return svr_sock_; }

private:
    bool process_and_close_socket(socket_t sock) override;
};

class Platform {
public:
    explicit Platform(Options options);  // opens (and on first start seeds) the data folder
    ~Platform();

    // Binds the socket; returns the port, or -1 when the address cannot be used.
    int bind();
    // Serves until stop(); returns false when serving failed.
    bool run();
    // Does nothing until run() has started serving: a stop that may come early waits for running().
    void stop();
    bool running() const;
    std::string address() const;
    // The HTTPS address when --tls-port was given, else empty.
    std::string tlsAddress() const;
    // Puts every route and handler on `svr` (the listeners, or an in-memory server that feeds requests).
    void configure(httplib::Server& svr);

private:
    Options options_;
    std::unique_ptr<Context> ctx_;
    ListeningServer server_;
    int port_ = -1;
    std::unique_ptr<ListeningSslServer> tlsServer_;  // with --tls-port
    int tlsPort_ = -1;
};

}  // namespace talvor
