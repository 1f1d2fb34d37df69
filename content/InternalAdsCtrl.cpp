/*
 * Turns the stored catalogue into a list of ads, keeps one ready and shows it on request. startUp
 * clears the media cache and calls BuildAdsList, whose list feeds selection; selection picks an
 * ad, fetches its medium and sets isAdsReady. ShowAd hands that ad to display, which counts the
 * impression, waits, hides the overlay and starts the next selection. onFixedStep restarts the
 * selection when the preferences change and rebuilds the list when the catalogue changes. The
 * routines hold ads by shared pointer, so a rebuild cannot free an ad in use.
 * InterstitialDelegatesTest2 reports the resulting events.
 */
#include "content/InternalAdsCtrl.h"

#include <algorithm>
#include <span>

#include <spdlog/spdlog.h>

#include "content/SharedPictures.h"
#include "content/UITextHolder.h"
#include "content/UpdateDataParser.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Md5.h"
#include "platform/render/PictureCodec.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/storage/Files.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/TextGraphic.h"
#include "platform/video/VideoPlayer.h"

namespace {

constexpr const char* kFallbackText = "Waiting for server...";
constexpr int kVideoElement = 0, kImageElement = 1, kTextElement = 2;

bool hasPictureEnding(const std::string& link) {
    for (const char* e : {".png", ".jpg", ".jpeg", ".tga"})
        if (link.find(e) != std::string::npos) return true;
    return false;
}

}  // namespace

const char* AdTypeName(AdType t) {
    switch (t) {
        case AdType::VIDEO_AD: return "VIDEO_AD";
        case AdType::IMAGE_AD: return "IMAGE_AD";
        case AdType::TEXT_AD: return "TEXT_AD";
    }
    return "?";
}

InternalAdsCtrl* InternalAdsCtrl::Instance() { return qb::instanceOf<InternalAdsCtrl>(); }

void InternalAdsCtrl::onWake() { qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveComponent); }

void InternalAdsCtrl::onStart() { startRoutine(startUp()); }

qb::Routine InternalAdsCtrl::startUp() {
    auto& f = app().service<qb::Files>();
    adsSaveFolderPath = f.root() + "/Ads/";
    apiJsonFilePath = f.root() + "/UpdateData/api_json";
    DeactivateAdElenemts();
    if (f.folderExists(adsSaveFolderPath)) f.deleteTree(adsSaveFolderPath);
    // The first build follows 10 s later, ahead of the first checks in onFixedStep, which by
    // default start at 12 s and 25 s of its own clock.
    co_await qb::waitSeconds(10);
    BuildAdsList();
}

// A path that is not a regular file gives an empty digest, equal to the initial curApiJsonHashSum:
// while no catalogue has been read, its absence is no change.
std::string InternalAdsCtrl::FileDigest(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    return qb::md5HexOfFile(path);
}

bool InternalAdsCtrl::apiJsonChanged() {
    auto& f = app().service<qb::Files>();
    // The file as it was when its digest was taken: the digest is the same without reading it.
    const auto stamp = f.stamp(apiJsonFilePath);
    if (stamp && stamp == digestStamp_) return false;
    // An unset or new stamp leads here, where only different content counts as a change. A file
    // that vanishes after a build does count as one, yet BuildAdsList then returns before touching
    // the list.
    if (curApiJsonHashSum != FileDigest(f.resolve(apiJsonFilePath))) return true;
    if (stamp && stamp->settled) digestStamp_ = stamp;
    return false;
}

