// Spoken comments: the bundle reader's refusals and limits, loading the stored bundle, the clip
// list each streak state plays, the events, language changes and a catalogue update that keeps
// the stored bundle.
#include <zip.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include "content/CampaignsUpdateData.h"
#include "content/ServerRequests.h"
#include "services/content/ContentServer.h"
#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "match/VoicesBundle.h"
#include "match/VoicesCtrl.h"
#include "match/VoicesHolder.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/storage/Preferences.h"
#include "tests/support/TestSupport.h"

namespace {

std::string sampleBundle(const std::string& lang = "en") {
    return qb::test::readFile(qb::test::sourceDir() / "samples/content/distancelearning/voicesbundlesstorage" / lang /
                              "voices");
}

// A zip of the given entries, made with libzip.
std::string makeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    // The archive is written to a scratch folder and read back whole, so callers get only its
    // bytes and the path is of no use after the return.
    qb::test::TempDir dir;
    const auto path = (dir.path() / "bundle.zip").string();
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (const auto& [name, data] : entries) {
        // The last argument, 0, tells libzip not to free the buffer. It doesn't copy the data
        // either, so each entry's string must stay alive until zip_close; looping over entries by
        // reference ensures that.
        zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
        // Once added, the source belongs to the archive and must not be freed here.
        zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE);
    }
    // libzip writes the file only on close, so reading it any earlier would miss the entries.
    zip_close(z);
    return qb::test::readFile(path);
}

// A view, not a copy: the string must outlive each use of the span. Calls such as
// open(bytes(sampleBundle(lang)), ...) pass a temporary that dies at the end of that statement, so
// a bundle has to take what it needs before open returns.
std::span<const std::uint8_t> bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// One app with one object that carries both the audio source and the controller under test. The
// raw pointers are borrowed from the app, which is declared first so that it is built before they
// are filled in. Tests put bundles on disk with store() before they call run(), since the
// controller looks for them as game time passes.
struct Voices {
    Voices() : app(qb::AppOptions{.name = "voices", .seed = 2, .consoleLogLevel = "off"}) {
        qb::App::Scope scope(app);
        // Capturing begins before the controller exists, so whatever it logs from its creation on
        // can be checked.
        log = &app.captureLog();
        auto& o = app.createObject("VoicesCtrl");
        source = &o.add<qb::AudioSource>();
        ctrl = &o.add<VoicesCtrl>();
        ctrl->audioSource = source;
    }
    void store(const std::string& lang, const std::string& data) {
        // This is the layout the controller reads: a VoicesStorage folder under the persistent
        // path, one folder per language, and a file named "voices" without an extension.
        qb::test::writeFile(std::filesystem::path(app.persistentPath()) / "VoicesStorage" / lang / "voices", data);
    }
    // Steps of 0.02 s, so run(0.5) gives a routine 25 frames to finish its work.
    void run(double seconds) { app.run(seconds, 0.02); }

    qb::App app;
    qb::LogCapture* log = nullptr;
    qb::AudioSource* source = nullptr;
    VoicesCtrl* ctrl = nullptr;
};

TEST(VoicesBundle, TheSampleBundlesOpenWithEveryListSpoken) {
    for (const char* lang : {"en", "ar", "bg", "ro", "ru"}) {
        qb::App app(qb::AppOptions{.consoleLogLevel = "off"});
        auto bundle = VoicesBundle::open(bytes(sampleBundle(lang)), lang, app.log());
        ASSERT_TRUE(bundle) << lang;
        EXPECT_EQ(bundle->objectName(), "VoicesHolder");
        EXPECT_EQ(bundle->language(), lang);
        for (auto list : VoicesHolder::kListNames) {
            // The fatal form ends the test here, because an empty list would skip the inner loop
            // and pass unnoticed.
            ASSERT_FALSE(bundle->clips(list).empty()) << lang << " " << list;
            for (const auto& clip : bundle->clips(list)) {
                // A clip that could not be loaded stays in its list as a null entry, so it has to
                // be checked before its length is read.
                ASSERT_TRUE(clip) << lang << " " << list;
                EXPECT_GT(clip->length(), 0.3) << lang << " " << list;
                EXPECT_LT(clip->length(), 3.0) << lang << " " << list;
            }
        }
    }
}

