#include "platform/realtime/wire/WireText.h"

#include "platform/text/Text.h"

namespace qb::wire {

bool isValidName(std::string_view s, std::size_t maxBytes) {
    if (s.empty() || s.size() > maxBytes || !text::isValidUtf8(s)) return false;
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

}  // namespace qb::wire
