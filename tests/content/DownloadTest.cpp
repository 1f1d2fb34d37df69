// The catalogue download against the real content server: the filter, the writing steps with
// their progress and preference writes, and every road that ends without a new store.
#include <set>
#include <tuple>

#include <gtest/gtest.h>

#include "content/ContentLinks.h"
#include "content/ServerRequests.h"
#include "platform/storage/Files.h"
#include "platform/storage/Preferences.h"
#include "tests/content/ContentKit.h"
#include "tests/support/TestProcess.h"

namespace {

using qb::Json;
using qb::test::Client;
using qb::test::Site;
using qb::test::TempDir;
using qb::test::treeOf;

// An empty optional stands for a value the catalogue lacks, either as the model or as one entry of
// the games list.
CampaignData campaignOf(std::string name, std::optional<std::string> model, std::vector<std::optional<std::string>> games) {
    CampaignData c;
    c.name = std::move(name);
    c.distributionModel = std::move(model);
    c.compatibleGames = std::move(games);
    return c;
}

// Each dropped campaign misses the match in one respect: another model, no model, other letter
// case, no games or a null game. "keep1" has the wanted game in second place, so its position in
// the list must not matter.
TEST(CatalogueFilter, KeepsExactMatchesInOrder) {
    CampaignsUpdateData cat;
    cat.campaigns = {
        campaignOf("keep1", "B2B", {"Other", "Pelv-Tarnvale"}),
        campaignOf("wrongModel", "B2C", {"Pelv-Tarnvale"}),
        campaignOf("noModel", std::nullopt, {"Pelv-Tarnvale"}),
        campaignOf("modelCase", "b2b", {"Pelv-Tarnvale"}),
        campaignOf("emptyGames", "B2B", {}),
        campaignOf("gameCase", "B2B", {"pelv-tarnvale"}),
        campaignOf("nullGame", "B2B", {std::nullopt}),
        campaignOf("keep2", "B2B", {"Pelv-Tarnvale"}),
    };
    // Works in place: the list itself shrinks, and the survivors keep their order.
    FilterCampaigns(cat, "B2B", "Pelv-Tarnvale");
    std::vector<std::string> kept;
    for (auto& c : cat.campaigns) kept.push_back(*c.name);
    EXPECT_EQ(kept, (std::vector<std::string>{"keep1", "keep2"}));

    // An absent compatibleGames key reads as an empty list and drops the campaign.
    auto read = UpdateDataParser::ReadCatalogue(R"({"campaigns":[{"name":"x","distributionModel":"B2B"}]})", nullptr);
    ASSERT_TRUE(read.ok());
    FilterCampaigns(read.value, "B2B", "Pelv-Tarnvale");
    EXPECT_TRUE(read.value.campaigns.empty());
}

// What the player would see at one moment of a download. Equality is exact, for the progress too,
// so the smallest move of the bar counts as a new state.
struct Snapshot {
    std::string status, campaign, language;
    float progress;
    bool operator==(const Snapshot&) const = default;
    // GoogleTest finds this by argument lookup and uses it to print the states when a comparison
    // fails.
    friend void PrintTo(const Snapshot& s, std::ostream* os) {
        *os << "(" << s.status << ", " << s.campaign << ", " << s.language << ", " << s.progress << ")";
    }
};

TEST(CatalogueDownload, WritesTheStoreStepByStep) {
    Site site;
    TempDir data;
    Client c(data.str(), site.url());
    auto& p = c.app().service<qb::Preferences>();
    // Starts from an older selection of Beta, so that clearing it and moving to Alpha, the first
    // campaign of the catalogue, shows up in the snapshots. "LastSelectedCampaignPrefs" is set
    // only to prove that the download removes it.
    p.setText("SelectedCampaignPrefs", "Beta");
    p.setText("SelectedLanguagePrefs", "en");
    p.setText("LastSelectedCampaignPrefs", "Beta");
    p.save();
    std::vector<int> steps;
    std::vector<Snapshot> seen;
    // Records each step number but adds a snapshot only when it differs from the last, which
    // reduces the 26 steps to the distinct states.
    c.app().service<ContentLinks>().onDownloadStep = [&](int n) {
        steps.push_back(n);
        Snapshot s{p.getText("DownloadStatus"), p.getText("SelectedCampaignPrefs"), p.getText("SelectedLanguagePrefs"),
                   c.manager().downloadProgress};
        if (seen.empty() || !(seen.back() == s)) seen.push_back(s);
    };
    ASSERT_TRUE(c.download());
    // Read once more after the run, since a change made after the last reported step would escape
    // the callback. This is how the end state, "Successful" with the bar back at 0, is caught.
    const Snapshot last{p.getText("DownloadStatus"), p.getText("SelectedCampaignPrefs"),
                        p.getText("SelectedLanguagePrefs"), c.manager().downloadProgress};
    if (!(seen.back() == last)) seen.push_back(last);

    // The numbers 1 to 26 in order: a skipped, repeated or swapped step makes the lists differ.
    std::vector<int> all(26);
    for (int i = 0; i < 26; ++i) all[i] = i + 1;
    EXPECT_EQ(steps, all);
    // The store is marked unfinished before the old one goes, the selection follows the new
    // catalogue, and the bar moves through the steps' fractions to its end.
    const std::vector<Snapshot> expected = {
        {"Downloading", "Beta", "en", 0},    {"Downloading", "", "", 0},         {"Downloading", "Alpha", "en", 0},
        {"Downloading", "Alpha", "en", 0.2f}, {"Downloading", "Alpha", "en", 0.4f}, {"Downloading", "Alpha", "en", 0.6f},
        {"Downloading", "Alpha", "en", 0.75f}, {"Downloading", "Alpha", "en", 0.9f}, {"Downloading", "Alpha", "en", 1},
        {"Successful", "Alpha", "en", 0},
    };
    // Equal neighbours were merged, so this checks the order of the changes and not the step at
    // which each one came.
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(p.has("LastSelectedCampaignPrefs"));

    EXPECT_EQ(c.finishedEvents, 1);
    EXPECT_TRUE(c.lastSuccess);
    // The catalogue file holds "{{BASE_URL}}/media/logo.png", so finding the site's address here
    // shows that the placeholder was replaced before the reply reached the handler.
    EXPECT_NE(c.lastReply.find(site.url() + "/media/logo.png"), std::string::npos);
    EXPECT_FALSE(c.manager().isDownloadingNow);
    EXPECT_TRUE(c.manager().restartScreenShown);
    EXPECT_EQ(c.manager().downloadStatusTxt, "Done");  // "downldFinishedTxt" of Alpha in en

    auto tree = treeOf(c.store());
    std::set<std::string> names;
    for (auto& [k, v] : tree) names.insert(k);
    const std::set<std::string> golden = {
        "api_json",
        "api_json_Full",
        "CampaingsNamesAndIds.json",
        "CampaignsCommonMedia/Alpha/ar/Background.png",
        "CampaignsCommonMedia/Alpha/ar/Logo.png",
        "CampaignsCommonMedia/Alpha/ar/Splash.png",
        "CampaignsCommonMedia/Alpha/en/Background.png",
        "CampaignsCommonMedia/Alpha/en/BonusGameVideo.mp4",
        "CampaignsCommonMedia/Alpha/en/ClientTutorialVideoPath.mp4",
        "CampaignsCommonMedia/Alpha/en/Logo.png",
        "CampaignsCommonMedia/Alpha/en/Splash.png",
        "CampaignsCommonMedia/Beta/en/Logo.png",
        "CharactersImgs/Alpha/0.png",
        "CharactersImgs/Alpha/1.png",
        "CharactersImgs/Beta/0.png",
        "Questions/Alpha/ar/Question.json",
        "Questions/Alpha/en/Question.json",
        "Questions/Beta/en/Question.json",
        "QuestionsImgs/Alpha/ar/0.png",
        "QuestionsImgs/Alpha/en/0.png",
        "QuestionsVideos/Alpha/ar/1.mp4",
        "QuestionsVideos/Alpha/en/1.mp4",
        "TextTips/Alpha/ar/TextTips.json",
        "TextTips/Alpha/en/TextTips.json",
        "TextTips/Beta/en/TextTips.json",
        "UIText/Alpha/ar/UIText.json",
        "UIText/Alpha/en/UIText.json",
        "UIText/Beta/en/UIText.json",
    };
    // Comparing whole sets catches extra files as well as absent ones. Media are numbered by
    // position from 0, so question 100 gives 0.png and question 101 gives 1.mp4, while 102 adds
    // nothing. The links to tutorial.webp and server.mp4 leave no file, and Beta gets tips and
    // interface text files although its catalogue entry has neither key.
    EXPECT_EQ(names, golden);
    // The full file is the reply byte for byte, Gamma included; "api_json" holds the filtered
    // catalogue.
    EXPECT_EQ(tree["api_json_Full"], c.lastReply);
    auto stored = CampaignsUpdateData::Read(tree["api_json"]);
    ASSERT_TRUE(stored.ok());
    ASSERT_EQ(stored.value.campaigns.size(), 2u);  // Gamma (B2C) is not kept
    // Reading the stored text and writing it again must give the same text, so nothing is lost or
    // reordered on the way through the records.
    EXPECT_EQ(tree["api_json"], stored.value.ToJson());
    EXPECT_EQ(tree["CampaingsNamesAndIds.json"], R"({"Alpha":6,"Beta":9})");
    EXPECT_EQ(tree["QuestionsVideos/Alpha/en/1.mp4"], "question video bytes");
    // A PNG starts with one non-text byte followed by the letters "PNG", hence the offset of 1.
    // The link was named bg.jpg, so this also shows that the stored name doesn't follow the link's
    // extension.
    EXPECT_EQ(tree["CampaignsCommonMedia/Alpha/en/Background.png"].substr(1, 3), "PNG");
    EXPECT_EQ(c.manager().campaignID, 6);
}

// Each case fills a store with a good download, breaks something, and lets a second client on the
// same data folder try again. Files, bytes and the saved status must come out unchanged.
TEST(CatalogueDownload, AFailedFetchLeavesTheStoreAlone) {
    struct Case {
        const char* name;
        // Runs after the first client has finished, so the fault can only touch the second
        // download.
        std::function<void(Site&)> arrange;
        std::string base;  // empty: the site's
    };
    const std::vector<Case> cases = {
        {"404", [](Site& s) { s.server().faults().set("/api/v1/campaigns", {0, 404, {}, false}); }, ""},
        {"network error", [](Site&) {}, "http://127.0.0.1:1"},
        {"no JSON", [](Site& s) { s.setCatalogue("<html>maintenance</html>"); }, ""},
        {"no catalogue", [](Site& s) { s.setCatalogue(R"({"campaigns": 5})"); }, ""},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        Site site;
        TempDir data;
        std::map<std::string, std::string> before;
        {
            // This client ends with the block, before the second one opens the same folder, so two
            // Apps never work on it at once.
            Client first(data.str(), site.url());
            ASSERT_TRUE(first.download());
            before = treeOf(first.store());
        }
        tc.arrange(site);
        // The network error case leaves the site working and turns the client to another port, so
        // the failure comes from the connection alone.
        Client c(data.str(), tc.base.empty() ? site.url() : tc.base);
        // Taken before the attempt to show that a failed fetch never leaves "Downloading" behind,
        // which would mark a good store as unfinished.
        const std::string status = c.app().service<qb::Preferences>().getText("DownloadStatus");
        // Passes for a failed download too, since it reports only that the finished event came;
        // the failure is checked below.
        ASSERT_TRUE(c.download());
        EXPECT_EQ(treeOf(c.store()), before);
        EXPECT_EQ(c.app().service<qb::Preferences>().getText("DownloadStatus"), status);
        EXPECT_EQ(c.finishedEvents, 1);
        EXPECT_FALSE(c.lastSuccess);
        EXPECT_EQ(c.lastReply, "");
        EXPECT_FALSE(c.manager().isDownloadingNow);
        EXPECT_TRUE(c.manager().serverErrorPopupShown);
        EXPECT_TRUE(c.manager().closeServerErrorPopupBtnShown);
        // The popup can be closed but offers no retry after this kind of start.
        EXPECT_FALSE(c.manager().retryFromServerErrorPopupBtnShown);
        EXPECT_EQ(c.manager().downloadProgress, 0);
    }
}

// Unlike a failed fetch, a valid catalogue without a fitting campaign does replace the store: the
// files of the first download go and nothing usable takes their place.
TEST(CatalogueDownload, NoCampaignKeptWipesTheStore) {
    Site site;
    TempDir data;
    Client c(data.str(), site.url());
    ASSERT_TRUE(c.download());
    // No campaign lists this game, so the filter that kept Alpha and Beta a moment ago now keeps
    // nothing.
    c.app().service<ContentLinks>().gameNameForAPIServer = "Another Game";
    ASSERT_TRUE(c.download());
    EXPECT_FALSE(c.lastSuccess);
    EXPECT_EQ(c.lastReply, "");
    auto tree = treeOf(c.store());
    std::vector<std::string> left;
    for (auto& [k, v] : tree) left.push_back(k);
    // Only the unfiltered reply remains; even "api_json" is gone.
    EXPECT_EQ(left, (std::vector<std::string>{"api_json_Full"}));
    auto& p = c.app().service<qb::Preferences>();
    // The saved status says "Successful" although the event reported false: the first tells that
    // the writing was completed, the second that there is no content to play.
    EXPECT_EQ(p.getText("DownloadStatus"), "Successful");
    EXPECT_FALSE(p.has("SelectedCampaignPrefs"));
    EXPECT_FALSE(p.has("SelectedLanguagePrefs"));
    EXPECT_TRUE(c.parser().needToCheckAPIData);
    EXPECT_TRUE(c.manager().apiAlertSignShown);
    EXPECT_EQ(c.manager().campaignErrorMsgTxt, UpdateDataParser::kNoCampaignMessage);
    EXPECT_FALSE(c.manager().isDownloadingNow);
}

TEST(CatalogueDownload, OfflineSendsNothing) {
    Site site;
    TempDir data;
    Client c(data.str(), site.url(), {.offline = true});
    bool panel = false;
    c.app().service<ContentLinks>().showInternetConnectionCanvas = [&](bool on) { panel = on; };
    c.parser().DownloadCampainsUpdData();
    // Steps a fixed 5 s, or 250 frames, because no event comes here and download() would use up
    // its whole 300 simulated seconds waiting for one.
    c.run(5);
    EXPECT_TRUE(panel);
    // Counts requests of every kind at the server, so an attempt at any other address of the site
    // would show as well.
    EXPECT_EQ(site.requestCount(), 0u);
    EXPECT_EQ(c.finishedEvents, 0);
    EXPECT_FALSE(c.manager().isDownloadingNow);
}

TEST(CatalogueDownload, ASecondDownloadIsRefusedWhileOneRuns) {
    Site site;
    TempDir data;
    Client c(data.str(), site.url());
    c.parser().DownloadCampainsUpdData();
    // Lets 25 frames pass so that the second call meets a download already under way.
    c.run(0.5);
    c.parser().DownloadCampainsUpdData();
    EXPECT_TRUE(c.app().captureLog().contains("the second one is refused"));
    // Waits for the running download without starting another, as download() would.
    ASSERT_TRUE(c.runUntil([&] { return !c.parser().downloadRunning(); }));
    // The refused call must not raise an event of its own, or listeners would take the first
    // download for finished.
    EXPECT_EQ(c.finishedEvents, 1);
    std::size_t catalogueRequests = 0;
    // The comparison adds 1 for each target that begins with the path, so a query after it doesn't
    // matter. Media requests are left out of the count.
    for (auto& r : site.server().seenRequests()) catalogueRequests += r.target.rfind("/api/v1/campaigns", 0) == 0;
    EXPECT_EQ(catalogueRequests, 1u);
}

TEST(CatalogueDownload, AWrongTypedCampaignLosesOnlyItself) {
    Json cat = qb::test::kitCatalogue();
    // Index 0 is Alpha and its first translation is en. One wrong type in that single entry costs
    // the whole campaign, its ar translation included.
    cat["campaigns"][0]["translations"][0]["name"] = 17;  // a number where a text belongs
    Site site(cat);
    TempDir data;
    Client c(data.str(), site.url());
    ASSERT_TRUE(c.download());
    EXPECT_TRUE(c.lastSuccess);
    // Alpha falls out while the catalogue is read and Gamma in the filter, which leaves Beta alone
    // and makes it the selected campaign.
    ASSERT_EQ(c.parser().campaignsUpdateData.campaigns.size(), 1u);
    EXPECT_EQ(c.parser().campaignsUpdateData.campaigns[0].name, "Beta");
    EXPECT_TRUE(c.app().captureLog().contains("Campaign \"Alpha\" of the catalogue is left out"));
    EXPECT_TRUE(c.app().service<qb::Files>().fileExists(c.store() + "/Questions/Beta/en/Question.json"));
    EXPECT_EQ(c.app().service<qb::Preferences>().getText("SelectedCampaignPrefs"), "Beta");
}

}  // namespace

