#pragma once
// One generator per App: unseeded by default, seedable for tests and the simulation.
#include <cstdint>
#include <optional>
#include <random>
#include <string>

namespace qb {

class Random {
public:
    explicit Random(std::optional<std::uint64_t> seed = std::nullopt);
    void seed(std::uint64_t s);

    int range(int minInclusive, int maxExclusive);          // min when the range is empty
    float range(float minInclusive, float maxInclusive);
    float value();                                          // [0, 1]
    std::uint64_t next();
    std::string uuid();                                     // version 4, lowercase with dashes

private:
    std::mt19937_64 gen_;
};

}  // namespace qb
