// The offline report and pending-player folders, the remote settings and the bundle check.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <zip.h>

#include "content/PostDataCtrl.h"
#include "content/PostOfflineDataCtrl.h"
#include "content/RemoteSettingsCtrl.h"
#include "content/SaveStatsOffline.h"
#include "content/ServerRequests.h"
#include "content/User.h"
#include "match/MessageBus.h"
#include "match/QuizMngr.h"
#include "match/RXMsg.h"
#include "platform/audio/AudioClip.h"
#include "platform/net/HttpClient.h"
#include "platform/rx/WorkerThreads.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/storage/Files.h"
#include "platform/storage/Preferences.h"
#include "tests/content/ContentKit.h"

namespace {

using qb::test::TempDir;

// An app on its own temporary data folder, with its log captured and its clock fixed. The folder
// is declared before the app, so the app is destroyed first, while its folder is still there. The
// log pointer owns nothing.
struct Folders {
    TempDir data;
    std::unique_ptr<qb::App> app;
    qb::LogCapture* log = nullptr;
    Folders() {
        qb::AppOptions o;
        o.name = "offline";
        o.persistentPath = data.str();
        o.consoleLogLevel = "off";
        // Fractions of a second are cut off: t = 0.02 gives 14:02:09 and t = 9.9 gives 14:02:18.
        // The seconds are not carried into the minutes, so a test must stay below t = 51 for a
        // valid time.
        o.localClock = [](double t) {
            return qb::LocalDateTime{2025, 3, 5, 14, 2, 9 + static_cast<int>(t)};
        };
        app = std::make_unique<qb::App>(o);
        log = &app->captureLog();
    }
    std::string path(const std::string& rel) const { return (data.path() / rel).string(); }
};

TEST(OfflineFolders, TheReportFolderIsListedByTheMainThreadAfterAWorkerHandsItOver) {
    struct Row {
        const char* what;
        std::vector<std::string> files;  // under TempDataLocalSave/; empty with `make` false: no folder
        bool make;
        const char* line;
        std::size_t collected;
    };
    // The expected lines stop after the minutes, because the seconds depend on the frame in which
    // the line is written.
    const Row rows[] = {
        {"no folder", {}, false, "CheckOfflineDataStatus(): dataLocalSaveDir isn't exists 3/5/2025 14:02:", 0},
        {"an empty folder", {}, true, "Offline data folder is empty 3/5/2025 14:02:", 0},
        {"a report and another file", {"Report_5_3_2025_14_2_9", "notes.txt"}, true, nullptr, 1},
    };
    for (const auto& r : rows) {
        Folders f;
        if (r.make) std::filesystem::create_directories(f.path("TempDataLocalSave"));
        for (const auto& name : r.files) qb::test::writeFile(f.path("TempDataLocalSave/" + name), "{}");
        // Declared after the folders, so the scope ends before the app it refers to is destroyed.
        qb::App::Scope scope(*f.app);
        auto& ctrl = f.app->createObject("PostOfflineDataCtrl").add<PostOfflineDataCtrl>();
        // After 9.9 s of frames the finishing line must still be absent; the loop below then waits
        // for it.
        f.app->run(9.9, 0.02);
        EXPECT_FALSE(f.log->contains("CheckOfflineDataStatus finished")) << r.what;
        // The worker is a real thread: frames go on until its hand-over comes back.
        for (int i = 0; i < 500 && !f.log->contains("CheckOfflineDataStatus finished"); ++i) {
            // At most 500 frames of 0.02 s, which is 10 s of app time. App time runs much faster
            // than real time, so the loop sleeps 1 ms per frame while a worker is busy; otherwise
            // the frames could run out before the thread is done.
            f.app->step(0.02);
            if (f.app->service<qb::WorkerThreads>().running() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A few more frames pass, so the results are not read in the very frame that logged the
        // finish.
        f.app->run(0.1, 0.02);
        EXPECT_TRUE(f.log->contains("CheckOfflineDataStatus finished in MultiThreading with result: SUCCESS 3/5/2025"))
            << r.what;
        if (r.line) {
            EXPECT_TRUE(f.log->contains(r.line)) << r.what;
        }
        // The last row has two files and expects one report, so a file with another kind of name
        // is passed over.
        EXPECT_EQ(ctrl.collectedReports.size(), r.collected) << r.what;
        // Collecting reads the folder and leaves its files in place.
        for (const auto& name : r.files) EXPECT_TRUE(std::filesystem::exists(f.path("TempDataLocalSave/" + name)));
    }
}

TEST(OfflineFolders, PendingPlayersAreNumberedWrittenFromThePayloadAndKeptUntilTaken) {
    Folders f;
    qb::App::Scope scope(*f.app);
    auto& quiz = f.app->createObject("QuizMngr").add<QuizMngr>();
    // A name different from the payload's, so that the check of the written record can tell which
    // of the two users was saved.
    quiz.userDetailsRef->username = "local player";
    auto& save = f.app->createObject("SaveStatsOffline").add<SaveStatsOffline>();
    f.app->step(0.02);
    EXPECT_TRUE(std::filesystem::is_directory(f.path("PendingUserData")));

    auto other = std::make_shared<User>("Bo", "bo@example.org", 0);
    MessageBus::Publish(*f.app, RXMsg::Create(MSG_ID::SAVE_STATS_OFFLINE, RXPayload(other)));
    // Read straight after Publish with no frame between, so the handler must do its work inside
    // the call. Numbering starts at 1 in a fresh data folder.
    EXPECT_EQ(f.app->service<qb::Preferences>().getInt("LastUserNum"), 1);
    auto first = User::Read(qb::test::readFile(f.path("PendingUserData/PendingUserDataFile_1.txt")));
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.value.username, "Bo");  // the payload, not the local player

    // Not a player record: the number still grows, the file stays empty.
    MessageBus::Publish(*f.app, RXMsg::Create(MSG_ID::SAVE_STATS_OFFLINE, RXPayload(std::make_shared<int>(3))));
    EXPECT_EQ(f.app->service<qb::Preferences>().getInt("LastUserNum"), 2);
    EXPECT_EQ(qb::test::readFile(f.path("PendingUserData/PendingUserDataFile_2.txt")), "");
    // A valid record under a name whose suffix is no number. It survives both replays, and the
    // receiver below hears one "Bo", not two, so this file is not replayed.
    qb::test::writeFile(f.path("PendingUserData/PendingUserDataFile_x.txt"), first.value.ToJson());

    // The replay: nobody takes the records, so the files with one stay; the empty one goes.
    std::vector<std::string> heard;
    // Any component would do as the owner of a subscription. It subscribes only after the first
    // replay, so that replay finds nobody to take the records.
    auto& listener = f.app->createObject("Listener").add<PostOfflineDataCtrl>();
    save.CheckForPendingUserFiles();
    f.app->run(3, 0.02);
    // The list of names is worked off even when nobody took the records; what stays is the files.
    EXPECT_TRUE(save.pendingFilesName.empty());
    EXPECT_TRUE(std::filesystem::exists(f.path("PendingUserData/PendingUserDataFile_1.txt")));
    EXPECT_FALSE(std::filesystem::exists(f.path("PendingUserData/PendingUserDataFile_2.txt")));
    EXPECT_TRUE(std::filesystem::exists(f.path("PendingUserData/PendingUserDataFile_x.txt")));

    // A receiver that takes them: the file goes after the message.
    MessageBus::Subscribe(listener, [&](const std::shared_ptr<RXMsg>& m) {
        // The receiver is handed other kinds of message too, and their payload may not be a User,
        // so the kind is checked before the cast.
        if (m->msgID() != MSG_ID::ADD_NEW_USER) return;
        heard.push_back(m->data().as<User>()->username.value_or(""));
        // The answer travels back on the message itself. The sender looks for this command after
        // publishing: without it file 1 stayed in the first replay, with it the file goes.
        m->setCommand(SaveStatsOffline::kTakenCommand);
    });
    // The first replay emptied the list, so the folder has to be read again to pick up file 1.
    save.CheckForPendingUserFiles();
    f.app->run(2, 0.02);
    EXPECT_EQ(heard, (std::vector<std::string>{"Bo"}));
    EXPECT_FALSE(std::filesystem::exists(f.path("PendingUserData/PendingUserDataFile_1.txt")));
    EXPECT_TRUE(std::filesystem::exists(f.path("PendingUserData/PendingUserDataFile_x.txt")));
}

TEST(OfflineFolders, ReportsAreSavedUnderTheLocalTime) {
    Folders f;
    qb::App::Scope scope(*f.app);
    auto& post = f.app->createObject("PostDataCtrl").add<PostDataCtrl>();
    // The component makes its folder during the first frame, so the frame comes before the save.
    f.app->step(0.02);
    EXPECT_TRUE(std::filesystem::is_directory(f.path("TempDataLocalSave")));
    post.SaveDataToLocal("{\"a\": 1}");
    // The name is day, month, year, hour, minute and second without leading zeros, so 5 March 2025
    // 14:02:09 gives 5_3_2025_14_2_9. The log lines above put the month first. The time is still
    // second 9, as just 0.02 s have passed.
    EXPECT_TRUE(post.filePath.ends_with("/TempDataLocalSave/Report_5_3_2025_14_2_9")) << post.filePath;
    EXPECT_EQ(qb::test::readFile(post.filePath), "{\"a\": 1}");
}

// ---- Remote settings -------------------------------------------------------------------------

constexpr const char* kEnv = "00000000-0000-4000-8000-000000000000";

TEST(RemoteSettings, TheServedFileIsReadAndCachedAndMissingValuesKeepTheirDefaults) {
    qb::test::Site site;
    site.put(std::string("remotesettings/") + kEnv + ".json", R"({"videoAdDuration": 20, "imageAdDuration": 12.5, "Test": true})");
    TempDir data;
    // Each call starts a new app on the same data folder, so settings cached by one call are there
    // for the next. The app is returned alive, because the callers read its component and its log.
    auto fetch = [&](const std::string& env, const std::string& base) {
        qb::AppOptions o;
        o.name = "remote";
        o.persistentPath = data.str();
        o.consoleLogLevel = "off";
        auto app = std::make_unique<qb::App>(o);
        app->captureLog();
        qb::App::Scope scope(*app);
        app->service<ServerRequests>().setBaseAddress(base);
        auto& r = app->createObject("RemoteSettings").add<RemoteSettingsCtrl>();
        // The identifier and the base address are set before the first frame, since the fetch
        // starts while frames run.
        r.environmentId = env;
        // The site answers in real time: frames wait for it, and only frames without a request
        // in flight count towards the limit.
        auto& http = app->service<qb::HttpClient>();
        // Two limits guard the wait: 2000 frames without a request in flight (40 s of app time)
        // and 60 s of real time. The second one ends the loop if a request hangs, because i stands
        // still while a request is running.
        const auto wallEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int i = 0; i < 2000 && !r.fetched && std::chrono::steady_clock::now() < wallEnd;) {
            if (http.runningCount() > 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
            else ++i;
            app->step(0.02);
        }
        // Holds for the failing calls as well: an unreachable server and a refused identifier must
        // also end the wait.
        EXPECT_TRUE(r.fetched);
        return app;
    };
    {
        auto app = fetch(kEnv, site.url());
        auto* r = app->findComponent<RemoteSettingsCtrl>();
        EXPECT_FLOAT_EQ(r->videoAdDuration, 20);
        EXPECT_FLOAT_EQ(r->imageAdDuration, 12.5);
        // The served file has no textAdDuration, so the default of 10 remains.
        EXPECT_FLOAT_EQ(r->textAdDuration, 10);
        EXPECT_TRUE(r->test);
        EXPECT_TRUE(app->captureLog().contains("New settings loaded this session"));
    }
    {
        // The server gone: the cached settings are reported, the fields keep their defaults.
        auto app = fetch(kEnv, "http://127.0.0.1:9");
        EXPECT_TRUE(app->captureLog().contains("using cached values from a previous session"));
        // The cached file says 20. Seeing 30 here shows that cached values are reported but not
        // copied into the fields.
        EXPECT_FLOAT_EQ(app->findComponent<RemoteSettingsCtrl>()->videoAdDuration, 30);
    }
    {
        // An identifier that is no GUID never reaches the request path.
        const auto before = site.requestCount();
        // Placed into the settings path, this text would lead to the catalogue address. The
        // request count is taken just before, so a request of whatever kind would show.
        auto app = fetch("../../api/v1/campaigns?gameId=2&x=00000000000000", site.url());
        EXPECT_EQ(site.requestCount(), before);
        EXPECT_FLOAT_EQ(app->findComponent<RemoteSettingsCtrl>()->videoAdDuration, 30);
    }
}

// A value of the wrong type or out of range costs that key alone, and the file still reads as
// good. Text that is not a complete JSON object gives no result at all.
TEST(RemoteSettings, AFileIsReadKeyByKey) {
    struct Row {
        const char* text;
        bool ok;
        // An empty {} stands for the defaults: 30, 10, 10 and false. For rows with ok false it is
        // not compared.
        RemoteSettingsValues v;
    };
    const Row rows[] = {
        {R"({"videoAdDuration": 5, "imageAdDuration": 6, "textAdDuration": 7, "Test": true})", true, {5, 6, 7, true}},
        {R"({"videoAdDuration": "5", "Test": 1, "textAdDuration": -2, "imageAdDuration": 1e300})", true, {}},
        {R"({"textAdDuration": 3, "unknown": [1]})", true, {30, 10, 3, false}},
        {"[1, 2]", false, {}},
        {"{\"videoAdDuration\": 5", false, {}},
        {"", false, {}},
    };
    for (const auto& r : rows) {
        auto v = RemoteSettingsCtrl::ReadSettings(r.text);
        // An assertion, not an expectation, because the comparisons below read through v and
        // depend on r.ok being right.
        ASSERT_EQ(v.has_value(), r.ok) << r.text;
        if (!v) continue;
        EXPECT_FLOAT_EQ(v->videoAdDuration, r.v.videoAdDuration) << r.text;
        EXPECT_FLOAT_EQ(v->imageAdDuration, r.v.imageAdDuration) << r.text;
        EXPECT_FLOAT_EQ(v->textAdDuration, r.v.textAdDuration) << r.text;
        EXPECT_EQ(v->test, r.v.test) << r.text;
    }
}

// Builds the archive in a temporary file and returns its bytes; the folder goes when the function
// returns.
std::string makeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    TempDir dir;
    const auto path = (dir.path() / "bundle.zip").string();
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (const auto& [name, data] : entries) {
        // The last argument 0 means libzip neither copies nor frees the data. The bytes must stay
        // alive until zip_close, which they do because entries belongs to the caller.
        zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
        zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE);
    }
    // libzip writes the archive at this point, so the file can be read back only afterwards.
    zip_close(z);
    return qb::test::readFile(path);
}