TEST(VoicesBundle, BrokenOrOversizedBundlesAreRefused) {
    const std::string good = sampleBundle();
    const std::string manifest = R"({"object": "VoicesHolder", "correctAnswerVoices": ["a.wav"]})";
    // One refusal: the bytes, the limits to open them under and a piece of the message expected in
    // the log. Empty braces keep the default limits; a named field changes just that one.
    struct Row {
        const char* what;
        std::string data;
        VoicesBundleLimits limits;
        const char* logged;
    };
    // The truncated rows matter because a zip is read from the directory at its end: without the
    // final byte, the rest can be intact and the file must still be refused. The limit rows use
    // the good bundle, so only the lowered limit can be the cause.
    const std::vector<Row> rows = {
        {"empty", "", {}, "it is empty"},
        {"cut in half", good.substr(0, good.size() / 2), {}, "not a whole zip"},
        {"cut short by a byte", good.substr(0, good.size() - 1), {}, "not a whole zip"},
        {"not a zip", std::string(4000, 'x'), {}, "not a whole zip"},
        {"larger than the file limit", good, {.maxBundleBytes = 1000}, "larger than 1000 bytes"},
        {"too many entries", good, {.maxEntries = 3}, "entries"},
        {"manifest over its limit", good, {.maxManifestBytes = 100}, "too large"},
        {"no manifest", makeZip({{"a.wav", "RIFF"}}), {}, "manifest.json: no such entry"},
        {"manifest not JSON", makeZip({{"manifest.json", "{nope"}}), {}, "not a JSON object"},
        {"manifest an array", makeZip({{"manifest.json", "[1]"}}), {}, "not a JSON object"},
    };
    for (const auto& row : rows) {
        // A new app for each row gives it a log of its own, so a message from an earlier row can't
        // satisfy this one.
        qb::App app(qb::AppOptions{.consoleLogLevel = "off"});
        auto& log = app.captureLog();
        EXPECT_FALSE(VoicesBundle::open(bytes(row.data), row.what, app.log(), row.limits)) << row.what;
        EXPECT_TRUE(log.contains(row.logged)) << row.what;
    }
    // Clips over their limit or missing are left out one by one; the bundle still opens.
    qb::App app(qb::AppOptions{.consoleLogLevel = "off"});
    auto& log = app.captureLog();
    auto bundle = VoicesBundle::open(bytes(good), "small clips", app.log(), {.maxClipBytes = 100});
    ASSERT_TRUE(bundle);
    // The refused clip keeps its place as a null entry. at() would throw on an empty list, so this
    // also shows that the entry was not dropped.
    EXPECT_FALSE(bundle->clips("correctAnswerVoices").at(0));
    EXPECT_TRUE(log.contains("too large"));
    // The manifest names a.wav but the zip holds nothing except the manifest, so the list has one
    // entry and no sound behind it.
    auto missing = VoicesBundle::open(bytes(makeZip({{"manifest.json", manifest}})), "missing clip", app.log());
    ASSERT_TRUE(missing);
    ASSERT_EQ(missing->clips("correctAnswerVoices").size(), 1u);
    EXPECT_FALSE(missing->clips("correctAnswerVoices")[0]);
    // A list the manifest doesn't mention reads as empty and is no reason to refuse the bundle.
    EXPECT_TRUE(missing->clips("wrongAnswerVoices").empty());
}

TEST(VoicesCtrl, TheStoredBundleLoadsAtStart) {
    Voices v;
    v.store("en", sampleBundle());
    // The load is delayed: at 5.5 s there is still no holder, and at 6.5 s there is one. Other
    // tests run 6.5 s for the same reason, so a longer delay in the controller would break them
    // too.
    v.run(5.5);
    EXPECT_FALSE(VoicesHolder::Instance());
    v.run(1);
    auto* holder = VoicesHolder::Instance();
    ASSERT_TRUE(holder);
    // The scene object takes its name from the "object" value of the manifest.
    EXPECT_EQ(holder->object().name(), "VoicesHolder");
    EXPECT_EQ(holder->correctAnswerVoices.size(), 2u);
    EXPECT_EQ(holder->startGameVoices.size(), 1u);
}

TEST(VoicesCtrl, NoStoredBundleLeavesTheCommentsSilent) {
    Voices v;
    int started = 0;
    // The event is static but its listeners belong to one app, picked with in().
    VoicesCtrl::onPlayVoiceStarted.in(v.app).add([&](float) { ++started; });
    v.run(6.5);
    EXPECT_TRUE(v.log->contains("VOICE START. VOICES Bundle file does not exist"));
    v.ctrl->OnAnswerStateChanged(AnswersStatOngoingStates::CORRECT, 1);
    // Without a holder the started event is not raised at all. That differs from a holder whose
    // lists are empty, where it is raised with length 0.
    EXPECT_EQ(started, 0);
    EXPECT_FALSE(v.source->isPlaying());
}

