#pragma once
// Starts the built quizbingo-server on a free loopback port and stops it with SIGTERM.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TestProcess.h"

namespace qb::test {

class ServerProcess {
public:
    // Finds the program under the build folder; empty when it is not built.
    static std::filesystem::path program();

    ServerProcess() = default;
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts it with --port 0 and the flags given, and waits (bounded) for the line that names
    // the port.
    bool start(const std::vector<std::string>& flags = {}, std::chrono::milliseconds wait = std::chrono::seconds(10));
    std::uint16_t port() const { return port_; }
    bool running() { return proc_ && proc_->running(); }
    // SIGTERM, then waits (bounded); the exit status, or -1 when it had to be killed.
    int stop(std::chrono::milliseconds wait = std::chrono::seconds(10));
    // What it wrote to stderr (its log) so far.
    std::string log() const;

private:
    std::unique_ptr<TestProcess> proc_;
    std::uint16_t port_ = 0;
    std::filesystem::path logFile_;
};

}  // namespace qb::test
