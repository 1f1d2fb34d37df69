#pragma once
// A handle to a registration (an event handler, a broker subscription) that can be cut.
// The registrar keeps the same flag and skips entries whose flag went false.
#include <memory>

namespace qb {

class Connection {
public:
    Connection() = default;
    explicit Connection(std::shared_ptr<bool> alive) : alive_(std::move(alive)) {}

    void disconnect() {
        if (alive_) *alive_ = false;
        alive_.reset();
    }
    bool connected() const { return alive_ && *alive_; }

private:
    std::shared_ptr<bool> alive_;
};

}  // namespace qb
