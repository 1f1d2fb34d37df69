// quizbingo-content: the local content server as a program.
#include <pthread.h>
#include <signal.h>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "services/content/ContentServer.h"

namespace {

// Parses the whole text before setting anything, so a text that fails to parse leaves the faults
// as they were.
bool addFaults(qb::ContentFaults& faults, const std::string& json, const std::string& from, spdlog::logger& log) {
    std::vector<qb::ContentFaults::Entry> entries;
    std::string error;
    if (!qb::ContentFaults::parseJson(json, entries, error)) {
        log.error("{}: {}", from, error);
        return false;
    }
    for (auto& [pattern, fault] : entries) faults.set(pattern, fault);
    return true;
}

}  // namespace

// Returns 1 when the server does not start, 2 for faults that cannot be read and 0 after a stop by
// signal. The order of the steps matters: options, signal mask, server, faults, start, wait.
int main(int argc, char** argv) {
    CLI::App cli{"Serves a content folder (catalogue, texts, bundles, media) and stores posted session reports."};
    qb::ContentServerOptions opt;
    std::string root, reports = "reports", faultsFile, logLevel = "info";
    std::vector<std::string> faultArgs;
    opt.port = 8080;
    cli.add_option("--root", root, "The content folder to serve")->required()->check(CLI::ExistingDirectory);
    cli.add_option("--port", opt.port, "TCP port; 0 picks a free one")->capture_default_str()->check(CLI::Range(0, 65535));
    cli.add_option("--bind", opt.bindAddress, "Address to listen on")->capture_default_str();
    cli.add_option("--reports", reports, "Folder for posted session reports")->capture_default_str();
    cli.add_option("--base-url", opt.baseUrl,
                   "What {{BASE_URL}} in the catalogue becomes; default: from the request's Host header");
    cli.add_option("--max-report-bytes", opt.maxReportBytes, "Largest report body taken")->capture_default_str();
    cli.add_option("--threads", opt.threads, "Worker threads")->capture_default_str()->check(CLI::Range(1, 256));
    cli.add_option("--faults", faultsFile, "JSON file of faults by path, e.g. {\"/api/v1/campaigns\": {\"status\": 503}}")
        ->check(CLI::ExistingFile);
    cli.add_option("--fault", faultArgs, "One fault as PATH=JSON, e.g. '/media/*={\"cutAfterBytes\":100}' (repeatable)");
    cli.add_option("--max-reports", opt.maxReports, "Most report files kept in the reports folder")->capture_default_str();
    cli.add_option("--max-reports-bytes", opt.maxReportsBytes, "Most bytes of reports in the reports folder")
        ->capture_default_str();
    cli.add_option("--max-connections-per-address", opt.maxConnectionsPerAddress, "Open connections taken from one address")
        ->capture_default_str()
        ->check(CLI::Range(1, 100000));
    // spdlog reads an unknown word as "off", which would silence the server.
    cli.add_option("--log-level", logLevel, "trace, debug, info, warn, error")
        ->capture_default_str()
        ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error"}));
    // Returns from main here for --help or a bad option, with the exit code CLI11 chooses.
    CLI11_PARSE(cli, argc, argv);

    // The log goes to stderr, which leaves stdout to the line that tells the address.
    auto log = std::make_shared<spdlog::logger>("content", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    log->set_level(spdlog::level::from_str(logLevel));
    opt.root = root;
    opt.reportsDir = reports;
    opt.log = log;

    // Signals are taken by sigwait below; every thread started from here on inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // sigwait needs its signals blocked beforehand. One that arrives during start-up stays pending
    // until then instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the other side has closed would otherwise end the process; ignored,
    // the write fails with an error.
    signal(SIGPIPE, SIG_IGN);

    qb::ContentServer server(opt);
    if (!faultsFile.empty()) {
        std::ifstream in(faultsFile, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (!addFaults(server.faults(), text.str(), faultsFile, *log)) return 2;
    }
    for (const auto& arg : faultArgs) {
        const size_t eq = arg.find('=');
        // With false as the last argument, bad JSON comes back as a discarded value instead of an
        // exception.
        auto spec = nlohmann::json::parse(eq == std::string::npos ? "" : arg.substr(eq + 1), nullptr, false);
        if (eq == std::string::npos || spec.is_discarded()) {
            log->error("--fault {}: expected PATH=JSON", arg);
            return 2;
        }
        nlohmann::json one = {{arg.substr(0, eq), spec}};
        if (!addFaults(server.faults(), one.dump(), "--fault", *log)) return 2;
    }
    // Started only after the faults are set, so they hold from the first request.
    if (!server.start()) return 1;
    // Printed after start, when a port given as 0 has been picked; endl flushes, so a program
    // reading through a pipe sees the line at once.
    std::cout << "quizbingo-content listening on " << server.url() << std::endl;

    int sig = 0;
    sigwait(&stopSignals, &sig);
    log->info("signal {}: stopping", sig);
    server.stop();
    return 0;
}
