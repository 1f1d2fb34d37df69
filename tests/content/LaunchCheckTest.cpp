// The launch-time update check: digest, download or not, and the screen closing on every road.
#include <gtest/gtest.h>

#include "platform/net/Md5.h"
#include "platform/storage/Preferences.h"
#include "tests/content/ContentKit.h"

namespace {

using qb::test::Client;
using qb::test::ClientOptions;
using qb::test::Site;
using qb::test::TempDir;

// Matches by prefix (rfind at position 0), so a target with a query string after the path still
// counts. The comparison adds 1 or 0 to the sum.
std::size_t catalogueRequests(Site& s) {
    std::size_t n = 0;
    for (auto& r : s.server().seenRequests()) n += r.target.rfind("/api/v1/campaigns", 0) == 0;
    return n;
}

// Runs the check from start until its screen closed once more than before.
bool launch(Client& c, int closedBefore = 0) {
    // closedBefore is the closing count already reached. After a first pass closedCount is 1, so a
    // second pass must hand in 1, or the condition would hold before anything ran. A download
    // still running also keeps the wait going after the screen has closed.
    return c.runUntil([&] { return c.launchCheck()->closedCount > closedBefore && !c.parser().downloadRunning(); });
}

TEST(LaunchCheck, DigestFormat) {
    const std::string a = AutoUpdateFromApiCtrl::CalculateMD5FromString("{\"campaigns\":[]}");
    const std::string b = AutoUpdateFromApiCtrl::CalculateMD5FromString("{\"campaigns\":[ ]}");
    EXPECT_EQ(AutoUpdateFromApiCtrl::CalculateMD5FromString(""), "d41d8cd98f00b204e9800998ecf8427e");
    for (const auto& d : {a, b}) {
        EXPECT_EQ(d.size(), 32u);
        EXPECT_EQ(d.find_first_not_of("0123456789abcdef"), std::string::npos);
    }
    EXPECT_NE(a, b);
    // Digests are kept per text: asked again, and for a text of the same size that changed.
    for (int round = 0; round < 2; ++round)
        for (const char* t : {"{\"campaigns\":[1]}", "{\"campaigns\":[2]}", "{\"campaigns\":[]}"})
            EXPECT_EQ(AutoUpdateFromApiCtrl::CalculateMD5FromString(t), qb::md5Hex(std::string_view(t))) << t;
}

// The four clients share one data folder and one site, and each block destroys its client before
// the next begins, so each block plays a restart. The blocks depend on their order, because each
// starts from the digest and status the one before left behind.
TEST(LaunchCheck, DownloadsOnlyANewChangedOrUnfinishedCatalogue) {
    Site site;
    TempDir data;
    {
        Client c(data.str(), site.url(), {.launchCheck = true});
        c.run(1.9);
        EXPECT_EQ(catalogueRequests(site), 0u);  // the check waits 2 s
        ASSERT_TRUE(launch(c));
        EXPECT_EQ(c.finishedEvents, 1);  // the first start downloads
        EXPECT_TRUE(c.lastSuccess);
        EXPECT_EQ(c.app().service<qb::Preferences>().getText("CurApiJsonHashSum"), qb::md5Hex(c.lastReply));
        EXPECT_FALSE(c.launchCheck()->canvasShown);
        EXPECT_EQ(c.connects, 1);
    }
    // The count runs on through the test: two after the first start, then three after the second,
    // whose check fetches the catalogue once and downloads nothing.
    EXPECT_EQ(catalogueRequests(site), 2u);  // the check's fetch and the download's
    {
        Client c(data.str(), site.url(), {.launchCheck = true});
        ASSERT_TRUE(launch(c));
        EXPECT_EQ(c.finishedEvents, 0);  // unchanged and complete: no download
        EXPECT_EQ(c.connects, 1);
    }
    EXPECT_EQ(catalogueRequests(site), 3u);
    {
        Client c(data.str(), site.url(), {.launchCheck = true});
        // Set before the first frame, so the check finds it. The served text has not changed,
        // which leaves the status as the one reason to download.
        c.app().service<qb::Preferences>().setText("DownloadStatus", "Downloading");  // left by a killed download
        ASSERT_TRUE(launch(c));
        EXPECT_EQ(c.finishedEvents, 1);
        EXPECT_EQ(c.app().service<qb::Preferences>().getText("DownloadStatus"), "Successful");
    }
    auto served = qb::test::readFile(site.root() / "api/v1/campaigns.json");
    // The last byte is cut and two are appended, so the digest differs from the stored one.
    site.setCatalogue(served.substr(0, served.size() - 1) + " }");  // one character more
    {
        Client c(data.str(), site.url(), {.launchCheck = true});
        ASSERT_TRUE(launch(c));
        EXPECT_EQ(c.finishedEvents, 1);
        EXPECT_EQ(c.connects, 1);
    }
}

TEST(LaunchCheck, OfflineTheScreenClosesAndTheLobbyConnects) {
    Site site;
    TempDir data;
    Client c(data.str(), site.url(), {.launchCheck = true, .offline = true});
    ASSERT_TRUE(launch(c));
    EXPECT_EQ(c.finishedEvents, 0);
    EXPECT_EQ(c.connects, 1);
    EXPECT_FALSE(c.launchCheck()->canvasShown);
    // Without a reply there is no digest to keep; a stored one would count as a catalogue already
    // seen.
    EXPECT_FALSE(c.app().service<qb::Preferences>().has("CurApiJsonHashSum"));
}

TEST(LaunchCheck, AFailedFetchOffersRetryAndRestart) {
    Site site;
    site.server().faults().set("/api/v1/campaigns", {0, 500, {}, false});
    TempDir data;
    Client c(data.str(), site.url(), {.launchCheck = true});
    ASSERT_TRUE(launch(c));
    EXPECT_EQ(c.connects, 1);
    auto& m = c.manager();
    EXPECT_TRUE(m.serverErrorPopupShown);
    EXPECT_TRUE(m.retryFromServerErrorPopupBtnShown);
    EXPECT_TRUE(m.restartFromServerErrorPopupBtnShown);
    EXPECT_FALSE(m.closeServerErrorPopupBtnShown);
    EXPECT_NE(m.serverErrorMsgTxt.find("(HTTP/1.1 500"), std::string::npos);
    EXPECT_EQ(m.serverErrorMsgTxt.back(), ')');

    // The fault must go before the retry, or the second fetch would meet the same 500.
    site.server().faults().clearAll();
    c.launchCheck()->RecallAutoUpdate();
    EXPECT_FALSE(m.serverErrorPopupShown);
    EXPECT_TRUE(c.launchCheck()->canvasShown);
    // The failed pass already closed the screen once, hence the 1. The lobby connects again after
    // the retry, which makes two connects.
    ASSERT_TRUE(launch(c, 1));
    EXPECT_EQ(c.finishedEvents, 1);
    EXPECT_EQ(c.connects, 2);
}

}  // namespace
