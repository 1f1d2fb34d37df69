// The interstitial ads: the list from the stored catalogue's tips, the least-shown rotation, the
// media cache, the show with its bound on a video's first picture, and the quiz stage's cadence.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <fstream>

#include "content/InternalAdsCtrl.h"
#include "platform/runtime/SceneObject.h"
#include "platform/storage/Files.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/video/VideoPlayer.h"
#include "tests/content/ContentKit.h"

namespace {

using qb::Json;
using qb::test::Client;
using qb::test::Site;
using qb::test::TempDir;

Json adsCatalogue() {
    Json j = qb::test::kitCatalogue();
    auto& alpha = j["campaigns"][0];
    alpha["adsActive"] = true;
    const std::string b = "{{BASE_URL}}/media/";
    auto tr = [](const char* l, const char* t) { return Json{{"language", l}, {"text", t}}; };
    alpha["textTips"] = Json::array({{{"text", "a"}, {"translations", Json::array({tr("en", "tip A"), tr("ar", "x")})}},
                                     {{"text", "b"}, {"translations", Json::array({tr("en", "tip B"), tr("en", "")})}},
                                     {{"text", "c"}, {"translations", Json::array({tr("en", "tip C")})}}});
    return j;
}

// A client whose store holds a catalogue with ads, and an ad controller with its overlay.
struct Ads {
    Site site;
    TempDir data;
    std::unique_ptr<Client> c;
    InternalAdsCtrl* ads = nullptr;
    qb::Label* text = nullptr;
    qb::Image* image = nullptr;
    qb::VideoPlayer* player = nullptr;
    std::vector<std::string> events;
    explicit Ads(const Json& catalogue = adsCatalogue()) : site(catalogue) {
        { Client first(data.str(), site.url()); EXPECT_TRUE(first.download()); }
        c = std::make_unique<Client>(data.str(), site.url());
        auto& a = c->app();
        auto& canvas = a.createObject("AdsCanvas");
        auto& o = a.createObject("InternalAdsCtrl");
        ads = &o.add<InternalAdsCtrl>();
        ads->adCanvasGO = canvas;
        text = &a.createObject("AdText", &canvas).add<qb::Label>();
        image = &a.createObject("AdImage", &canvas).add<qb::Image>();
        auto& surface = a.createObject("Video", &canvas);
        player = &a.createObject("Player").add<qb::VideoPlayer>();
        ads->adText = *text;
        ads->adImg = *image;
        ads->videoAdTextureGO = surface;
        ads->adMediaPlayer = *player;
        InternalAdsCtrl::onAdLoaded.in(a).add([this](AdType t) { events.push_back(std::string("loaded ") + AdTypeName(t)); });
        InternalAdsCtrl::onAdShowed.in(a).add([this](AdType t) { events.push_back(std::string("showed ") + AdTypeName(t)); });
        InternalAdsCtrl::onAdClosed.in(a).add([this](AdType t) { events.push_back(std::string("closed ") + AdTypeName(t)); });
        c->run(10.5);  // the list is built 10 s after start
    }
    qb::App& app() { return c->app(); }
    std::string showOne() {
        EXPECT_TRUE(c->runUntil([&] { return ads->isAdsReady; }, 30));
        EXPECT_TRUE(ads->ShowAd());
        app().step(0.02);
        std::string shown = text->text();
        EXPECT_TRUE(ads->IsAdActive());
        c->run(ads->timeToShow + 0.1);
        EXPECT_FALSE(ads->IsAdActive());
        return shown;
    }
};

TEST(Ads, TheLeastShownAdOfTheSelectionRotates) {
    Ads s;
    auto& list = s.ads->adsDataContainer.adsList;
    // One ad per translation with a text, then a picture ad per picture translation (none here).
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]->id, "000");
    EXPECT_EQ(list[1]->id, "001");
    EXPECT_EQ(list[2]->id, "010");
    EXPECT_EQ(list[3]->id, "020");
    std::vector<std::string> shown;
    for (int i = 0; i < 4; ++i) shown.push_back(s.showOne());
    EXPECT_EQ(shown, (std::vector<std::string>{"tip A", "tip B", "tip C", "tip A"}));
    EXPECT_EQ(list[0]->impressionsNum, 2);
    EXPECT_EQ(list[1]->impressionsNum, 0);  // Arabic: not the selection
    EXPECT_EQ(s.events[0], "loaded TEXT_AD");
    EXPECT_EQ(s.events[1], "showed TEXT_AD");
    EXPECT_EQ(s.events[2], "closed TEXT_AD");

    // The light of the test component follows the events.
    auto& light = s.app().createObject("Light").add<qb::Image>();
    s.app().createObject("Delegates").add<InterstitialDelegatesTest2>().readyLight = light;
    s.app().step(0.02);
    s.showOne();
    EXPECT_EQ(light.color(), (qb::Color{0, 1, 0, 1}));  // closed, then the next one loaded
    EXPECT_TRUE(s.app().captureLog().contains("OnInterstitialClosed. Interstitial type: TEXT_AD;"));

    // A new stored catalogue is seen within 20 s: the list is built again, every count at 0.
    std::string stored = qb::test::readFile(s.ads->apiJsonFilePath);
    stored.insert(stored.rfind('}'), " ");
    qb::test::writeFile(s.ads->apiJsonFilePath, stored);
    s.c->run(20.1);
    ASSERT_EQ(list.size(), 4u);
    for (const auto& ad : list) EXPECT_EQ(ad->impressionsNum, 0);

    // A language switch is seen within 10 s: the Arabic ad is selected.
    s.app().service<qb::Preferences>().setText("SelectedLanguagePrefs", "ar");
    s.c->run(10.1);
    ASSERT_TRUE(s.ads->adToShow);
    EXPECT_EQ(s.ads->adToShow->adText, "x");
}