void InternalAdsCtrl::BuildAdsList() {
    auto& f = app().service<qb::Files>();
    if (!f.fileExists(apiJsonFilePath)) return;
    // Stamped before the reading: a file replaced after it is digested again at the next check.
    const auto stamp = f.stamp(apiJsonFilePath);
    auto text = f.readText(apiJsonFilePath);
    if (!text) return;
    const auto read = UpdateDataParser::ReadCatalogueShared(*text, &app().log());
    if (!read->ok()) {
        app().log().error("The ads cannot read the stored catalogue: {}", read->error);
        return;
    }
    // Reached only after a good parse. A catalogue that cannot be parsed leaves the old ads and
    // the old digest, so the next check tries it again.
    curApiJsonHashSum = qb::md5Hex(*text);
    digestStamp_.reset();
    if (stamp && stamp->settled) digestStamp_ = stamp;
    // A rebuild makes new AdsData objects, so impression counts start again at zero and pictures
    // already decoded are not carried over.
    adsDataContainer = {};
    const auto& campaigns = read->value.campaigns;
    for (std::size_t c = 0; c < campaigns.size(); ++c) {
        const auto& camp = campaigns[c];
        auto add = [&](AdType type, std::size_t t, std::size_t k, const std::optional<std::string>& language) {
            auto ad = std::make_shared<AdsData>();
            // Run together, campaign 1, tip 11, translation 0 and campaign 11, tip 1, translation
            // 0 both give "1110". The cacheKey keeps them apart as "1-11-0" and "11-1-0".
            ad->id = std::to_string(c) + std::to_string(t) + std::to_string(k);
            ad->cacheKey = std::to_string(c) + "-" + std::to_string(t) + "-" + std::to_string(k);
            ad->campaignName = camp.name.value_or("");
            ad->language = language.value_or("");
            ad->type = type;
            return ad;
        };
        // The list order decides ties in selection: within a campaign, text ads come before video
        // ads, and those before picture ads.
        for (std::size_t t = 0; t < camp.textTips.size(); ++t)
            for (std::size_t k = 0; k < camp.textTips[t].translations.size(); ++k) {
                const auto& tr = camp.textTips[t].translations[k];
                if (!tr.text || tr.text->empty()) continue;
                auto ad = add(AdType::TEXT_AD, t, k, tr.language);
                ad->adText = *tr.text;
                adsDataContainer.adsList.push_back(std::move(ad));
            }
        for (std::size_t t = 0; t < camp.videoTips.size(); ++t)
            for (std::size_t k = 0; k < camp.videoTips[t].translations.size(); ++k) {
                const auto& tr = camp.videoTips[t].translations[k];
                if (!tr.video || tr.video->empty()) continue;
                auto ad = add(AdType::VIDEO_AD, t, k, tr.language);
                ad->videoAdLink = *tr.video;
                adsDataContainer.adsList.push_back(std::move(ad));
            }
        for (std::size_t t = 0; t < camp.imageTips.size(); ++t)
            for (std::size_t k = 0; k < camp.imageTips[t].translations.size(); ++k) {
                const auto& tr = camp.imageTips[t].translations[k];
                // Unlike the text and video loops, a picture tip without a link still becomes an
                // ad; selection then skips the fetch.
                auto ad = add(AdType::IMAGE_AD, t, k, tr.language);
                ad->imgAdLink = tr.image.value_or("");
                adsDataContainer.adsList.push_back(std::move(ad));
            }
    }
    startSelection();
}

void InternalAdsCtrl::LoadAd() { startSelection(); }

void InternalAdsCtrl::startSelection() {
    // One selection at a time: a newer one replaces a selection still waiting for its medium.
    if (isRoutineRunning(selection_)) stopRoutine(selection_);
    selection_ = startRoutine(selection());
}

std::optional<std::string> InternalAdsCtrl::MediaFolder(const AdsData& ad) const {
    // Both names come from the catalogue and become folder names, so each must pass as a single
    // path segment. Example: campaign "Spring" in "en" gives the ads folder plus "Spring/en/",
    // ending in the slash that callers append a file name to.
    if (!qb::isSafePathSegment(ad.campaignName) || !qb::isSafePathSegment(ad.language)) return std::nullopt;
    return adsSaveFolderPath + ad.campaignName + "/" + ad.language + "/";
}

// The positions kept apart and the link's digest: two tips never share a file, and a link that
// changed under the same tip is fetched again instead of playing the old file.
std::string InternalAdsCtrl::PictureFileName(const AdsData& ad) {
    return "adimg" + ad.cacheKey + "-" + qb::md5Hex(ad.imgAdLink);
}

std::string InternalAdsCtrl::VideoFileName(const AdsData& ad) {
    return "advideo" + ad.cacheKey + "-" + qb::md5Hex(ad.videoAdLink);
}

