/*
 * Recognises pictures by their leading bytes and stores them under random names; photoType comes
 * first, because its result supplies the extension that storePhoto uses.
 */
#include "return_photos.h"

#include <fstream>
#include <stdexcept>

#include "security.h"

namespace talvor {

std::optional<PhotoType> photoType(std::string_view b) {
    if (b.size() >= 3 && b.substr(0, 3) == "\xFF\xD8\xFF") return PhotoType{"jpg", "image/jpeg"};
    if (b.size() >= 8 && b.substr(0, 8) == "\x89PNG\r\n\x1A\n") return PhotoType{"png", "image/png"};
    // Bytes 4 to 7 of a RIFF file hold its size, so they are skipped.
    if (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") return PhotoType{"webp", "image/webp"};
    return std::nullopt;
}

std::filesystem::path photoFolder(const std::filesystem::path& dataDir) { return dataDir / "return-photos"; }

std::string storePhoto(const std::filesystem::path& folder, const std::string& bytes, const PhotoType& type) {
    namespace fs = std::filesystem;
    // create_directories returns true just when it made the folder; an existing one keeps its
    // permissions.
    if (fs::create_directories(folder)) fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    // A random name: nothing of the sent file name reaches the disk.
    const std::string name = newToken() + "." + type.extension;
    const auto file = folder / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk may show up only here; the check has to follow
    // it.
    out.close();
    if (!out) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
        throw std::runtime_error("cannot write " + file.string());
    }
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    return name;
}

}  // namespace talvor
