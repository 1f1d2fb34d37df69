#pragma once
// A face-capture sender for the tests: liblo sending to a port on 127.0.0.1, and liblo's own
// encoding of a message into bytes.
#include <cstdint>
#include <string>
#include <vector>

#include <lo/lo.h>

namespace facecaptest {

class Sender {
public:
    explicit Sender(int port) : to_(lo_address_new("127.0.0.1", std::to_string(port).c_str())) {}
    ~Sender() { lo_address_free(to_); }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    lo_address address() const { return to_; }

private:
    lo_address to_;
};

// The datagram liblo sends for `m` at `path`.
inline std::vector<std::uint8_t> encode(lo_message m, const char* path) {
    std::size_t size = 0;
    void* bytes = lo_message_serialise(m, path, nullptr, &size);
    std::vector<std::uint8_t> out(static_cast<std::uint8_t*>(bytes), static_cast<std::uint8_t*>(bytes) + size);
    free(bytes);  // NOLINT: liblo allocates with malloc
    return out;
}

}  // namespace facecaptest