qb::Routine InternalAdsCtrl::selection() {
    // Cleared before the first suspension, so ShowAd refuses until this run has finished and
    // cannot show an ad of the former campaign or language.
    isAdsReady = false;
    adToShow.reset();
    auto& p = app().service<qb::Preferences>();
    // Remembered even when no ad matches: onFixedStep compares against these values and would
    // otherwise start a new selection at every check.
    curCampaignName = p.getText(UpdateDataParser::kSelectedCampaign);
    curCampaignLang = p.getText(UpdateDataParser::kSelectedLanguage);
    std::shared_ptr<AdsData> pick;
    for (const auto& ad : adsDataContainer.adsList) {
        if (ad->campaignName != *curCampaignName || ad->language != *curCampaignLang) continue;
        // The strict comparison keeps the earliest ad among equals. With counts 1, 0, 0 the second
        // ad is picked; after it is shown, 1, 1, 0 leads to the third.
        if (!pick || ad->impressionsNum < pick->impressionsNum) pick = ad;
    }
    if (!pick) co_return;
    adToShow = pick;
    auto& f = app().service<qb::Files>();
    const auto folder = MediaFolder(*pick);
    if (folder) f.createFolders(*folder);
    // The decoded picture stays in the ad, so later selections of it need no fetch. Without a
    // folder the medium is skipped and the ad still becomes ready.
    if (folder && pick->type == AdType::IMAGE_AD && !pick->imgAdLink.empty() && !pick->imgAd) {
        const std::string name = PictureFileName(*pick);
        co_await downloadPicture(pick->imgAdLink, name, *folder);
        const std::string path = *folder + name + ".png";
        if (f.fileExists(path))
            if (auto bytes = f.readBytes(path)) pick->imgAd = SharedPictures::decodeCopy(*bytes);
    }
    if (folder && pick->type == AdType::VIDEO_AD && !pick->videoAdLink.empty()) {
        const std::string name = VideoFileName(*pick);
        // Set before the fetch and kept if that fails: display tests for the file itself and falls
        // back to text.
        pick->videoPath = *folder + name + ".mp4";
        if (!f.fileExists(pick->videoPath)) co_await downloadVideo(pick->videoAdLink, name, *folder);
    }
    isAdsReady = true;
    onAdLoaded.in(app()).raise(pick->type);
}

qb::Routine InternalAdsCtrl::downloadPicture(std::string link, std::string fileName, std::string folder) {
    if (link.empty()) co_return;
    qb::HttpRequestOptions get;
    get.url = link;
    get.maxBodyBytes = maxPictureBytes;
    get.totalTimeoutSeconds = mediaTimeoutSeconds;
    auto req = app().service<qb::HttpClient>().send(std::move(get));
    co_await qb::untilDone(req);
    if (!req->succeeded()) {
        app().log().error("DownloadImage error: {}\tfilename : {}\tPath : {}\tLink : {}", req->error(), fileName,
                          folder, link);
    } else {
        std::string error;
        const auto bytes = req->bytes();
        auto picture = SharedPictures::decode(std::span(bytes.data(), bytes.size()), &error);
        if (!picture) {
            app().log().error("DownloadImage error: {}\tfilename : {}\tPath : {}\tLink : {}", error, fileName, folder,
                              link);
        } else if (hasPictureEnding(link)) {
            // Whatever its source format, the picture is stored as PNG, which is why selection can
            // append ".png" to the name even for a ".jpg" link.
            auto png = picture->png(&error);
            auto& f = app().service<qb::Files>();
            f.createFolders(folder);
            const std::string path = folder + fileName + ".png";
            if (f.fileExists(path)) f.clearReadOnly(path);
            if (!png || !f.writeBytes(path, *png))
                app().log().error("DownloadImage error: {} cannot be stored ({})", path, error);
        }
    }
    co_await qb::nextFrame();
    req->abort();
    co_await qb::nextFrame();
    req->release();
}

qb::Routine InternalAdsCtrl::downloadVideo(std::string link, std::string fileName, std::string folder) {
    if (link.empty()) {
        app().log().error("Video file downloadlink is null or empty");
        co_return;
    }
    qb::HttpRequestOptions get;
    get.url = link;
    get.maxBodyBytes = maxVideoBytes;
    get.totalTimeoutSeconds = mediaTimeoutSeconds;
    auto req = app().service<qb::HttpClient>().send(std::move(get));
    co_await qb::untilDone(req);
    if (!req->succeeded()) {
        app().log().error("DownloadVideo error: {}", req->error());
    } else {
        auto& f = app().service<qb::Files>();
        f.createFolders(folder);
        const std::string path = folder + fileName + ".mp4";
        if (f.fileExists(path)) f.clearReadOnly(path);
        if (!f.writeBytes(path, req->bytes())) app().log().error("Can't write a new file");
    }
    co_await qb::nextFrame();
    req->abort();
    co_await qb::nextFrame();
    req->release();
    co_await qb::nextFrame();
}

