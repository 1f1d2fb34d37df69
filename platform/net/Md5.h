#pragma once
// MD5 digests as 32 lowercase hexadecimal digits.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace qb {

std::string md5Hex(std::string_view data);
std::string md5Hex(std::span<const std::uint8_t> data);
// The digest of a file's bytes; empty when the file does not exist or cannot be read.
std::string md5HexOfFile(const std::filesystem::path& file);

}  // namespace qb
