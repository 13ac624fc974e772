#pragma once

// Our own reading of client connections. The HTTP library buffers a request line or header of any
// length, and reads chunked bodies without any cap; reading through these streams bounds both before
// the bytes arrive, and lets a request be refused from its head alone.

#include <httplib.h>
#include <openssl/ssl.h>

#include <atomic>
#include <cstddef>
#include <ctime>
#include <functional>

namespace talvor {

constexpr size_t kMaxRequestHead = 64 * 1024;  // request line and headers together
constexpr time_t kReadTimeoutSeconds = 10;
constexpr time_t kWriteTimeoutSeconds = 10;
constexpr time_t kKeepAliveSeconds = 5;
constexpr size_t kKeepAliveRequests = 100000;
constexpr size_t kDefaultBodyLimit = 1024 * 1024;  // until the request's route says otherwise

// One client connection: a buffered stream that counts what each request sends.
class ConnectionStream : public httplib::Stream {
public:
    explicit ConnectionStream(int fd);
    ~ConnectionStream() override;

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return fd_; }

    // Waits for the next request of a kept-alive connection; false when none comes or the server stops.
    bool awaitRequest(const std::atomic<socket_t>& listening);
    void startRequest();
    // The most the current request's body may take on the wire (chunk framing included).
    void limitBody(size_t bytes) { bodyLimit_ = bytes; }
    // The body will not be read: the connection cannot carry another request.
    void closeAfterResponse() { mustClose_ = true; }
    bool bodyCutOff() const { return bodyCutOff_; }
    bool mustClose() const { return mustClose_; }
    // Ends the connection; when the client may still be sending, first lets our answer reach it.
    void finish();

protected:
    virtual ssize_t receive(char* ptr, size_t size) = 0;
    virtual ssize_t send(const char* ptr, size_t size) = 0;
    virtual bool pending() const { return false; }

    const int fd_;

private:
    bool waitFor(short events, time_t seconds) const;

    char buf_[4096];
    size_t off_ = 0, len_ = 0;
    bool inHead_ = true;
    unsigned headTail_ = 0;  // the last bytes of the head, to find the empty line that ends it
    size_t headRead_ = 0, bodyRead_ = 0;
    size_t bodyLimit_ = kDefaultBodyLimit;
    bool bodyCutOff_ = false;
    bool mustClose_ = false;
};

class PlainStream final : public ConnectionStream {
public:
    using ConnectionStream::ConnectionStream;

protected:
    ssize_t receive(char* ptr, size_t size) override;
    ssize_t send(const char* ptr, size_t size) override;
};

class TlsStream final : public ConnectionStream {
public:
    TlsStream(int fd, SSL* ssl) : ConnectionStream(fd), ssl_(ssl) {}

protected:
    ssize_t receive(char* ptr, size_t size) override;
    ssize_t send(const char* ptr, size_t size) override;
    bool pending() const override;

private:
    SSL* ssl_;
};

// The connection the calling worker thread serves now; none for requests fed from memory.
ConnectionStream* currentConnection();

using RequestProcessor = std::function<bool(httplib::Stream&, bool closeConnection, bool& connectionClosed)>;

// Serves the connection's requests until the client, the server or a refusal ends it.
bool serveConnection(ConnectionStream& stream, const std::atomic<socket_t>& listening, const RequestProcessor& process);

// Read and write time limits on an accepted socket, so that no blocking call waits forever.
void setSocketTimeouts(int fd);

}  // namespace talvor
