#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace talvor {

// A build of the shop app published for one desktop platform ("linux" or "windows"): its archive
// under DIR/downloads, the archive's size and SHA-256 (hex), and the base64 Ed25519 signature of the
// release statement of all of them (releaseStatement).
struct Release {
    std::string platform;
    std::int64_t build = 0;
    std::string file;
    std::int64_t size = 0;
    std::string sha256;
    std::string sig;
};

// What a release signature is made over, byte for byte (the app rebuilds it from the fields it uses):
//   "talvor-update-v1\napp=shop\nplatform=linux\nbuild=491600\nfile=shop-491600-linux.zip\n"
//   "size=123\nsha256=<64 lowercase hex digits>\n"
std::string releaseStatement(const Release& release);

// The archive name of a build: "shop-<build>-<platform>.zip".
std::string releaseFileName(std::int64_t build, const std::string& platform);

// The published releases (DIR/releases.json) whose signature covers the statement; none when nothing
// was published. Entries signed in an older form, or not following the name rule, are left out.
std::vector<Release> readReleases(const std::filesystem::path& dataDir);

// Where published archives are served from: DIR/downloads.
std::filesystem::path downloadsDir(const std::filesystem::path& dataDir);

// `talvor-platform publish --data DIR [--platform linux|windows] ARCHIVE BUILD`: copies the archive to
// DIR/downloads/shop-BUILD-PLATFORM.zip, signs its release statement with the install's update key and
// makes it the platform's release.
int publishCommand(const std::vector<std::string>& args);

// `talvor-platform update-key --data DIR`: prints the public key the app is built with
// (TALVOR_UPDATE_KEY), making the key pair on first use.
int updateKeyCommand(const std::vector<std::string>& args);

}  // namespace talvor
