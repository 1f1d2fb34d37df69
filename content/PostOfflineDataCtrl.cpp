/*
 * Finds the reports stored on disk and can post a single one of them. After the start delay,
 * CheckOfflineDataStatus starts a worker that queues ListOfflineReports back on the main thread,
 * and the listing leaves its paths in collectedReports. POST stands apart from that path: it takes
 * a link and a file path and deletes the file once the reply confirms it.
 */
#include "content/PostOfflineDataCtrl.h"

#include <spdlog/spdlog.h>

#include "platform/net/HttpClient.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Ref.h"
#include "platform/rx/WorkerThreads.h"
#include "platform/storage/Files.h"

namespace {
// 8 * 1,048,576 = 8,388,608 bytes; POST leaves a larger report unsent.
constexpr std::size_t kMaxReportBytes = 8u << 20;
}

void PostOfflineDataCtrl::onStart() {
    dataLocalSavePath = app().persistentPath() + "/TempDataLocalSave/";
    startRoutine(startUp());
}

qb::Routine PostOfflineDataCtrl::startUp() {
    co_await qb::waitSeconds(startDelay);
    CheckOfflineDataStatus();
}

std::string PostOfflineDataCtrl::now() const {
    const auto t = app().localNow();
    // The month comes first and only minutes and seconds are padded: 5 March 2024 at 9:07:03 reads
    // "3/5/2024 9:07:03".
    return fmt::format("{}/{}/{} {}:{:02}:{:02}", t.month, t.day, t.year, t.hour, t.minute, t.second);
}

void PostOfflineDataCtrl::CheckOfflineDataStatus() {
    auto& workers = app().service<qb::WorkerThreads>();
    qb::MainThreadQueue* queue = &workers.mainThread();
    qb::Ref<PostOfflineDataCtrl> self(*this);
    // The worker only hands the listing to the main thread; the listing itself runs there.
    auto work = [queue, self](std::stop_token) -> std::string {
        try {
            queue->post([self] {
                // The component may be gone by the time the main thread runs this, so the
                // reference is resolved there and not on the worker.
                if (auto* c = self.get()) c->startRoutine(c->ListOfflineReports());
            });
            // Says only that the listing was queued; it may not have run yet.
            return "SUCCESS";
        } catch (const std::exception&) {
            return "ERROR";
        }
    };
    auto delivery = workers.start(work, [self](std::string result) {
        auto* c = self.get();
        if (!c) return;
        if (result == "ERROR") c->app().log().error("CheckOfflineDataStatus error in MultiThreading");
        c->app().log().info("CheckOfflineDataStatus finished in MultiThreading with result: {} {}", result, c->now());
    });
    // A delivery still pending when the component is disabled is dropped.
    tieToEnabled(delivery);
}

qb::Routine PostOfflineDataCtrl::ListOfflineReports() {
    co_await qb::nextFrame();
    auto& f = app().service<qb::Files>();
    if (!f.folderExists(dataLocalSavePath)) {
        app().log().info("CheckOfflineDataStatus(): dataLocalSaveDir isn't exists {}", now());
        co_return;
    }
    const auto files = f.listFiles(dataLocalSavePath);
    if (files.empty()) {
        app().log().info("Offline data folder is empty {}", now());
        co_return;
    }
    // The early exits above come before this line, so a missing or empty folder leaves the
    // previous paths in place.
    collectedReports.clear();
    for (const auto& name : files) {
        const std::string path = dataLocalSavePath + name;
        if (path.find("Report") != std::string::npos) collectedReports.push_back(path);
    }
    co_await qb::nextFrame();
    // Nothing is sent from here yet: the paths are only walked.
    for (const auto& path : collectedReports) (void)path;
}

qb::Routine PostOfflineDataCtrl::POST(std::string link, std::string path) {
    auto& f = app().service<qb::Files>();
    auto text = f.fileExists(path) ? f.readText(path) : std::nullopt;
    // A missing, unreadable, empty or oversized report ends the routine with no request and no log
    // line, and the file stays.
    if (!text || text->empty() || text->size() > kMaxReportBytes) co_return;
    app().log().error("POST OFFLINE DATA REPORT");
    auto req = app().service<qb::HttpClient>().post(link, *text, {{"Content-Type", "application/json"}});
    co_await qb::untilDone(req);
    if (req->isNetworkError() || req->isHttpError()) {
        app().log().error("error: {}", req->error());
    } else {
        // The reply is copied out before the request is released at the end.
        const std::string reply = req->text();
        app().log().error("1Status: {}", reply);
        if (reply.find("SUCCESS") != std::string::npos) f.deleteFile(path);
    }
    req->release();
}
