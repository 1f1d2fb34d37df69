#pragma once
// The App's log: spdlog with a prefix naming the App, and a capture sink that tests read.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

namespace qb {

struct LogLine {
    spdlog::level::level_enum level;
    std::string text;  // the message alone, without prefix
};

// Keeps the last lines written to a logger.
class LogCapture : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit LogCapture(std::size_t maxLines = 20000) : max_(maxLines) {}
    std::vector<LogLine> lines() const;
    bool contains(std::string_view text) const;
    std::size_t count(std::string_view text) const;
    std::size_t countAtLeast(spdlog::level::level_enum level) const;
    void clear();

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override {}

private:
    mutable std::mutex linesMutex_;
    std::vector<LogLine> lines_;
    std::size_t max_;
};

// Parses "trace", "debug", "info", "warn", "error", "critical", "off"; unknown gives fallback.
spdlog::level::level_enum parseLogLevel(std::string_view s, spdlog::level::level_enum fallback);

// A logger named after the App, writing to stderr at the given level.
std::shared_ptr<spdlog::logger> makeAppLogger(const std::string& appName, spdlog::level::level_enum consoleLevel);

}  // namespace qb
