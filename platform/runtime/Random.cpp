/*
 * Draws numbers and ids from one mt19937_64 generator, so a given seed and the same order of calls
 * repeat the same results. An added draw shifts the ones that follow it.
 */
#include "platform/runtime/Random.h"

#include <cstdio>

namespace qb {

Random::Random(std::optional<std::uint64_t> s) {
    if (s) {
        gen_.seed(*s);
    } else {
        std::random_device rd;
        std::seed_seq seq{rd(), rd(), rd(), rd()};
        gen_.seed(seq);
    }
}

void Random::seed(std::uint64_t s) { gen_.seed(s); }

int Random::range(int lo, int hi) {
    // An empty range returns without drawing, so it doesn't advance the generator; the test also
    // keeps hi - 1 from overflowing.
    if (hi <= lo) return lo;
    std::uniform_int_distribution<int> d(lo, hi - 1);
    return d(gen_);
}

float Random::range(float lo, float hi) {
    if (hi <= lo) return lo;
    return lo + (hi - lo) * value();
}

float Random::value() {
    // The top 53 bits fit a double exactly, and dividing by 2^53 - 1 makes both 0 and 1 reachable.
    return static_cast<float>(static_cast<double>(gen_() >> 11) / static_cast<double>((1ULL << 53) - 1));
}

std::uint64_t Random::next() { return gen_(); }

std::string Random::uuid() {
    std::uint64_t a = gen_();
    std::uint64_t b = gen_();
    a = (a & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL;  // version 4
    b = (b & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;  // variant 10
    char buf[37];
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                  static_cast<unsigned>(b >> 48), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
    return buf;
}

}  // namespace qb
