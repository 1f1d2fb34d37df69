#include "tests/services/realtime/ServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/TestSupport.h"

extern char** environ;

namespace qb::test {

std::filesystem::path ServerProcess::program() {
    for (auto p : {binaryDir() / "quizbingo-server", binaryDir() / "services/realtime/quizbingo-server"})
        if (std::filesystem::exists(p)) return p;
    return {};
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) stop(std::chrono::seconds(2));
    if (out_ >= 0) ::close(out_);
    std::error_code ec;
    if (!logFile_.empty()) std::filesystem::remove(logFile_, ec);
}

bool ServerProcess::start(std::chrono::milliseconds wait) {
    auto exe = program();
    if (exe.empty()) return false;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return false;
    logFile_ = std::filesystem::temp_directory_path() / ("qb-server-" + std::to_string(::getpid()) + "-" +
                                                         std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".log");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&fa, pipeFds[0]);
    posix_spawn_file_actions_addopen(&fa, 2, logFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string exeStr = exe.string();
    std::vector<std::string> args{exeStr, "--port", "0", "--log-level", "info"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawn(&pid_, exeStr.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(pipeFds[1]);
    out_ = pipeFds[0];
    if (rc != 0) {
        pid_ = -1;
        return false;
    }
    // "quizbingo-server listening on 127.0.0.1:<port>"
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd pfd{out_, POLLIN, 0};
        if (::poll(&pfd, 1, 50) > 0) {
            char buf[256];
            ssize_t n = ::read(out_, buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, static_cast<std::size_t>(n));
            auto nl = text.find('\n');
            auto colon = text.rfind(':', nl);
            if (nl != std::string::npos && colon != std::string::npos) {
                port_ = static_cast<std::uint16_t>(std::stoi(text.substr(colon + 1, nl - colon - 1)));
                return port_ != 0;
            }
        }
    }
    return false;
}

bool ServerProcess::running() {
    if (pid_ <= 0) return false;
    int status;
    return ::waitpid(pid_, &status, WNOHANG) == 0;
}

int ServerProcess::stop(std::chrono::milliseconds wait) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + wait;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
}

std::string ServerProcess::log() const {
    std::ifstream in(logFile_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace qb::test