namespace {

// The sample content from the content server program, as the game downloads it.
TEST(CatalogueDownload, TheSampleContentFromTheServerProgram) {
    qb::test::TempDir dir, data;
    // Runs the server as a process of its own. Port 0 lets the system pick a free one, so the
    // address is known only from the line the program prints.
    qb::test::TestProcess server({(qb::test::binaryDir() / "services/content/quizbingo-content").string(), "--root",
                                  (qb::test::sourceDir() / "samples/content").string(), "--port", "0", "--reports",
                                  (dir.path() / "reports").string()},
                                 (dir.path() / "server.log").string());
    ASSERT_TRUE(server.started());
    auto line = server.readLine(20);
    ASSERT_TRUE(line);
    const std::string base = line->substr(line->find("http://"));
    Client c(data.str(), base);
    ASSERT_TRUE(c.download());
    ASSERT_TRUE(c.lastSuccess);
    const auto tree = treeOf(c.store());
    auto has = [&](const std::string& p) { return tree.count(p) > 0; };
    for (const char* lang : {"en", "ar", "bg", "ro", "ru"}) {
        const std::string d = std::string("CampaignsCommonMedia/Dravani/") + lang + "/";
        for (const char* f : {"Logo.png", "Background.png", "Splash.png", "Tutorial.png", "BonusGameVideo.mp4",
                              "ClientTutorialVideoPath.mp4"})
            EXPECT_TRUE(has(d + f)) << d + f;
        EXPECT_TRUE(has(std::string("Questions/Tarnvale Harbour/") + lang + "/Question.json"));
    }
    // The video meant for the server side must not reach the client's store.
    EXPECT_FALSE(tree.count("CampaignsCommonMedia/Dravani/en/tutorVidServerSide.mp4"));
    for (int n = 0; n < 4; ++n) EXPECT_TRUE(has("CharactersImgs/Dravani/" + std::to_string(n) + ".png"));
    for (int n = 0; n < 5; ++n) EXPECT_TRUE(has("CharactersImgs/Tarnvale Harbour/" + std::to_string(n) + ".png"));
    std::size_t videos = 0, pictures = 0;
    // Videos are counted for Dravani alone, pictures across all campaigns. Each medium is stored
    // once per language, which gives 4 x 5 = 20 videos and 18 x 5 = 90 pictures.
    for (auto& [p, bytes] : tree) {
        videos += p.rfind("QuestionsVideos/Dravani/", 0) == 0;
        pictures += p.rfind("QuestionsImgs/", 0) == 0;
    }
    EXPECT_EQ(videos, 4u * 5);     // four questions with a video, five languages
    EXPECT_EQ(pictures, 18u * 5);  // ten and eight questions with a picture
    EXPECT_EQ(c.manager().mediaStats.failed, 0);
    // Exit code 0 shows that the program handles SIGTERM and ends by itself; a process killed by
    // the signal would not exit normally.
    EXPECT_EQ(server.signalAndWait(SIGTERM, 10), 0);
}

}  // namespace