TEST(VoicesCtrl, ABundleWithoutTheHolderRemovesTheOldOneAndLogs) {
    Voices v;
    v.store("en", sampleBundle());
    v.run(6.5);
    ASSERT_TRUE(VoicesHolder::Instance());
    qb::test::TempDir dir;
    const auto other = (dir.path() / "voices").string();
    // This bundle is a valid zip with a valid manifest, so it opens; only the object name is
    // wrong. The failure therefore comes after opening, when the old holder has already been given
    // up.
    qb::test::writeFile(other, makeZip({{"manifest.json", R"({"object": "Something", "correctAnswerVoices": []})"}}));
    v.ctrl->startRoutine(v.ctrl->_LoadAssedBundleFromLocalStorage(other));
    v.run(0.5);
    EXPECT_FALSE(VoicesHolder::Instance());
    EXPECT_TRUE(v.log->contains("Error when Instantiate the VoicesHolder"));
    v.ctrl->OnAnswerStateChanged(AnswersStatOngoingStates::CORRECT, 1);
    EXPECT_FALSE(v.source->isPlaying());

    // A file that does not open leaves the holder in place.
    v.ctrl->startRoutine(v.ctrl->_LoadAssedBundleFromLocalStorage(v.ctrl->GetDefaultVoicesBundleFilePath()));
    // Loading the stored bundle again brings a holder back, so the next check starts with one that
    // could be lost.
    v.run(0.5);
    ASSERT_TRUE(VoicesHolder::Instance());
    // The first 5000 bytes are not a whole zip, so the reader refuses them before the current
    // holder is touched.
    qb::test::writeFile(other, sampleBundle().substr(0, 5000));
    v.ctrl->startRoutine(v.ctrl->_LoadAssedBundleFromLocalStorage(other));
    v.run(0.5);
    EXPECT_TRUE(VoicesHolder::Instance());
    EXPECT_TRUE(v.log->contains("refused"));
}

TEST(VoicesCtrl, EachStreakStatePlaysItsList) {
    Voices v;
    auto& o = v.app.createObject("VoicesHolder");
    auto& h = o.add<VoicesHolder>();
    // Silent clips need no sound files. Each has its own name and length, so the clip on the
    // source and the reported length both show which list was used.
    auto clip = [](const char* name, double s) { return qb::AudioClip::silent(name, s); };
    h.correctAnswerVoices = {clip("correct", 1.1)};
    h.wrongAnswerVoices = {clip("wrong", 1.2)};
    h.scorredPerfectVoices = {clip("perfect", 1.3)};
    h.scorredOkayVoices = {clip("okay", 1.4)};
    h.correctAnswerAfterSeveralWrongVoices = {clip("comeback", 1.5)};
    // scorredBadlyVoices stays empty: a long wrong run plays a wrong-answer clip.
    int forced = 0;
    // Replaces the random draw. While forced is 0 each call gets its lower bound; otherwise each
    // call gets the forced number, whatever range it asked for.
    v.ctrl->randomRange = [&](int min, int) { return forced ? forced : min; };
    using S = AnswersStatOngoingStates;
    // One call to the controller and the clip it should lead to.
    struct Row {
        S state;
        int count;
        int draw;  // the forced 1-to-100 draw (0: none made)
        const char* played;  // nullptr: nothing
    };
    // A perfect run of 2 plays nothing and a run of 3 plays "perfect" without a draw. Longer runs
    // draw: 49 still gives "perfect" and 50 gives "okay", so the two rows pin both sides of the
    // boundary. The bad run of 3 finds its own list empty and gets "wrong".
    const Row rows[] = {
        {S::CORRECT, 1, 0, "correct"},        {S::WRONG, 1, 0, "wrong"},
        {S::SCORRED_OK, 2, 0, "okay"},        {S::SCORRED_PERFECT, 3, 0, "perfect"},
        {S::SCORRED_PERFECT, 4, 50, "okay"},  {S::SCORRED_PERFECT, 5, 49, "perfect"},
        {S::SCORRED_PERFECT, 2, 0, nullptr},  {S::SCORRED_BADLY, 3, 0, "wrong"},
        {S::CORRECT_AFTER_SEVERAL_WRONG, 1, 0, "comeback"},
    };
    std::vector<float> lengths;
    VoicesCtrl::onPlayVoiceStarted.in(v.app).add([&](float s) { lengths.push_back(s); });
    for (const auto& row : rows) {
        // Cleared so that a clip left by the row before can't pass for this row's result.
        v.source->setClip(nullptr);
        forced = row.draw;
        lengths.clear();
        v.ctrl->OnAnswerStateChanged(row.state, row.count);
        if (!row.played) {
            EXPECT_TRUE(lengths.empty()) << toString(row.state) << row.count;
            continue;
        }
        ASSERT_TRUE(v.source->clip()) << toString(row.state) << row.count;
        EXPECT_EQ(v.source->clip()->name(), row.played) << toString(row.state) << row.count;
        EXPECT_TRUE(v.source->isPlaying());
        // One comment raises the started event once, with the clip's length in seconds.
        ASSERT_EQ(lengths.size(), 1u);
        EXPECT_FLOAT_EQ(lengths[0], static_cast<float>(v.source->clip()->length()));
    }
    // With a missing fall-back too, the comment is silent and reports 0.
    h.wrongAnswerVoices.clear();
    lengths.clear();
    v.ctrl->OnAnswerStateChanged(S::SCORRED_BADLY, 3);
    EXPECT_EQ(lengths, std::vector<float>{0.0f});
}