// The 20 s check reads the catalogue again only when the file changed; a change that keeps the
// size and sets the modified time back is still seen.
TEST(Ads, AStoredCatalogueChangedInPlaceIsSeen) {
    Ads s;
    auto& list = s.ads->adsDataContainer.adsList;
    ASSERT_EQ(list.size(), 4u);
    const std::string path = s.ads->apiJsonFilePath;
    const timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    // Until the file's change time is well past, so the check may trust what it sees.
    auto& files = s.app().service<qb::Files>();
    for (int i = 0; i < 100 && !files.stamp(path)->settled; ++i) ::usleep(5'000);
    ASSERT_TRUE(files.stamp(path)->settled);
    s.c->run(20.1);  // digested again, unchanged: the list and its counts stay
    s.showOne();
    EXPECT_EQ(list[0]->impressionsNum, 1);

    std::string stored = qb::test::readFile(path);
    const auto at = stored.find("tip C");
    ASSERT_NE(at, std::string::npos);
    { std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out).seekp(at + 4) << 'D'; }
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    s.c->run(20.1);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[3]->adText, "tip D");
    EXPECT_EQ(list[0]->impressionsNum, 0) << "the list was built again";
}

TEST(Ads, ShowingIsRefusedWithoutTheCampaignSwitchOrWhileOneRuns) {
    Json j = adsCatalogue();
    j["campaigns"][0]["adsActive"] = false;
    Ads off(j);
    ASSERT_TRUE(off.c->runUntil([&] { return off.ads->isAdsReady; }, 30));
    EXPECT_FALSE(off.ads->ShowAd());
    EXPECT_FALSE(off.ads->IsAdActive());
    EXPECT_TRUE(off.app().captureLog().contains("not allowed by campaign settings"));

    Ads on;
    ASSERT_TRUE(on.c->runUntil([&] { return on.ads->isAdsReady; }, 30));
    EXPECT_TRUE(on.ads->ShowAd());
    EXPECT_FALSE(on.ads->ShowAd());
    EXPECT_TRUE(on.app().captureLog().contains("a previous one is still running"));
}

