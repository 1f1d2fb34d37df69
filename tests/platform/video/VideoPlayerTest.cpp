// The video player on the game clock: which frame shows at which game time, the end, pause,
// rewind, links, and the files it refuses. The ramp clip has 10 frames at 10 fps; frame k is a
// flat grey of level 20 + 20k.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/runtime/App.h"
#include "platform/ui/Image.h"
#include "platform/video/VideoPlayer.h"
#include "services/content/ContentServer.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string kRamp = (qb::test::testdataDir() / "video/ramp-10f.mp4").string();
const std::string kCorrupt = (qb::test::testdataDir() / "video/corrupt.mp4").string();

// The ramp frame a texture shows, from its grey level; -1 when empty.
int rampFrame(const qb::Texture& t) {
    if (t.empty()) return -1;
    const int grey = t.data()[(t.height() / 2 * t.width() + t.width() / 2) * 4];
    return static_cast<int>(std::lround((grey - 20) / 20.0));
}

struct Player : ::testing::Test {
    qb::App app{qb::AppOptions{.name = "video", .consoleLogLevel = "off"}};
    qb::App::Scope scope{app};
    qb::VideoPlayer& player = app.createObject("player").add<qb::VideoPlayer>();

    // Steps 1 ms frames until a fetched video has arrived (a real server: bounded wall time).
    void arrive() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (player.isLoading() && std::chrono::steady_clock::now() < until) app.step(0.001);
    }
};

