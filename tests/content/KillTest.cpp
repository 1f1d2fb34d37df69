// A download killed anywhere (before each writing step, in the middle of a media fetch) leaves
// a store that the next start treats as unfinished, blocks the sign-up, and completes.
#include <gtest/gtest.h>

#include "platform/storage/Preferences.h"
#include "tests/content/ContentKit.h"
#include "tests/support/TestProcess.h"

namespace {

using qb::test::Client;
using qb::test::Site;
using qb::test::TempDir;
using qb::test::treeOf;

class KilledDownload : public ::testing::TestWithParam<std::string> {};

// The store's files with the data folder's path (inside the question files) made neutral.
std::map<std::string, std::string> storeOf(const TempDir& data) {
    auto tree = treeOf(data.path() / "UpdateData");
    for (auto& [path, bytes] : tree)
        for (std::size_t at; (at = bytes.find(data.str())) != std::string::npos;) bytes.replace(at, data.str().size(), "<data>");
    return tree;
}

void expectSameStore(const std::map<std::string, std::string>& got, const std::map<std::string, std::string>& want) {
    std::vector<std::string> a, b;
    for (auto& [k, v] : got) a.push_back(k);
    for (auto& [k, v] : want) b.push_back(k);
    ASSERT_EQ(a, b);
    for (auto& [k, v] : want) EXPECT_TRUE(got.at(k) == v) << k << " differs";
}

TEST_P(KilledDownload, TheNextStartCompletesIt) {
    Site site;
    // Pictures come slowly, so that the kill finds a media request on its way.
    if (GetParam() == "media") site.server().faults().set("/media/*", {0.03, 0, {}, false});
    TempDir reference, data;
    {
        Client ref(reference.str(), site.url());
        ASSERT_TRUE(ref.download());
    }
    const auto complete = storeOf(reference);
    {
        Client first(data.str(), site.url(), {.launchCheck = true});
        ASSERT_TRUE(first.runUntil([&] { return first.launchCheck()->closedCount > 0 && first.finishedEvents == 1; }));
    }

    // The same catalogue again, from the menu, killed on its way.
    qb::test::TestProcess child({(qb::test::binaryDir() / "tests/content/content_kill_child").string(), data.str(),
                                 site.url(), GetParam()});
    ASSERT_TRUE(child.started());
    ASSERT_EQ(child.waitExit(60), 128 + SIGKILL);

    // Whatever is stored reads as it was written: no half-written file.
    for (auto& [path, bytes] : storeOf(data)) {
        EXPECT_EQ(path.find(".qbtmp"), std::string::npos) << path;
        if (path.ends_with(".json") || path == "api_json") {
            EXPECT_TRUE(qb::json::parse(bytes).ok()) << path;
        }
        if (complete.count(path)) {
            EXPECT_TRUE(bytes == complete.at(path)) << path << " differs";
        }
    }

    Client next(data.str(), site.url(), {.launchCheck = true});
    // Killed before the end event only: the store is complete and says so.
    const bool finished = GetParam() == "26";
    EXPECT_EQ(next.app().service<qb::Preferences>().getText("DownloadStatus"), finished ? "Successful" : "Downloading");
    EXPECT_EQ(next.parser().needToCheckAPIData, !finished);  // the sign-up stays blocked
    ASSERT_TRUE(next.runUntil([&] { return next.launchCheck()->closedCount > 0 && !next.parser().downloadRunning(); }));
    EXPECT_EQ(next.finishedEvents, finished ? 0 : 1);
    if (!finished) {
        EXPECT_TRUE(next.lastSuccess);
    }
    expectSameStore(storeOf(data), complete);
    next.parser().ScheduleReload();
    next.app().step(0.02);
    EXPECT_FALSE(next.parser().needToCheckAPIData);
}

std::vector<std::string> killPoints() {
    std::vector<std::string> out;
    for (int n = 1; n <= 26; ++n) out.push_back(std::to_string(n));
    out.push_back("media");
    return out;
}

INSTANTIATE_TEST_SUITE_P(AtEachStep, KilledDownload, ::testing::ValuesIn(killPoints()),
                         [](const auto& info) { return "at_" + info.param; });

}  // namespace