TEST(Ads, PictureMediaAreCachedUnderNamesThatNeverCollide) {
    Json j = adsCatalogue();
    auto& alpha = j["campaigns"][0];
    alpha["textTips"] = Json::array();
    const std::string b = "{{BASE_URL}}/media/";
    auto tips = Json::array();
    // Tip 1 with translation 10 and tip 11 with translation 0 share the id "0110".
    for (int t = 0; t < 12; ++t) {
        Json tr = Json::array();
        for (int k = 0; k < (t == 1 ? 11 : 1); ++k)
            tr.push_back({{"language", "en"}, {"image", b + "tip" + std::to_string(t) + "_" + std::to_string(k) + ".png"}});
        tips.push_back({{"name", "tip"}, {"translations", tr}});
    }
    alpha["imageTips"] = tips;
    Ads s(j);
    s.site.put("media/tip1_10.png", qb::test::pngBytes(3, 3));
    s.site.put("media/tip11_0.png", qb::test::pngBytes(5, 5));
    auto& list = s.ads->adsDataContainer.adsList;
    std::shared_ptr<AdsData> a, b2;
    for (auto& ad : list) {
        if (ad->imgAdLink.ends_with("tip1_10.png")) a = ad;
        if (ad->imgAdLink.ends_with("tip11_0.png")) b2 = ad;
    }
    ASSERT_TRUE(a && b2);
    EXPECT_EQ(a->id, b2->id);
    EXPECT_NE(InternalAdsCtrl::PictureFileName(*a), InternalAdsCtrl::PictureFileName(*b2));
    // Shown in turn (least shown first): each gets its own picture.
    for (auto& ad : list) ad->impressionsNum = 1;
    a->impressionsNum = 0;
    s.ads->LoadAd();
    ASSERT_TRUE(s.c->runUntil([&] { return s.ads->isAdsReady; }, 30));
    ASSERT_TRUE(a->imgAd);
    EXPECT_EQ(a->imgAd->width(), 3);
    a->impressionsNum = 1;
    b2->impressionsNum = 0;
    s.ads->LoadAd();
    ASSERT_TRUE(s.c->runUntil([&] { return s.ads->isAdsReady; }, 30));
    ASSERT_TRUE(b2->imgAd);
    EXPECT_EQ(b2->imgAd->width(), 5);
    // A link with none of the picture endings is fetched but not kept: the ad has no picture.
    for (auto& ad : list) ad->impressionsNum = 1;
    auto gif = list.front();
    gif->imgAdLink = s.site.url() + "/media/tip.gif";
    s.site.put("media/tip.gif", qb::test::pngBytes(4, 4));
    gif->impressionsNum = 0;
    s.ads->LoadAd();
    ASSERT_TRUE(s.c->runUntil([&] { return s.ads->isAdsReady; }, 30));
    EXPECT_FALSE(gif->imgAd);
    ASSERT_TRUE(s.ads->ShowAd());
    s.app().step(0.02);
    EXPECT_TRUE(s.image->object().activeSelf());
    EXPECT_EQ(s.text->text(), "");

    // A link that changes under the same tip names another file.
    AdsData changed = *b2;
    changed.imgAdLink += "?v=2";
    EXPECT_NE(InternalAdsCtrl::PictureFileName(changed), InternalAdsCtrl::PictureFileName(*b2));
}

TEST(Ads, AVideoWithoutAFirstPictureGivesWayToTheTextAd) {
    Json j = adsCatalogue();
    auto& alpha = j["campaigns"][0];
    alpha["textTips"] = Json::array();
    alpha["videoTips"] = Json::array(
        {{{"name", "v"}, {"translations", Json::array({{{"language", "en"}, {"video", "{{BASE_URL}}/media/ad.mp4"}}})}}});
    Ads s(j);
    const std::string video = qb::test::readFile(qb::test::sourceDir() / "resources/Video/Tutorial.mp4");
    ASSERT_FALSE(video.empty());
    s.site.put("media/ad.mp4", video);
    s.ads->LoadAd();
    ASSERT_TRUE(s.c->runUntil([&] { return s.ads->isAdsReady; }, 30));
    ASSERT_TRUE(std::filesystem::exists(s.ads->adToShow->videoPath)) << s.ads->adToShow->videoPath;

    // A player that never yields a picture: after the bound the text ad stands in, and the ad
    // still ends on time.
    s.ads->videoFrameReport = [] { return false; };
    ASSERT_TRUE(s.ads->ShowAd());
    s.c->run(s.ads->firstFrameTimeout + 0.1);
    EXPECT_TRUE(s.ads->IsAdActive());
    EXPECT_EQ(s.text->text(), UITextHolder::Instance()->GetUITextByIndentifier("waitingForServerResponse"));
    EXPECT_TRUE(s.text->object().activeSelf());
    s.c->run(s.ads->timeToShow + 0.1);
    EXPECT_FALSE(s.ads->IsAdActive());
    EXPECT_THAT(s.events, ::testing::IsSupersetOf({"showed VIDEO_AD", "closed VIDEO_AD"}));

    // Without the screen text, the built-in words.
    UITextHolder::Instance()->uIInterfaceText = {};
    ASSERT_TRUE(s.c->runUntil([&] { return s.ads->isAdsReady; }, 30));
    ASSERT_TRUE(s.ads->ShowAd());
    s.c->run(s.ads->firstFrameTimeout + 0.1);
    EXPECT_EQ(s.text->text(), "Waiting for server...");
    s.c->run(s.ads->timeToShow);

    // A working player shows the video.
    s.ads->videoFrameReport = nullptr;
    ASSERT_TRUE(s.c->runUntil([&] { return s.ads->isAdsReady; }, 30));
    ASSERT_TRUE(s.ads->ShowAd());
    s.c->run(0.5);
    EXPECT_TRUE(s.ads->videoAdTextureGO->activeSelf());
    EXPECT_TRUE(s.player->isPlaying());
}

TEST(Ads, TheMediaFolderIsClearedAtStart) {
    TempDir data;
    qb::test::writeFile(data.path() / "Ads" / "Alpha" / "en" / "adimgold.png", "stale");
    Site site;
    Client c(data.str(), site.url());
    c.app().createObject("InternalAdsCtrl").add<InternalAdsCtrl>();
    c.app().step(0.02);
    EXPECT_FALSE(std::filesystem::exists(data.path() / "Ads"));
}

}  // namespace
