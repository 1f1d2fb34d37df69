#pragma once
// Results that are a pure function of the bytes they were made from (a downloaded picture
// decoded and encoded again for the store, say), made once per process and shared read-only by
// every App and thread in it. Many Apps of one simulation download the same files; each would
// otherwise spend the same work for the same bytes.
//
// Keyed by the whole input, compared byte for byte: two inputs never share a result, whatever
// their hashes. Bounded: once the limit is reached, new results are not kept (the caller makes
// them itself, as without the cache). Safe from any thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qb {

class SharedBytes {
public:
    using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

    explicit SharedBytes(std::size_t limitBytes = 64u << 20) : limit_(limitBytes) {}
    SharedBytes(const SharedBytes&) = delete;
    SharedBytes& operator=(const SharedBytes&) = delete;

    // The one of the process.
    static SharedBytes& process();

    // What `kind` made from `input`, or null.
    Bytes find(std::string_view kind, std::string_view input) const;
    // Keeps the result unless the input and result together would pass the limit; the first
    // result kept for a key stays.
    void keep(std::string_view kind, std::string_view input, Bytes result);

    std::size_t bytesKept() const;
    void clear();

private:
    static std::string keyOf(std::string_view kind, std::string_view input);

    mutable std::mutex mutex_;
    std::unordered_map<std::string, Bytes> results_;
    std::size_t used_ = 0;
    std::size_t limit_;
};

}  // namespace qb
