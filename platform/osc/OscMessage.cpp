/*
 * Looks up message arguments by their stored type, passing over those of other types.
 */
#include "platform/osc/OscMessage.h"

namespace qb {

// With arguments int 1, float 0.5, text, float 2, floats(2) gives {0.5, 2}; floats(3) gives none,
// never a partial list.
std::optional<std::vector<float>> OscMessage::floats(std::size_t n) const {
    std::vector<float> out;
    out.reserve(n);
    for (const auto& a : args) {
        if (out.size() == n) break;
        if (const auto* f = std::get_if<float>(&a.value)) out.push_back(*f);
    }
    if (out.size() < n) return std::nullopt;
    return out;
}

std::optional<std::int32_t> OscMessage::firstInt() const {
    for (const auto& a : args)
        if (const auto* i = std::get_if<std::int32_t>(&a.value)) return *i;
    return std::nullopt;
}

std::optional<float> OscMessage::firstFloat() const {
    for (const auto& a : args)
        if (const auto* f = std::get_if<float>(&a.value)) return *f;
    return std::nullopt;
}

}  // namespace qb