TEST(VoicesCtrl, TheFinishedEventFollowsByTheClipsLength) {
    Voices v;
    auto& h = v.app.createObject("VoicesHolder").add<VoicesHolder>();
    h.correctAnswerVoices = {qb::AudioClip::silent("correct", 1.5)};
    // Negative means "not raised yet", since game time starts at 0 and only grows.
    double started = -1, finished = -1;
    VoicesCtrl::onPlayVoiceStarted.in(v.app).add([&](float) { started = v.app.time(); });
    VoicesCtrl::onPlayVoiceFinished.in(v.app).add([&] { finished = v.app.time(); });
    v.run(0.1);
    {
        qb::App::Scope scope(v.app);
        v.ctrl->OnAnswerStateChanged(AnswersStatOngoingStates::CORRECT, 1);
    }
    // 1.4 s after the start the 1.5 s clip is still running; the next 0.2 s takes it past its end.
    v.run(1.4);
    EXPECT_LT(finished, 0);
    v.run(0.2);
    ASSERT_GE(finished, 0);
    // The finish can only be noticed on a frame, so it may come up to one 0.02 s step late. The
    // tolerance of 0.03 leaves room for that.
    EXPECT_NEAR(finished - started, 1.5, 0.03);
}

TEST(VoicesCtrl, LanguageChangesLoadAStoredBundleOrFlagADownload) {
    Voices v;
    v.store("en", sampleBundle("en"));
    v.store("ro", sampleBundle("ro"));
    auto& prefs = v.app.service<qb::Preferences>();
    v.run(6.5);
    ASSERT_TRUE(VoicesHolder::Instance());
    prefs.setText("CurVoicesBundleLang", "en");
    auto* before = VoicesHolder::Instance();
    {
        qb::App::Scope scope(v.app);
        // raise() names no app, so the open scope decides whose listeners hear it.
        UpdateAPIManager::onLangChanged.raise("en");
    }
    v.run(0.5);
    // Choosing the language already in use must not reload: the holder is the same object as
    // before.
    EXPECT_EQ(VoicesHolder::Instance(), before);
    EXPECT_EQ(v.ctrl->voicesAssetBundle->language(), "en");
    EXPECT_FALSE(prefs.has("NeedToDownloadVoices"));
    {
        qb::App::Scope scope(v.app);
        UpdateAPIManager::onLangChanged.raise("ro");
    }
    v.run(0.5);
    // The Romanian bundle is on disk, so it replaces the English one, the preference follows and
    // no download is asked for.
    EXPECT_EQ(prefs.getText("CurVoicesBundleLang"), "ro");
    EXPECT_FALSE(prefs.has("NeedToDownloadVoices"));
    ASSERT_TRUE(VoicesHolder::Instance());
    ASSERT_TRUE(v.ctrl->voicesAssetBundle);
    EXPECT_EQ(v.ctrl->voicesAssetBundle->language(), "ro");
    {
        qb::App::Scope scope(v.app);
        UpdateAPIManager::onLangChanged.raise("bg");
    }
    // No Bulgarian bundle is stored. The flag is checked without running a frame, so it has to be
    // set while the event is being handled.
    EXPECT_TRUE(prefs.has("NeedToDownloadVoices"));
}

