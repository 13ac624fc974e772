/*
 * Moves bytes between client sockets and the HTTP library, with time limits on waiting and size
 * limits on what a request sends. serveConnection makes the stream current for its thread, then
 * for each request waits for data, resets the counters and calls the processor, which reads
 * through read(). That method refills one buffer from the plain or TLS socket and tells head bytes
 * from body bytes. Passing a limit makes the read fail and marks the connection, which ends the
 * loop.
 */
#include "connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace talvor {
namespace {

thread_local ConnectionStream* current = nullptr;

// Clears the pointer even when the processor throws, so the thread is not left pointing at a
// stream that is gone.
struct CurrentScope {
    explicit CurrentScope(ConnectionStream& s) { current = &s; }
    ~CurrentScope() { current = nullptr; }
};

void addressOf(const sockaddr_storage& addr, std::string& ip, int& port) {
    // Stays empty for other address families, for which the port is left unchanged too.
    char text[INET6_ADDRSTRLEN] = "";
    if (addr.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(addr);
        inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        port = ntohs(a.sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(addr);
        inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
        port = ntohs(a.sin6_port);
    }
    ip = text;
}

}  // namespace

ConnectionStream::ConnectionStream(int fd) : fd_(fd) {}
ConnectionStream::~ConnectionStream() = default;

bool ConnectionStream::waitFor(short events, time_t seconds) const {
    pollfd p{fd_, events, 0};
    int n;
    do {
        n = ::poll(&p, 1, static_cast<int>(seconds * 1000));
    } while (n < 0 && errno == EINTR);
    // A hang-up or socket error also counts as ready, so that the read or write that follows
    // reports it.
    return n > 0 && !(p.revents & POLLNVAL);
}

bool ConnectionStream::is_readable() const {
    // poll sees only the socket. Bytes already in the buffer or decrypted inside the TLS layer
    // must be checked first, or the wait could time out with data at hand.
    return off_ < len_ || pending() || waitFor(POLLIN, kReadTimeoutSeconds);
}

bool ConnectionStream::is_writable() const { return waitFor(POLLOUT, kWriteTimeoutSeconds); }

ssize_t ConnectionStream::read(char* ptr, size_t size) {
    if (size == 0) return 0;
    // The socket is read only when the buffer is used up, so a call may return fewer bytes than
    // asked for.
    if (off_ == len_) {
        if (!is_readable()) return -1;
        const ssize_t n = receive(buf_, sizeof buf_);
        if (n <= 0) return n;
        off_ = 0;
        len_ = static_cast<size_t>(n);
    }
    size_t n = std::min(size, len_ - off_);
    if (inHead_) {
        // The library reads the head a byte at a time, so the empty line that ends it is seen exactly.
        size_t used = 0;
        while (used < n && inHead_) {
            // Each byte shifts in from the right, so the value holds the last four; 0D 0A 0D 0A is
            // the line end followed by the empty line.
            headTail_ = (headTail_ << 8) | static_cast<unsigned char>(buf_[off_ + used++]);
            if (headTail_ == 0x0D0A0D0Au) inHead_ = false;
        }
        headRead_ += used;
        if (headRead_ > kMaxRequestHead) {
            mustClose_ = true;
            return -1;
        }
        // What follows the empty line in the same read is body: of 100 bytes with 60 used by the
        // head, 40 count here.
        bodyRead_ += n - used;
    } else {
        bodyRead_ += n;
    }
    // Checked before the copy, so a read that crosses the limit hands out none of its bytes.
    if (bodyRead_ > bodyLimit_) {
        bodyCutOff_ = true;
        mustClose_ = true;
        return -1;
    }
    std::memcpy(ptr, buf_ + off_, n);
    off_ += n;
    return static_cast<ssize_t>(n);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
    if (!is_writable()) return -1;
    return send(ptr, size);
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) addressOf(addr, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) addressOf(addr, ip, port);
}

bool ConnectionStream::awaitRequest(const std::atomic<socket_t>& listening) {
    // The next request may have arrived together with the previous one, and poll would not report
    // it.
    if (off_ < len_ || pending()) return true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kKeepAliveSeconds);
    // In short steps, so that a stopping server is not kept waiting by idle connections.
    while (listening != INVALID_SOCKET) {
        pollfd p{fd_, POLLIN, 0};
        const int n = ::poll(&p, 1, 100);
        if (n > 0) return !(p.revents & POLLNVAL);
        if (n < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= until) return false;
    }
    return false;
}

// The buffer is kept, as it may already hold the start of this request. mustClose_ is kept too:
// once set, it holds for the rest of the connection.
void ConnectionStream::startRequest() {
    inHead_ = true;
    headTail_ = 0;
    headRead_ = bodyRead_ = 0;
    bodyLimit_ = kDefaultBodyLimit;
}

void ConnectionStream::finish() {
    if (!mustClose_) return;
    // Closing with unread bytes resets the connection, which can take our answer with it before the
    // client reads it. Say we are done, then drop what is still coming for a moment.
    ::shutdown(fd_, SHUT_WR);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    char scratch[16384];
    // Stops after 4 MiB or half a second, whichever comes first, so a client that keeps sending
    // cannot hold the thread.
    for (size_t dropped = 0; dropped < 4 * 1024 * 1024;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        const ssize_t n = ::recv(fd_, scratch, sizeof scratch, 0);
        if (n <= 0) break;
        dropped += static_cast<size_t>(n);
    }
}

ssize_t PlainStream::receive(char* ptr, size_t size) {
    ssize_t n;
    do {
        n = ::recv(fd_, ptr, size, 0);
    } while (n < 0 && errno == EINTR);
    return n;
}

ssize_t PlainStream::send(const char* ptr, size_t size) {
    ssize_t n;
    do {
        // Without MSG_NOSIGNAL, sending to a closed connection raises SIGPIPE, which by default
        // ends the process.
        n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n;
}

ssize_t TlsStream::receive(char* ptr, size_t size) {
    // SSL_read takes its length as an int, so larger sizes are capped at 1 GiB.
    const int n = SSL_read(ssl_, ptr, static_cast<int>(std::min<size_t>(size, 1 << 30)));
    if (n > 0) return n;
    // An orderly TLS close becomes 0, matching recv at the end of a connection; anything else is
    // an error.
    return SSL_get_error(ssl_, n) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
}

ssize_t TlsStream::send(const char* ptr, size_t size) {
    const int n = SSL_write(ssl_, ptr, static_cast<int>(std::min<size_t>(size, 1 << 30)));
    return n > 0 ? n : -1;
}

bool TlsStream::pending() const { return SSL_pending(ssl_) > 0; }

ConnectionStream* currentConnection() { return current; }

bool serveConnection(ConnectionStream& stream, const std::atomic<socket_t>& listening, const RequestProcessor& process) {
    CurrentScope scope(stream);
    bool ok = false;
    for (size_t left = kKeepAliveRequests; left > 0 && stream.awaitRequest(listening); --left) {
        stream.startRequest();
        bool closed = false;
        // On the last allowed request the processor is told to close the connection.
        ok = process(stream, left == 1, closed);
        if (!ok || closed || stream.mustClose()) break;
    }
    return ok;
}

void setSocketTimeouts(int fd) {
    timeval read{kReadTimeoutSeconds, 0}, write{kWriteTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &read, sizeof read);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &write, sizeof write);
}

}  // namespace talvor