// Reads the parser's campaigns, not the list built here. The first campaign with the selected name
// decides; no parser, no campaigns or no match means no ads.
bool InternalAdsCtrl::adsAllowed() const {
    auto* parser = UpdateDataParser::Instance();
    if (!parser || parser->campaignsUpdateData.campaigns.empty()) return false;
    const std::string selected = app().service<qb::Preferences>().getText(UpdateDataParser::kSelectedCampaign);
    for (const auto& c : parser->campaignsUpdateData.campaigns)
        if (c.name && *c.name == selected) return c.adsActive;
    return false;
}

bool InternalAdsCtrl::IsAdActive() const {
    auto* o = adCanvasGO.get();
    return o && o->activeSelf();
}

// Refusals are tested in order: campaign setting, an ad still on screen, no ready ad, no canvas.
// The request counter includes refused calls.
bool InternalAdsCtrl::ShowAd() {
    ++showRequests;
    if (!adsAllowed()) {
        app().log().info("Can't to show a new interstitial because a it's not allowed by campaign settings");
        return false;
    }
    if (IsAdActive() || isRoutineRunning(display_)) {
        app().log().info("Can't to show a new interstitial because a previous one is still running");
        return false;
    }
    if (!isAdsReady || !adToShow) {
        app().log().info("Can't to show a new interstitial it's not ready yet");
        return false;
    }
    if (!adCanvasGO) {
        app().log().error("ShowAd error. Dummy Text ad has been shown");
        // The result is false although a text is put up: no ad was started, so no impression is
        // counted and no event is raised. A timer hides the text again.
        showFallbackTextAd();
        DeactivateAdElenemts(timeToShow);
        return false;
    }
    display_ = startRoutine(display(adToShow));
    return true;
}

qb::Routine InternalAdsCtrl::display(std::shared_ptr<AdsData> ad) {
    if (auto* t = adText.get()) t->setText(ad->adText);
    switch (ad->type) {
        case AdType::TEXT_AD: showOverlayWith(kTextElement); break;
        case AdType::IMAGE_AD:
            showOverlayWith(kImageElement);
            if (!ad->imgAdLink.empty() && ad->imgAd) {
                if (auto* img = adImg.get()) img->setSprite(qb::Sprite::whole(ad->imgAd, 100));
            } else if (auto* t = adText.get()) {
                t->setText("");
            }
            break;
        case AdType::VIDEO_AD: {
            bool shown = false;
            // The flag lives in this routine's frame and stays valid because playVideo is awaited
            // here. It remains false on each early exit of playVideo, and also when the file is
            // missing.
            if (!ad->videoPath.empty() && app().service<qb::Files>().fileExists(ad->videoPath))
                co_await playVideo(ad, &shown);
            if (!shown) showFallbackTextAd();
            break;
        }
    }
    // Counted also when the fall-back was shown, so an ad whose medium fails takes its turn and
    // does not block the others. This must come before startSelection, which compares the counts.
    ++ad->impressionsNum;
    app().log().info("Interstitial {} {} of \"{}\" ({}) is on screen", AdTypeName(ad->type), ad->id, ad->campaignName,
                     ad->language);
    onAdShowed.in(app()).raise(ad->type);
    // The full time starts only now: a video that takes 2 s to its first picture has the overlay
    // up for about 17 s.
    co_await qb::waitSeconds(timeToShow);
    DeactivateAdElenemts();
    onAdClosed.in(app()).raise(ad->type);
    startSelection();
}

