#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace talvor {

void initCrypto();

// 32 random bytes as URL-safe base64 without padding.
std::string newToken();

// What we store in place of a token: its SHA-256 in hex.
std::string tokenHash(std::string_view token);

// Argon2id; `fast` lowers the cost for test runs only.
std::string hashPassword(std::string_view password, bool fast);
bool checkPassword(const std::string& stored, std::string_view password);

std::string hmacHex(std::string_view key, std::string_view message);
bool hmacMatches(std::string_view key, std::string_view message, std::string_view hex);

// Reads the per-install secret, creating it (owner-only) when missing.
std::string loadOrCreateSecret(const std::filesystem::path& file);

// Six digits for delivery codes and the like.
std::string randomDigits(int count);

}  // namespace talvor
