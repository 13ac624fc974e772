#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace talvor {

// A build of the shop app published for one desktop platform ("linux" or "windows"): its archive
// under DIR/downloads, the archive's SHA-256 (hex) and the base64 Ed25519 signature of that digest.
struct Release {
    std::string platform;
    std::int64_t build = 0;
    std::string file;
    std::int64_t size = 0;
    std::string sha256;
    std::string sig;
};

// The published releases (DIR/releases.json); none when nothing was published.
std::vector<Release> readReleases(const std::filesystem::path& dataDir);

// Where published archives are served from: DIR/downloads.
std::filesystem::path downloadsDir(const std::filesystem::path& dataDir);

// `talvor-platform publish --data DIR [--platform linux|windows] ARCHIVE BUILD`: signs the archive with
// the install's update key, copies it to DIR/downloads and makes it the platform's release.
int publishCommand(const std::vector<std::string>& args);

// `talvor-platform update-key --data DIR`: prints the public key the app is built with
// (TALVOR_UPDATE_KEY), making the key pair on first use.
int updateKeyCommand(const std::vector<std::string>& args);

}  // namespace talvor
