#pragma once
// One received OSC message: its exact address and its arguments with their type tags, already
// checked (finite numbers, bounded texts). Handlers read arguments by type, skipping the others.
//
// Errors: none; a lookup of a missing argument gives none.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qb {

struct OscArg {
    char type = 'N';  // the OSC type tag: 'i' 'h' 'f' 'd' 's' 'S' 'T' 'F' 'N' ...
    std::variant<std::monostate, std::int32_t, std::int64_t, float, double, std::string> value;
};

struct OscMessage {
    std::string address;
    std::vector<OscArg> args;

    // The first n 32-bit float arguments wherever they stand; none when there are fewer.
    std::optional<std::vector<float>> floats(std::size_t n) const;
    // The first 32-bit integer argument and the first 32-bit float argument.
    std::optional<std::int32_t> firstInt() const;
    std::optional<float> firstFloat() const;
};

}  // namespace qb
