/*
 * Publishes signed app archives into a data folder and reads the list of them back. Publishing
 * hashes the archive, signs a statement built from its details, stores the archive under downloads
 * and then records it in releases.json, which readReleases later filters by form and name. The
 * signing key lives in the same folder and is made by whichever command runs first, so the printed
 * public key matches the signatures. Both commands start libsodium before they load or make the
 * key.
 */
#include "release.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace talvor {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Written under a temporary name and renamed, so a running server never reads half a file.
void writeFile(const fs::path& file, const std::string& bytes, mode_t mode) {
    const fs::path tmp = file.string() + ".new";
    // A leftover from an interrupted run would make the O_EXCL open below fail.
    fs::remove(tmp);
    // The mode is given at creation, so the update key does not exist even briefly with wider
    // permissions than 0600.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) throw std::runtime_error("cannot create " + tmp.string());
    size_t done = 0;
    while (done < bytes.size()) {
        // write() may take fewer bytes than offered, so the loop goes on from where the last call
        // stopped.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            throw std::runtime_error("cannot write " + tmp.string());
        }
        done += static_cast<size_t>(n);
    }
    // The bytes must be on disk before the rename; otherwise a crash could leave the final name
    // pointing at an empty or partial file.
    if (::fsync(fd) != 0 || ::close(fd) != 0) throw std::runtime_error("cannot write " + tmp.string());
    fs::rename(tmp, file);
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return {std::istreambuf_iterator<char>(in), {}};
}

void prepareDataDir(const fs::path& dir) {
    fs::create_directories(dir);
    // Applied on every call, so a folder that already existed with looser permissions is narrowed
    // to its owner too.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
}

// The Ed25519 secret key (libsodium's 64-byte form) in DIR/update.key, owner-only.
std::string loadOrCreateUpdateKey(const fs::path& dataDir) {
    const fs::path file = dataDir / "update.key";
    if (fs::exists(file)) {
        std::string key = readFile(file);
        // Signing reads a fixed 64 bytes from this buffer, so a shorter file must be refused here.
        // It is not replaced by a new key, because apps built with the old public key would reject
        // everything signed afterwards.
        if (key.size() != crypto_sign_SECRETKEYBYTES) throw std::runtime_error(file.string() + " is damaged");
        return key;
    }
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    std::string sk(crypto_sign_SECRETKEYBYTES, '\0');
    // The public half is not stored: updateKeyCommand derives it from the secret key when asked.
    crypto_sign_keypair(pk, reinterpret_cast<unsigned char*>(sk.data()));
    writeFile(file, sk, 0600);
    return sk;
}

std::string base64(const unsigned char* data, size_t size) {
    // The length libsodium reports includes the NUL: a 64-byte signature gives 89, and 88
    // characters remain after the resize.
    std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

std::string hex(const unsigned char* data, size_t size) {
    // sodium_bin2hex also writes a NUL, so a 32-byte digest needs 65 bytes of room before the cut
    // to 64.
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, size);
    out.resize(size * 2);
    return out;
}

fs::path releasesFile(const fs::path& dataDir) { return dataDir / "releases.json"; }

// Marks releases.json entries signed over the statement (earlier ones signed the digest alone).
constexpr const char* kStatementForm = "talvor-update-v1";

}  // namespace

std::string releaseFileName(std::int64_t build, const std::string& platform) {
    return "shop-" + std::to_string(build) + "-" + platform + ".zip";
}

// Field order, labels and line ends are all signed bytes. A change to any of them needs a new
// kStatementForm, so that readReleases leaves out entries signed over the former layout.
std::string releaseStatement(const Release& r) {
    return std::string(kStatementForm) + "\napp=shop\nplatform=" + r.platform + "\nbuild=" + std::to_string(r.build) +
           "\nfile=" + r.file + "\nsize=" + std::to_string(r.size) + "\nsha256=" + r.sha256 + "\n";
}

fs::path downloadsDir(const fs::path& dataDir) { return dataDir / "downloads"; }

std::vector<Release> readReleases(const fs::path& dataDir) {
    std::vector<Release> out;
    std::error_code ec;
    if (!fs::exists(releasesFile(dataDir), ec)) return out;
    // With exceptions off, broken JSON comes back as a discarded value, which is not an object, so
    // it counts as nothing published.
    const json doc = json::parse(readFile(releasesFile(dataDir)), nullptr, false);
    if (!doc.is_object()) return out;
    for (const auto& [platform, r] : doc.items()) {
        if (!r.is_object()) continue;
        Release release;
        release.platform = platform;
        release.build = r.value("build", std::int64_t{0});
        release.file = r.value("file", std::string());
        release.size = r.value("size", std::int64_t{0});
        release.sha256 = r.value("sha256", std::string());
        release.sig = r.value("sig", std::string());
        // The file name must be exactly the one derived from build and platform: build 7 under
        // "linux" has to say "shop-7-linux.zip". An entry therefore cannot point to another path.
        // One bad entry is skipped without dropping the others.
        if ((platform != "linux" && platform != "windows") || r.value("signed", std::string()) != kStatementForm ||
            release.build <= 0 || release.size <= 0 || release.file != releaseFileName(release.build, platform))
            continue;
        out.push_back(release);
    }
    return out;
}

