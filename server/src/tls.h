#pragma once

#include <filesystem>

namespace talvor {

// The files HTTPS is served with: a certificate authority of this install (DIR/tls/ca.pem and its
// owner-only key) and a certificate for 127.0.0.1, ::1 and localhost signed by it, with its key.
struct TlsFiles {
    std::filesystem::path caCert;
    std::filesystem::path serverChain;  // the server certificate, then the CA certificate
    std::filesystem::path serverKey;
};

// Creates what is missing on first start, and a new server certificate when the old one is near its
// end or was not signed by this CA. Throws std::runtime_error when a file cannot be made.
TlsFiles ensureTlsFiles(const std::filesystem::path& dataDir);

}  // namespace talvor
