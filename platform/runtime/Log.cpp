/*
 * Stores log lines in memory for later queries and builds the logger that writes to stderr. Lines
 * reach LogCapture through sink_it_, and the readers share linesMutex_ with it, so queries may run
 * while other threads log.
 */
#include "platform/runtime/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>

namespace qb {

void LogCapture::sink_it_(const spdlog::details::log_msg& msg) {
    std::lock_guard lock(linesMutex_);
    // Drops the oldest half at once rather than one line per message: at the default 20000, a full
    // buffer falls to 10000 before the new line goes in.
    if (lines_.size() >= max_) lines_.erase(lines_.begin(), lines_.begin() + static_cast<long>(max_ / 2));
    lines_.push_back({msg.level, std::string(msg.payload.data(), msg.payload.size())});
}

std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard lock(linesMutex_);
    return lines_;
}

bool LogCapture::contains(std::string_view text) const { return count(text) > 0; }

std::size_t LogCapture::count(std::string_view text) const {
    std::lock_guard lock(linesMutex_);
    std::size_t n = 0;
    for (auto& l : lines_)
        if (l.text.find(text) != std::string::npos) ++n;
    return n;
}

std::size_t LogCapture::countAtLeast(spdlog::level::level_enum level) const {
    std::lock_guard lock(linesMutex_);
    std::size_t n = 0;
    for (auto& l : lines_)
        if (l.level >= level) ++n;
    return n;
}

void LogCapture::clear() {
    std::lock_guard lock(linesMutex_);
    lines_.clear();
}

spdlog::level::level_enum parseLogLevel(std::string_view s, spdlog::level::level_enum fallback) {
    if (s.empty()) return fallback;
    auto l = spdlog::level::from_str(std::string(s));
    // spdlog answers off for names it doesn't know, so off counts only when it was asked for by
    // that name.
    if (l == spdlog::level::off && s != "off") return fallback;
    return l;
}

std::shared_ptr<spdlog::logger> makeAppLogger(const std::string& appName, spdlog::level::level_enum consoleLevel) {
    auto console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    console->set_level(consoleLevel);
    auto logger = std::make_shared<spdlog::logger>(appName, console);
    logger->set_pattern("[%n] [%l] %v");
    // The logger passes everything and the console sink filters, so a sink added later can still
    // receive debug lines that stderr leaves out.
    logger->set_level(spdlog::level::trace);
    logger->flush_on(spdlog::level::err);
    return logger;
}

}  // namespace qb