qb::Routine InternalAdsCtrl::playVideo(std::shared_ptr<AdsData> ad, bool* shown) {
    auto* player = adMediaPlayer.get();
    if (!player) co_return;
    player->open(app().service<qb::Files>().resolve(ad->videoPath), false);
    if (player->failed()) {
        app().log().error("Failed to open video!");
        co_return;
    }
    showOverlayWith(kVideoElement);
    // The player yields pictures only while it plays: it starts now and goes back to the first
    // picture once one has come. A player that yields none in time leaves the text ad showing,
    // so the quiz waiting on the ad is never held for ever.
    player->play();
    const double until = app().time() + firstFrameTimeout;
    // The player is looked up on each test, since it may be gone while the routine waits. The wait
    // ends on whichever comes first: no player, a picture, a failure or the deadline.
    co_await qb::waitUntil([this, until] {
        auto* p = adMediaPlayer.get();
        return !p || (videoFrameReport ? videoFrameReport() : p->hasFirstFrame()) || p->failed() ||
               app().time() >= until;
    });
    player = adMediaPlayer.get();
    // The wait does not tell why it ended, so the picture is tested for again; without one the
    // flag stays false.
    if (!player || !(videoFrameReport ? videoFrameReport() : player->hasFirstFrame())) {
        app().log().error("The video ad showed no picture within {} s: the text ad is shown instead",
                          firstFrameTimeout);
        if (player) player->pause();
        co_return;
    }
    player->rewind();
    player->play();
    *shown = true;
}

void InternalAdsCtrl::showFallbackTextAd() {
    std::string text;
    if (auto* holder = UITextHolder::Instance()) text = holder->GetUITextByIndentifier("waitingForServerResponse");
    if (text.empty()) text = kFallbackText;
    if (auto* t = adText.get()) t->setText(text);
    showOverlayWith(kTextElement);
}

void InternalAdsCtrl::showOverlayWith(int element) {
    if (auto* o = adCanvasGO.get()) o->setActive(true);
    if (auto* i = adImg.get()) i->object().setActive(element == kImageElement);
    if (auto* v = videoAdTextureGO.get()) v->setActive(element == kVideoElement);
    if (auto* t = adText.get()) t->object().setActive(element == kTextElement);
}

// A zero or negative delay hides at once, otherwise a timer runs the same steps later. The player
// is paused too, so a video does not play on behind a closed overlay.
void InternalAdsCtrl::DeactivateAdElenemts(double delay) {
    auto hide = [this] {
        if (auto* o = adCanvasGO.get()) o->setActive(false);
        if (auto* i = adImg.get()) i->object().setActive(false);
        if (auto* v = videoAdTextureGO.get()) v->setActive(false);
        if (auto* t = adText.get()) t->object().setActive(false);
        if (auto* p = adMediaPlayer.get()) p->pause();
    };
    if (delay <= 0) hide();
    else invoke("DeactivateAdElenemts", delay, hide);
}

// Adds up fixed steps as its own clock. Each check sets its next time from the moment it ran: one
// at 12.02 s is followed by one after 22.02 s.
void InternalAdsCtrl::onFixedStep() {
    fixedClock_ += app().fixedDeltaTime();
    if (fixedClock_ > nextIterTime) {
        auto& p = app().service<qb::Preferences>();
        // Before the first selection the remembered values are unset, and an unset optional
        // differs from any string, so a selection is started here.
        if (p.getText(UpdateDataParser::kSelectedCampaign) != curCampaignName ||
            p.getText(UpdateDataParser::kSelectedLanguage) != curCampaignLang)
            startSelection();
        nextIterTime = fixedClock_ + iterDelay;
    }
    if (fixedClock_ > nextIterTime2) {
        if (!apiJsonFilePath.empty() && apiJsonChanged()) BuildAdsList();
        nextIterTime2 = fixedClock_ + iterDelay2;
    }
}

// ---- InterstitialDelegatesTest2 ----------------------------------------------------------------

void InterstitialDelegatesTest2::onStart() {
    // The light keeps the colour of the latest event. After red for a closed ad, green returns
    // once the next selection has an ad ready.
    InternalAdsCtrl::onAdClosed.in(app()).addForLife(
        *this, [this](AdType t) { note(t, "OnInterstitialClosed", qb::Color{1, 0, 0, 1}); });
    InternalAdsCtrl::onAdLoaded.in(app()).addForLife(
        *this, [this](AdType t) { note(t, "OnInterstitialLoaded", qb::Color{0, 1, 0, 1}); });
    InternalAdsCtrl::onAdShowed.in(app()).addForLife(
        *this, [this](AdType t) { note(t, "OnInterstitialShowed", qb::Color{1, 0.92156863f, 0.015686275f, 1}); });
}

void InterstitialDelegatesTest2::note(AdType type, const char* what, qb::Color colour) {
    if (auto* light = readyLight.get()) light->setColor(colour);
    app().log().info("{}. Interstitial type: {};\n From: {} (InterstitialDelegatesTest2)", what, AdTypeName(type),
                     name());
}