TEST(RemoteSettings, TheBundleCheckListsSixClipsAndLeavesMissingOnesEmpty) {
    const std::string sample = qb::test::readFile(qb::test::sourceDir() /
                                                  "samples/content/distancelearning/voicesbundlesstorage/en/voices");
    // Two clips of the sample bundle under the names the check looks for.
    zip_error_t ze;
    zip_error_init(&ze);
    // The archive reads straight from the sample's buffer, so sample must outlive it. Once opened,
    // the archive owns the source, and zip_close releases both.
    zip_source_t* src = zip_source_buffer_create(sample.data(), sample.size(), 0, &ze);
    zip_t* in = zip_open_from_source(src, ZIP_RDONLY, &ze);
    ASSERT_NE(in, nullptr);
    std::string clip;
    // Stops at the first entry that is not the manifest and has content; an entry of size zero
    // leaves clip empty and the search goes on.
    for (zip_int64_t i = 0; i < zip_get_num_entries(in, 0) && clip.empty(); ++i) {
        std::string name = zip_get_name(in, i, 0);
        if (name == "manifest.json") continue;
        zip_stat_t st;
        zip_stat_index(in, i, 0, &st);
        // The size from zip_stat_index is the uncompressed one, which is the room zip_fread needs.
        clip.resize(st.size);
        zip_file_t* zf = zip_fopen_index(in, i, 0);
        zip_fread(zf, clip.data(), st.size);
        zip_fclose(zf);
    }
    zip_close(in);
    ASSERT_FALSE(clip.empty());
    TempDir data;
    // Written before the app exists, because the component looks for the bundle in its first
    // frame.
    qb::test::writeFile(data.path() / "VoicesStorage/en/voices",
                        makeZip({{"manifest.json", R"({"object": "VoicesHolder", "correctAnswerVoices": ["1.mp3", "2.mp3"]})"},
                                 {"1.mp3", clip},
                                 {"2.mp3", clip}}));
    qb::AppOptions o;
    o.name = "bundle";
    o.persistentPath = data.str();
    o.consoleLogLevel = "off";
    qb::App app(o);
    qb::App::Scope scope(app);
    auto& log = app.captureLog();
    auto& b = app.createObject("OpenAssetBundle").add<OpenAssetBundle>();
    app.step(0.02);
    // Six slots are made although the manifest names two clips. The missing ones stay as null
    // entries, so a clip keeps its index.
    ASSERT_EQ(b.audioClips.size(), 6u);
    EXPECT_TRUE(b.audioClips[0] && b.audioClips[1]);
    for (std::size_t i = 2; i < 6; ++i) EXPECT_FALSE(b.audioClips[i]);
    EXPECT_TRUE(log.contains("assetBundle is not null"));

    std::filesystem::remove(data.path() / "VoicesStorage/en/voices");
    // A new component is needed, since the first has already loaded its clips. Without a bundle
    // the list is empty, not six null entries.
    auto& missing = app.createObject("Missing").add<OpenAssetBundle>();
    app.step(0.02);
    EXPECT_TRUE(missing.audioClips.empty());
    EXPECT_TRUE(log.contains("assetBundle == null"));
}

}  // namespace
