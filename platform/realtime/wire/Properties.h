#pragma once
// Custom room properties: a name and a value of one of four kinds.
#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace qb {

using PropValue = std::variant<std::int64_t, double, bool, std::string>;
using Properties = std::map<std::string, PropValue, std::less<>>;

}  // namespace qb