int publishCommand(const std::vector<std::string>& args) {
    fs::path data, archive;
    std::string platform = "linux", buildText;
    bool bad = false;
    // Options and positional arguments may be mixed; the first positional one is the archive and
    // the second the build. A third one, an unknown option or an option without its value ends in
    // the last branch.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data" && i + 1 < args.size())
            data = args[++i];
        else if (args[i] == "--platform" && i + 1 < args.size())
            platform = args[++i];
        else if (archive.empty() && !args[i].starts_with("-"))
            archive = args[i];
        else if (buildText.empty() && !args[i].starts_with("-"))
            buildText = args[i];
        else
            bad = true;
    }
    std::int64_t build = 0;
    // from_chars stops at the first character that is not part of the number, so the end is
    // compared as well: "12a" parses as 12 but is refused.
    const auto [end, ec] = std::from_chars(buildText.data(), buildText.data() + buildText.size(), build);
    if (bad || data.empty() || archive.empty() || ec != std::errc() || end != buildText.data() + buildText.size() ||
        build <= 0 || (platform != "linux" && platform != "windows")) {
        std::fputs("Usage: talvor-platform publish --data DIR [--platform linux|windows] ARCHIVE BUILD\n", stderr);
        // 2 means wrong usage; a failure while publishing returns 1.
        return 2;
    }
    try {
        if (sodium_init() < 0) throw std::runtime_error("libsodium did not start");
        const std::string bytes = readFile(archive);
        // Catches a wrong file by its first two bytes, before the data folder or the key is
        // touched.
        if (!bytes.starts_with("PK")) throw std::runtime_error(archive.string() + " is not a ZIP archive");
        prepareDataDir(data);
        const std::string sk = loadOrCreateUpdateKey(data);

        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        Release release;
        release.platform = platform;
        release.build = build;
        release.file = releaseFileName(build, platform);
        // Taken from the bytes already in memory, as the digest is, so size, hash and stored
        // archive describe the same content even if the source file changes meanwhile.
        release.size = static_cast<std::int64_t>(bytes.size());
        release.sha256 = hex(digest, sizeof digest);
        // One signature over everything the app relies on, so no part of it can be swapped alone.
        const std::string statement = releaseStatement(release);
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(statement.data()), statement.size(),
                             reinterpret_cast<const unsigned char*>(sk.data()));
        release.sig = base64(sig, sizeof sig);

        fs::create_directories(downloadsDir(data));
        // The archive goes in place before releases.json names it, so a reader does not find an
        // entry whose archive is still to come. A failure in between leaves releases.json as it
        // was.
        writeFile(downloadsDir(data) / release.file, bytes, 0644);

        json doc = json::object();
        if (fs::exists(releasesFile(data))) {
            // A releases.json that does not hold a JSON object is started afresh, which also drops
            // the other platform's entry.
            doc = json::parse(readFile(releasesFile(data)), nullptr, false);
            if (!doc.is_object()) doc = json::object();
        }
        const json entry = {{"build", release.build},   {"file", release.file}, {"size", release.size},
                            {"sha256", release.sha256}, {"sig", release.sig},   {"signed", kStatementForm}};
        // Replaces this platform's entry and keeps the other's, so there is one current release
        // per platform.
        doc[platform] = entry;
        writeFile(releasesFile(data), doc.dump(2) + "\n", 0644);
        std::printf("%s\n", entry.dump().c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "talvor-platform: %s\n", e.what());
        return 1;
    }
}

int updateKeyCommand(const std::vector<std::string>& args) {
    if (args.size() != 2 || args[0] != "--data" || args[1].empty()) {
        std::fputs("Usage: talvor-platform update-key --data DIR\n", stderr);
        return 2;
    }
    try {
        if (sodium_init() < 0) throw std::runtime_error("libsodium did not start");
        const fs::path data = args[1];
        prepareDataDir(data);
        const std::string sk = loadOrCreateUpdateKey(data);
        unsigned char pk[crypto_sign_PUBLICKEYBYTES];
        // libsodium's secret key carries the public key in its second half, so no separate file is
        // needed.
        crypto_sign_ed25519_sk_to_pk(pk, reinterpret_cast<const unsigned char*>(sk.data()));
        std::printf("%s\n", base64(pk, sizeof pk).c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "talvor-platform: %s\n", e.what());
        return 1;
    }
}

}  // namespace talvor
