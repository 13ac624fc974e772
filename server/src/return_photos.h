#pragma once

// Photos sent with a return request: only real pictures are kept, each under a name the server
// makes, never the name that came with it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace talvor {

struct PhotoType {
    const char* extension;  // "jpg"
    const char* mime;       // "image/jpeg"
};

// JPEG, PNG or WebP by the file's first bytes; none for anything else.
std::optional<PhotoType> photoType(std::string_view bytes);

// The folder under the data folder that holds them.
std::filesystem::path photoFolder(const std::filesystem::path& dataDir);

// Writes the photo (owner-only) into the folder and returns its new file name.
std::string storePhoto(const std::filesystem::path& folder, const std::string& bytes, const PhotoType& type);

}  // namespace talvor
