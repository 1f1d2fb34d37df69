#pragma once
// User-perceived characters (grapheme clusters, ICU's character boundaries) in UTF-8 text.
#include <cstddef>
#include <string_view>
#include <vector>

namespace qb::graphemes {

// Byte offsets of every boundary, 0 and the text's length included.
std::vector<std::size_t> boundaries(std::string_view utf8);
// The boundary before / after a byte offset (the offset itself when at an end).
std::size_t previous(std::string_view utf8, std::size_t at);
std::size_t next(std::string_view utf8, std::size_t at);
std::size_t count(std::string_view utf8);

}  // namespace qb::graphemes