TEST(VoicesCtrl, LanguageCodesNeverReachAPathUnlessPlain) {
    for (const char* ok : {"en", "pt-BR", "zh_Hant", "ar"}) EXPECT_TRUE(VoicesCtrl::IsUsableLanguage(ok)) << ok;
    // The code becomes a folder name, so an empty text, dots, slashes, spaces, percent signs, line
    // ends and query marks are all refused.
    for (const char* bad : {"", "..", "../x", "en/..", "a b", "en%2F", "en\n", "e.n", "ar?x=1"})
        EXPECT_FALSE(VoicesCtrl::IsUsableLanguage(bad)) << bad;
    Voices v;
    v.app.service<qb::Preferences>().setText("CurVoicesBundleLang", "../../etc");
    // A stored preference is checked like any other input: an unusable code gives the default path
    // instead of one outside the storage folder.
    EXPECT_EQ(v.ctrl->GetCurVoicesBundleFilePath(), v.ctrl->GetDefaultVoicesBundleFilePath());
}

TEST(VoicesCtrl, ACatalogueUpdateFlagsADownloadAndKeepsTheStoredBundle) {
    Voices v;
    v.store("en", sampleBundle());
    auto& parser = v.app.createObject("UpdateDataParser").add<UpdateDataParser>();
    parser.campaignsUpdateData = CampaignsUpdateData{};
    CampaignData camp;
    camp.name = "Dravani";
    camp.voicesBundleLink = "http://127.0.0.1:1/distancelearning/voicesbundlesstorage/en/voices";
    parser.campaignsUpdateData.campaigns.push_back(camp);
    auto& prefs = v.app.service<qb::Preferences>();
    // The selected campaign's name must equal the catalogue entry's name above, as that entry
    // holds the voices link.
    prefs.setText("SelectedCampaignPrefs", "Dravani");
    prefs.setText("CurVoicesBundleLang", "en");
    v.run(0.1);
    // The failed update has to come first. The flag stays once it is set, so in the other order
    // the failed pass would find it already there.
    for (bool success : {false, true}) {
        qb::App::Scope scope(v.app);
        UpdateDataParser::onUpdateFinished.raise(success, "{}");
        EXPECT_EQ(prefs.has("NeedToDownloadVoices"), success);
        // The update only asks for a new bundle; the old file stays usable until a download
        // replaces it.
        EXPECT_TRUE(std::filesystem::exists(v.ctrl->GetCurVoicesBundleFilePath())) << success;
    }
}

