/*
 * Runs the server as a child process and keeps its log in a temporary file. start launches it and
 * reads the port from its first line of output; until that succeeds port gives no usable number.
 * stop sends SIGTERM and reports how it ended. The destructor stops a child still running and lets
 * go of it before deleting the log.
 */
#include "tests/services/realtime/ServerProcess.h"

#include <csignal>
#include <system_error>
#include <unistd.h>

#include "tests/support/TestSupport.h"

namespace qb::test {

std::filesystem::path ServerProcess::program() {
    for (auto p : {binaryDir() / "quizbingo-server", binaryDir() / "services/realtime/quizbingo-server"})
        if (std::filesystem::exists(p)) return p;
    return {};
}

ServerProcess::~ServerProcess() {
    if (running()) stop(std::chrono::seconds(2));
    proc_.reset();
    std::error_code ec;
    if (!logFile_.empty()) std::filesystem::remove(logFile_, ec);
}

bool ServerProcess::start(const std::vector<std::string>& flags, std::chrono::milliseconds wait) {
    auto exe = program();
    if (exe.empty()) return false;
    // Process id and object address together keep the names apart, between test programs running
    // side by side and between several servers in one.
    logFile_ = std::filesystem::temp_directory_path() / ("qb-server-" + std::to_string(::getpid()) + "-" +
                                                         std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".log");
    std::vector<std::string> args{exe.string(), "--port", "0", "--log-level", "info"};
    args.insert(args.end(), flags.begin(), flags.end());
    proc_ = std::make_unique<TestProcess>(args, logFile_.string());
    if (!proc_->started()) return false;
    // "quizbingo-server listening on 127.0.0.1:<port>"
    auto line = proc_->readLine(std::chrono::duration<double>(wait).count());
    if (!line) return false;
    auto colon = line->rfind(':');
    if (colon == std::string::npos) return false;
    try {
        port_ = static_cast<std::uint16_t>(std::stoi(line->substr(colon + 1)));
    } catch (const std::exception&) {
        // Reached when no number follows the colon, or one too large for an int.
        return false;
    }
    return port_ != 0;
}

int ServerProcess::stop(std::chrono::milliseconds wait) {
    if (!proc_ || !proc_->started()) return -1;
    int rc = proc_->signalAndWait(SIGTERM, std::chrono::duration<double>(wait).count());
    if (rc == -1) proc_.reset();  // still running: killed on the way out
    return rc > 127 ? -1 : rc;    // ended by a signal counts as killed
}

std::string ServerProcess::log() const { return readFile(logFile_); }

}  // namespace qb::test
