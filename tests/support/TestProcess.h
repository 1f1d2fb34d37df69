/*
 * Runs a program as a child so that a test can read its output, signal it and collect its exit
 * code. The constructor spawns it and keeps the pipe's read end; both readers poll that pipe and
 * share one buffer, so bytes that arrive behind a line wait for the next read. Exits are recorded
 * in waitExit, which the running check and signalling also go through.
 */
#pragma once
// A child program for end-to-end tests: started with its stdout on a pipe, ended by the test.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace qb::test {

class TestProcess {
public:
    // stderrPath: where the child's stderr goes ("" keeps the test's own).
    explicit TestProcess(const std::vector<std::string>& argv, const std::string& stderrPath = "") {
        int fds[2];
        // O_CLOEXEC keeps the original pipe ends out of the child; the dup2 copy on descriptor 1
        // does not carry the flag. On failure pid_ and out_ stay -1, so started() is false.
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        if (!stderrPath.empty()) posix_spawn_file_actions_addopen(&fa, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> args;
        // The pointers borrow argv's strings, which outlive the spawn call.
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (posix_spawnp(&pid_, args[0], &fa, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(fds[1]);
        // With the parent's write end closed, reads can reach end of file once no process holds
        // that end.
        out_ = fds[0];
    }
    ~TestProcess() {
        // A reaped pid may be reused by the system, so it must not be signalled again.
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Still running (not yet reaped).
    bool running() {
        if (pid_ <= 0 || exited_) return false;
        // A zero timeout makes one non-blocking check. If the child has ended, this reaps it and
        // keeps the status for later calls.
        return waitExit(0) == -1;
    }

    // The next line of stdout, without its newline; none at the end or after the timeout.
    std::optional<std::string> readLine(double timeoutSeconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
        for (;;) {
            // Buffered text is searched before the deadline is checked, so a complete line is
            // returned even with a zero timeout: "a\nb" yields "a" and leaves "b".
            if (auto nl = buf_.find('\n'); nl != std::string::npos) {
                std::string line = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            // A partial line stays in buf_ for the next call.
            if (left <= 0) return std::nullopt;
            pollfd p{out_, POLLIN, 0};
            // Timeouts and interrupted polls go back to the deadline check.
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char b[4096];
            ssize_t n = ::read(out_, b, sizeof b);
            if (n <= 0) return std::nullopt;
            buf_.append(b, static_cast<size_t>(n));
        }
    }

    // Everything left on stdout until the child closes it (or the timeout).
    std::string readAll(double timeoutSeconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) break;
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char b[4096];
            ssize_t n = ::read(out_, b, sizeof b);
            if (n <= 0) break;
            buf_.append(b, static_cast<size_t>(n));
        }
        // Includes whatever readLine left behind, and empties the buffer.
        return std::exchange(buf_, {});
    }

    // Waits for the exit; the exit code, 128 + signal when killed by one, -1 on timeout.
    int waitExit(double timeoutSeconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
        while (!exited_) {
            int st = 0;
            pid_t r = ::waitpid(pid_, &st, WNOHANG);
            if (r == pid_) {
                exited_ = true;
                // Signal 9, for example, gives 137.
                status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                break;
            }
            // Checked after waitpid, so a child that has already ended is noticed even with no
            // time left.
            if (std::chrono::steady_clock::now() >= deadline) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return status_;
    }

    int signalAndWait(int sig, double timeoutSeconds) {
        if (!exited_) ::kill(pid_, sig);
        return waitExit(timeoutSeconds);
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buf_;
    bool exited_ = false;
    int status_ = -1;
};

// The first program of that name on PATH, or empty.
inline std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "";
    size_t start = 0;
    // With "/a:/b" (size 5), start goes 0, 3, then 6, which ends the loop after the last entry.
    while (start <= p.size()) {
        size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        std::string candidate = p.substr(start, end - start) + "/" + name;
        if (!candidate.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

}  // namespace qb::test
