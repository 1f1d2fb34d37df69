/*
 * Runs the start-up check as coroutines: waking subscribes to the end of a download, and starting
 * waits, then runs CheckForUpdate, which either closes the screen or goes through OpenUpdPopup to
 * a download. The download's end comes back through the subscription to SaveNewApiJsonHashsum,
 * which stores the digest on success and closes the screen. The digest and the download status,
 * both kept in the preferences, decide whether a later check downloads again.
 */
#include "content/AutoUpdateFromApiCtrl.h"

#include <utility>

#include <spdlog/spdlog.h>

#include "content/ContentLinks.h"
#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Md5.h"
#include "platform/net/Reachability.h"
#include "platform/runtime/ProcessCache.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/storage/Preferences.h"

std::string AutoUpdateFromApiCtrl::CalculateMD5FromString(std::string_view strToEncrypt) {
    // Every App of a simulation digests the same catalogue twice; a digest is kept per text,
    // so a changed text is digested again.
    static qb::ProcessCache<std::string> digests(64u << 20);
    // An MD5 digest in hex has 32 characters, which is the size given with the entry.
    return *digests.findOrMake(strToEncrypt, [&] {
        return std::pair{std::make_shared<const std::string>(qb::md5Hex(strToEncrypt)), std::size_t{32}};
    });
}

void AutoUpdateFromApiCtrl::onWake() {
    UpdateDataParser::onUpdateFinished.in(app()).addForLife(
        *this, [this](bool ok, const std::string& reply) { SaveNewApiJsonHashsum(ok, reply); });
}

void AutoUpdateFromApiCtrl::onStart() { startRoutine(startAfter(kStartDelay)); }

qb::Routine AutoUpdateFromApiCtrl::startAfter(double seconds) {
    co_await qb::waitSeconds(seconds);
    co_await CheckForUpdate();
}

void AutoUpdateFromApiCtrl::show(qb::SceneObject* o, bool on) {
    if (o) o->setActive(on);
}

qb::Routine AutoUpdateFromApiCtrl::CheckForUpdate() {
    OpenAutoUpdCanvas();
    auto* parser = UpdateDataParser::Instance();
    if (!UpdateAPIManager::Instance() || !parser) {
        app().log().info("$$$# No need to update");
        CloseAutoUpdCanvas();
        co_return;
    }
    qb::HttpRequestOptions get;
    get.url = parser->apiDownloadLink;
    auto req = app().service<qb::HttpClient>().send(std::move(get));
    co_await qb::untilDone(req);
    if (!req->succeeded()) {
        // The error text is copied before the release because the log and the popup still use it
        // afterwards.
        const std::string error = req->error();
        req->release();
        app().log().error("{}", error);
        app().log().error("!!! Server Error in AutoUpdateFromApiCtrl !!!");
        CloseAutoUpdCanvas();
        if (auto* m = UpdateAPIManager::Instance())
            m->startRoutine(m->ResetUIOnServerFailure(error, ServerErrorOnScreen::AutoUpdate));
        co_return;
    }
    // The digest is taken while the request still holds its text, so this must stay ahead of the
    // release.
    const std::string digest = CalculateMD5FromString(req->text());
    req->release();
    auto& p = app().service<qb::Preferences>();
    if (!p.has(kHashKey)) {
        OpenUpdPopup();
    } else if (!digest.empty() && digest != p.getText(kHashKey)) {
        OpenUpdPopup();
    } else if (p.getText(UpdateDataParser::kDownloadStatus) == UpdateDataParser::kSuccessful) {
        // Reached only with an equal or empty digest. With an equal digest but a status other than
        // successful, the last branch downloads the same catalogue again.
        CloseAutoUpdCanvas();
    } else {
        OpenUpdPopup();
    }
}

void AutoUpdateFromApiCtrl::OpenAutoUpdCanvas() {
    // The flags are set apart from the objects, so they hold the screen's state even where an
    // object is null.
    canvasShown = connectingMsgShown = true;
    popupShown = false;
    show(autoUpdateCanvasGO, true);
    show(connectingToServerMsgGO, true);
    show(autoUpdatePopupGO, false);
}

void AutoUpdateFromApiCtrl::OpenUpdPopup() {
    popupShown = true;
    connectingMsgShown = false;
    show(autoUpdatePopupGO, true);
    show(connectingToServerMsgGO, false);
    // Offline the download cannot start and raises no end: the screen closes here instead.
    if (!app().service<qb::Reachability>().hasNetwork()) {
        if (auto* parser = UpdateDataParser::Instance()) parser->DownloadCampainsUpdData();
        CloseAutoUpdCanvas();
        return;
    }
    startRoutine(downloadAfter(0.1));
}

qb::Routine AutoUpdateFromApiCtrl::downloadAfter(double seconds) {
    co_await qb::waitSeconds(seconds);
    // The parser is looked up after the wait, so no pointer is held across the suspension.
    if (auto* parser = UpdateDataParser::Instance()) parser->DownloadCampainsUpdData();
}

void AutoUpdateFromApiCtrl::StartUpdate() { startRoutine(downloadAfter(0.1)); }

void AutoUpdateFromApiCtrl::CloseAutoUpdCanvas() {
    canvasShown = popupShown = connectingMsgShown = false;
    show(autoUpdateCanvasGO, false);
    show(autoUpdatePopupGO, false);
    show(connectingToServerMsgGO, false);
    ++closedCount;
    // The hook runs on every call, even if the screen was already closed, and comes after the
    // flags and objects are updated.
    if (auto& connect = app().service<ContentLinks>().connectToMasterServer) connect();
}

void AutoUpdateFromApiCtrl::RecallAutoUpdate() {
    if (auto* m = UpdateAPIManager::Instance()) {
        m->serverErrorMsgTxt.clear();
        m->HideServerErrorPopup();
    }
    startRoutine(CheckForUpdate());
}

void AutoUpdateFromApiCtrl::SaveNewApiJsonHashsum(bool updateSuccesful, const std::string& downloadedApiJson) {
    // A failed or empty reply leaves the old digest in place, so a changed catalogue still differs
    // at the next check.
    if (updateSuccesful && !downloadedApiJson.empty()) {
        auto& p = app().service<qb::Preferences>();
        p.setText(kHashKey, CalculateMD5FromString(downloadedApiJson));
        p.save();
    }
    CloseAutoUpdCanvas();
}
