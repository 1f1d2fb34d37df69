#pragma once
// The Arabic letter-shaping function: a logical UTF-8 text in, the same text in visual order with
// the contextual letter forms (presentation forms) out. Each paragraph ("\n" separated) is
// reordered on its own: one with Arabic in it reads right to left (Latin runs inside keep their
// order), any other is left as it is, so Latin, digits and empty text come back unchanged.
//
// showTashkeel keeps the vowel marks (otherwise they are dropped before shaping);
// easternDigits writes the digits 0-9 as Eastern Arabic digits.
//
// Errors: none thrown. Bytes that are not UTF-8 read as U+FFFD; a text ICU cannot shape comes
// back as it was given, and ICU's error name goes to *error when given (the caller logs it).
#include <string>
#include <string_view>

namespace qb::text {

std::string shapeArabic(std::string_view logical, bool showTashkeel = false, bool easternDigits = false,
                        std::string* error = nullptr);

// True when the text holds a character of the Arabic script blocks (letters, marks, forms).
bool hasArabic(std::string_view s);

}  // namespace qb::text