TEST_F(Player, EachFrameShowsFromItsOwnTimeAndTheEndComesOnce) {
    player.open(kRamp);
    ASSERT_TRUE(player.isPlaying()) << player.error();
    EXPECT_EQ(player.width(), 64);
    EXPECT_EQ(player.height(), 36);
    // Frames of 30 ms do not line up with the clip's 100 ms: frame k shows from 0.1k on, and
    // the end comes at 1.0 s, after the last frame's own 100 ms.
    std::vector<std::string> seen, expected;
    int ends = 0;
    bool was = false;
    for (int i = 0; i <= 40; ++i) {
        if (i > 0) app.step(0.03);
        const double t = i * 0.03;
        const bool done = t >= 1.0 - 1e-9;
        expected.push_back(std::to_string(std::min(9, static_cast<int>(std::floor(t * 10 + 1e-9)))) +
                           (done ? " end" : ""));
        seen.push_back(std::to_string(rampFrame(*player.texture())) + (player.finished() ? " end" : ""));
        ends += player.finished() && !was;
        was = player.finished();
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player.framesShown(), 10);
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(Player, ALongFrameDecodesEveryPictureAndEndsOnTheLast) {
    player.open(kRamp);
    app.step(5);
    EXPECT_TRUE(player.finished());
    EXPECT_EQ(player.framesShown(), 10);
    EXPECT_EQ(rampFrame(*player.texture()), 9);
}

TEST_F(Player, PauseHoldsTheFrameAndRewindGoesBackToTheFirst) {
    auto& image = app.createObject("view").add<qb::Image>();
    player.setTargetImage(&image);
    player.open(kRamp, false);
    EXPECT_FALSE(player.isPlaying());
    app.run(0.5, 0.05);
    EXPECT_FALSE(player.hasFirstFrame());  // opened without playing: no picture yet
    player.play();
    EXPECT_TRUE(player.hasFirstFrame());
    ASSERT_TRUE(image.sprite());
    EXPECT_EQ(image.sprite()->texture(), player.texture());
    app.run(0.35, 0.05);
    player.pause();
    const int held = rampFrame(*player.texture());
    EXPECT_EQ(held, 3);
    app.run(2, 0.05);
    EXPECT_EQ(rampFrame(*player.texture()), held);
    EXPECT_FALSE(player.finished());
    player.play();
    app.run(1, 0.05);
    EXPECT_TRUE(player.finished());
    player.rewind();
    EXPECT_FALSE(player.finished());
    EXPECT_FALSE(player.isPlaying());  // a finished video has stopped; rewinding keeps it so
    player.play();
    EXPECT_EQ(rampFrame(*player.texture()), 0);
    app.run(0.55, 0.05);
    EXPECT_EQ(rampFrame(*player.texture()), 5);
    player.rewind();  // while playing: on from the first frame at once
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(rampFrame(*player.texture()), 0);
    EXPECT_NEAR(player.time(), 0, 1e-9);
}

TEST_F(Player, TheMuteFlagsAreKeptApart) {
    player.open(kRamp);
    player.setMute(true);
    EXPECT_TRUE(player.mute());
    EXPECT_FALSE(player.audioMuted());
    player.setAudioMuted(true);
    player.setMute(false);
    EXPECT_TRUE(player.audioMuted());
    EXPECT_FALSE(player.mute());
}

TEST_F(Player, SourcesThatAreNoVideoAreRefusedWithAnError) {
    qb::test::TempDir dir;
    qb::test::writeFile(dir.path() / "notes.mp4", "just some text, no video at all");
    qb::test::writeFile(dir.path() / "empty.mp4", "");
    auto& log = app.captureLog();
    struct Row {
        std::string source, why;
    };
    for (const Row& row : {Row{kCorrupt, "no picture stream"}, Row{(dir.path() / "notes.mp4").string(), "not a video"},
                           Row{(dir.path() / "empty.mp4").string(), "not a video"},
                           Row{(dir.path() / "missing.mp4").string(), "not a video"},
                           Row{"concat:" + kRamp + "|" + kRamp, "not a video"},
                           Row{"ftp://127.0.0.1/ramp.mp4", "only http and https links"}}) {
        log.clear();
        player.open(row.source);
        app.run(0.5, 0.05);
        EXPECT_TRUE(player.failed()) << row.source;
        EXPECT_FALSE(player.isPlaying()) << row.source;
        EXPECT_FALSE(player.hasFirstFrame()) << row.source;
        EXPECT_FALSE(player.finished()) << row.source;
        EXPECT_THAT(player.error(), ::testing::HasSubstr(row.why)) << row.source;
        EXPECT_TRUE(log.contains("video " + row.source + " not played: ")) << row.source;
        player.play();  // still nothing
        EXPECT_FALSE(player.isPlaying()) << row.source;
    }
    player.open(kRamp);  // the same player opens a good file afterwards
    EXPECT_TRUE(player.isPlaying());
    EXPECT_FALSE(player.failed());
}

TEST_F(Player, AVideoCutShortPlaysWhatItHoldsAndEnds) {
    // The question sample (30 frames) with its last 40 % cut off: its index promises frames
    // that are not there.
    qb::test::TempDir dir;
    const std::string whole = qb::test::readFile(qb::test::sourceDir() / "samples/content/media/dravani/videos/question.mp4");
    qb::test::writeFile(dir.path() / "cut.mp4", whole.substr(0, whole.size() * 6 / 10));
    player.open((dir.path() / "cut.mp4").string());
    ASSERT_TRUE(player.isPlaying()) << player.error();
    app.run(4, 0.05);
    EXPECT_TRUE(player.finished());
    EXPECT_GT(player.framesShown(), 0);
    EXPECT_LT(player.framesShown(), 30);
}

TEST_F(Player, ALinkPlaysOnceItHasArrivedAndAFailedFetchIsRefused) {
    qb::ContentServerOptions o;
    o.root = qb::test::testdataDir();
    o.log = app.logger();
    qb::ContentServer server(o);
    ASSERT_TRUE(server.start());
    player.open(server.url() + "/video/ramp-10f.mp4");
    EXPECT_TRUE(player.isLoading());
    arrive();
    ASSERT_TRUE(player.isPlaying()) << player.error();
    EXPECT_EQ(rampFrame(*player.texture()), 0);
    app.run(0.5, 0.05);
    EXPECT_EQ(rampFrame(*player.texture()), 5);

    auto& log = app.captureLog();
    const std::string missing = server.url() + "/video/none.mp4";
    player.open(missing);
    arrive();
    EXPECT_TRUE(player.failed());
    EXPECT_TRUE(log.contains("video " + missing + " not played: the fetch failed"));
}

}  // namespace

namespace {

// Small videos decode on one thread; larger ones get more, within the cap and the machine.
TEST(VideoDecoderThreads, FollowThePictureSizeWithinTheCapAndTheCores) {
    struct Case {
        int w, h;
        unsigned cores;
        int threads;
    };
    const Case cases[] = {
        {320, 180, 16, 1},  {640, 360, 16, 1},  {641, 360, 16, 2},  {1280, 720, 16, 4},
        {1920, 1080, 16, 8}, {4096, 4096, 16, 8}, {1920, 1080, 3, 3}, {1920, 1080, 0, 1},
        {0, 0, 16, 1},       {-5, 100, 16, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " on " + std::to_string(c.cores));
        EXPECT_EQ(qb::VideoDecoder::threadsFor(c.w, c.h, c.cores), c.threads);
    }
}

}  // namespace
