#pragma once
// The game's own interstitial ads, made from the selected campaign's tips: a text tip becomes a
// text ad, a video tip a video ad, a picture tip a picture ad (one ad per tip translation). The
// least-shown ad of the selected campaign and language is kept ready with its medium cached
// under "/Ads/" of the persistent folder, and shown over the screen for `timeToShow` seconds
// when the quiz stage asks. The selection follows the stored campaign and language (checked
// every 10 s) and the stored catalogue (every 20 s).
//
// Errors: a missing catalogue or medium, a failed fetch, a picture that cannot be decoded, a
// video that cannot be opened or yields no picture in time: logged; the ad is shown without its
// medium or as the fall-back text ad. Fetched media are data: stored only under names made here,
// size-capped, never run.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Component.h"
#include "platform/storage/Files.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/Ref.h"
#include "platform/runtime/Routine.h"

namespace qb {
class Image;
class SceneObject;
class TextGraphic;
class Texture;
class VideoPlayer;
}  // namespace qb

enum class AdType { VIDEO_AD = 0, IMAGE_AD = 1, TEXT_AD = 2 };
const char* AdTypeName(AdType t);

struct AdsData {
    std::string id;  // campaign, tip and translation positions run together (not unique)
    std::string campaignName;
    std::string language;
    AdType type = AdType::TEXT_AD;
    std::string videoAdLink;
    std::string imgAdLink;
    std::string adText;
    int impressionsNum = 0;
    std::string videoPath;
    std::shared_ptr<qb::Texture> imgAd;
    // The three positions kept apart, for the cache's file names.
    std::string cacheKey;
};

struct AdsDataContainer {
    std::vector<std::shared_ptr<AdsData>> adsList;
};

class InternalAdsCtrl : public qb::Component {
public:
    static InternalAdsCtrl* Instance();

    static inline qb::StaticEvent<struct AdLoadedTag, AdType> onAdLoaded;
    static inline qb::StaticEvent<struct AdShowedTag, AdType> onAdShowed;
    static inline qb::StaticEvent<struct AdClosedTag, AdType> onAdClosed;

    // Scene references.
    qb::Ref<qb::SceneObject> adCanvasGO;
    qb::Ref<qb::Image> adImg;
    qb::Ref<qb::TextGraphic> adText;
    qb::Ref<qb::SceneObject> videoAdTextureGO;
    qb::Ref<qb::VideoPlayer> adMediaPlayer;

    bool isAdsReady = false;
    int showRequests = 0;  // ShowAd calls so far
    bool IsAdsReady() const { return isAdsReady; }
    double timeToShow = 15;
    // How long a video ad may take to show its first picture before the text ad stands in.
    double firstFrameTimeout = 3;
    // Whether the video has shown its first picture; unset, the player's own report. A stand-in
    // player for the scene or a test sets it.
    std::function<bool()> videoFrameReport;
    std::size_t maxPictureBytes = 16u << 20;
    std::size_t maxVideoBytes = 64u << 20;
    double mediaTimeoutSeconds = 60;

    std::string apiJsonFilePath;
    std::string curApiJsonHashSum;
    std::string adsSaveFolderPath;
    std::shared_ptr<AdsData> adToShow;
    AdsDataContainer adsDataContainer;
    std::optional<std::string> curCampaignName, curCampaignLang;
    double iterDelay = 10, nextIterTime = 12;
    double iterDelay2 = 20, nextIterTime2 = 25;
    double FixedClock() const { return fixedClock_; }

    // Starts the selected ad; false when it is refused (logged).
    bool ShowAd();
    bool IsAdActive() const;
    void LoadAd();
    void DeactivateAdElenemts(double delay = 0);
    qb::VideoPlayer* AdMediaPlayer() const { return adMediaPlayer.get(); }

    void BuildAdsList();
    // The cached file of an ad's medium ("adimg..." / "advideo..."), or none when the ad's
    // campaign or language cannot be a folder name.
    std::optional<std::string> MediaFolder(const AdsData& ad) const;
    static std::string PictureFileName(const AdsData& ad);
    static std::string VideoFileName(const AdsData& ad);
    static std::string FileDigest(const std::string& path);

protected:
    void onWake() override;
    void onStart() override;
    void onFixedStep() override;

private:
    qb::Routine startUp();
    qb::Routine selection();
    qb::Routine display(std::shared_ptr<AdsData> ad);
    qb::Routine playVideo(std::shared_ptr<AdsData> ad, bool* shown);
    qb::Routine downloadPicture(std::string link, std::string fileName, std::string folder);
    qb::Routine downloadVideo(std::string link, std::string fileName, std::string folder);
    bool adsAllowed() const;
    bool apiJsonChanged();
    std::optional<qb::FileStamp> digestStamp_;  // the catalogue file curApiJsonHashSum was taken of
    void showFallbackTextAd();
    void showOverlayWith(int element);  // 0 video, 1 image, 2 text
    void startSelection();
    double fixedClock_ = 0;
    qb::RoutineHandle selection_{};
    qb::RoutineHandle display_{};
};

// Shows the ad events with a coloured light (green loaded, yellow shown, red closed) and log
// lines, to try the ads in a scene.
class InterstitialDelegatesTest2 : public qb::Component {
public:
    qb::Ref<qb::Image> readyLight;

protected:
    void onStart() override;

private:
    void note(AdType type, const char* what, qb::Color colour);
};