// The download against the content server program's core, serving a folder of bundles.
struct Download {
    Download() {
        qb::ContentServerOptions o;
        o.root = dir.path() / "root";
        o.reportsDir = dir.path() / "reports";
        // The server's log goes to a null sink, which keeps its lines out of the test output and
        // apart from the app's captured log.
        o.log = std::make_shared<spdlog::logger>("content", std::make_shared<spdlog::sinks::null_sink_mt>());
        std::filesystem::create_directories(o.root);
        server = std::make_unique<qb::ContentServer>(o);
        // The fatal ASSERT macros return from their function and can't be used in a constructor,
        // hence EXPECT.
        EXPECT_TRUE(server->start());
        // The address is read after start() and given to the app before any frame runs, so no
        // request can go elsewhere.
        v.app.service<ServerRequests>().setBaseAddress(server->url());
    }
    void serve(const std::string& lang, const std::string& data) {
        qb::test::writeFile(dir.path() / "root/distancelearning/voicesbundlesstorage" / lang / "voices", data);
    }
    // Steps on the game clock while the replies come on the wall clock.
    bool runUntil(const std::function<bool()>& done) {
        // A limit in real time, so a reply that never comes fails the test instead of hanging it.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (double t = 0; std::chrono::steady_clock::now() < giveUp; t += 0.02) {
            v.app.step(0.02);
            if (done()) return true;
            // The first 5 game seconds pass at full speed, as they are mostly the controller's
            // start delay. After that each 0.02 s step waits at least 1 ms, otherwise the game
            // clock would run far ahead of the replies.
            if (t > 5) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Members are destroyed in reverse order, so the server stops first, then the app goes, and
    // the folder both rely on goes last.
    qb::test::TempDir dir;
    Voices v;
    std::unique_ptr<qb::ContentServer> server;
};

TEST(VoicesDownload, AFailedLanguageFallsBackToEnglishOnce) {
    Download d;
    // Only English is served, so the request for the selected "ar" gets a 404 and the fall-back
    // has something to find.
    d.serve("en", sampleBundle("en"));
    auto& prefs = d.v.app.service<qb::Preferences>();
    prefs.setText("SelectedLanguagePrefs", "ar");
    prefs.setInt("NeedToDownloadVoices", 1);
    ASSERT_TRUE(d.runUntil([&] { return VoicesHolder::Instance() != nullptr; }));
    EXPECT_TRUE(d.v.log->contains("VOICE Voices asset bundle download error: HTTP/1.1 404 Not Found"));
    // The current bundle language names what was really loaded, not the language the player
    // selected.
    EXPECT_EQ(prefs.getText("CurVoicesBundleLang"), "en");
    EXPECT_FALSE(prefs.has("NeedToDownloadVoices"));
    EXPECT_EQ(qb::test::readFile(d.v.ctrl->GetDefaultVoicesBundleFilePath()), sampleBundle("en"));
    // The failed language must leave no folder behind, or it could be taken for a stored bundle.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(d.v.ctrl->voicesBundlesStorageFolderPath) / "ar"));
}

TEST(VoicesDownload, TheSelectedLanguageIsStoredAndLoaded) {
    Download d;
    d.serve("ro", sampleBundle("ro"));
    auto& prefs = d.v.app.service<qb::Preferences>();
    prefs.setText("SelectedLanguagePrefs", "ro");
    prefs.setInt("NeedToDownloadVoices", 1);
    ASSERT_TRUE(d.runUntil([&] { return VoicesHolder::Instance() != nullptr; }));
    EXPECT_EQ(prefs.getText("CurVoicesBundleLang"), "ro");
    EXPECT_FALSE(prefs.has("NeedToDownloadVoices"));
    EXPECT_EQ(d.v.ctrl->voicesAssetBundle->language(), "ro");
}

TEST(VoicesDownload, ABrokenDownloadKeepsTheStoredBundleAndTheFlag) {
    Download d;
    // The server sends the first 3000 bytes as a complete reply, so the transfer succeeds and only
    // the check of the zip can catch it.
    d.serve("ro", sampleBundle("ro").substr(0, 3000));
    d.v.store("ro", sampleBundle("ro"));
    d.v.store("en", sampleBundle("en"));
    auto& prefs = d.v.app.service<qb::Preferences>();
    prefs.setText("SelectedLanguagePrefs", "ro");
    prefs.setText("CurVoicesBundleLang", "ro");
    prefs.setInt("NeedToDownloadVoices", 1);
    // The holder that appears here comes from the stored Romanian bundle, since the download gave
    // nothing usable.
    ASSERT_TRUE(d.runUntil([&] { return VoicesHolder::Instance() != nullptr; }));
    EXPECT_TRUE(d.v.log->contains("Can't download the Voices asset bundle. Exception: "));
    // The file is compared byte for byte: the new data must be checked before it may replace the
    // old.
    EXPECT_EQ(qb::test::readFile(d.v.ctrl->GetCurVoicesBundleFilePath()), sampleBundle("ro"));
    // The flag stays because the download is still owed.
    EXPECT_TRUE(prefs.has("NeedToDownloadVoices"));
    EXPECT_EQ(d.v.ctrl->voicesAssetBundle->language(), "ro");
}

TEST(VoicesDownload, AnOversizedReplyIsCutOffAsAnError) {
    Download d;
    // One byte over 8 MiB: 8 × 1,048,576 + 1 = 8,388,609 bytes.
    d.serve("ro", std::string((8u << 20) + 1, 'x'));
    d.v.store("en", sampleBundle("en"));
    auto& prefs = d.v.app.service<qb::Preferences>();
    prefs.setText("SelectedLanguagePrefs", "ro");
    prefs.setInt("NeedToDownloadVoices", 1);
    // Waits for the log line and not for a holder, so the checks below see the state in the very
    // frame that reported the error.
    ASSERT_TRUE(d.runUntil([&] { return d.v.log->contains("VOICE Voices asset bundle download error: "); }));
    EXPECT_TRUE(prefs.has("NeedToDownloadVoices"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(d.v.ctrl->voicesBundlesStorageFolderPath) / "ro"));
}

}  // namespace
