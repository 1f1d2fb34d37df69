/*
 * Checks that clips load from files with the right lengths, that bad ones are refused with a
 * logged reason, and that a source's state follows its app and reaches the mixer. The sound driver
 * is replaced once for the whole run; then the fixture writes a quarter-second WAV, loads it and
 * puts it on each source it makes. Whether a source is playing depends on the game clock, which
 * moves only through step() and run(), so expected times are sums of the steps taken.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioSource.h"
#include "tests/support/TestSupport.h"

using namespace qb;

namespace {

// Tests run without a sound card: the dummy driver plays into nothing.
class DummyDriver : public ::testing::Environment {
public:
    // Runs before the first test, and so before they open the sound output, which is when SDL
    // reads the variable. The final 1 replaces a value already set in the shell.
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};
// The constant exists so that the registration runs during static initialisation, ahead of the
// tests. GoogleTest takes ownership of the environment and deletes it.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new DummyDriver);

// A 16-bit PCM WAV file of a quiet tone.
std::string writeWav(const std::string& path, int rate, int channels, int frames) {
    // Samples are interleaved: each frame holds one value per channel, the same in all of them.
    std::vector<std::int16_t> samples;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<std::int16_t>(3000 * std::sin(2 * 3.14159265 * 440 * i / rate)));
    // Two bytes per sample: 11025 stereo frames make 22050 samples and 44100 bytes.
    const std::uint32_t data = static_cast<std::uint32_t>(samples.size() * 2);
    std::ofstream f(path, std::ios::binary);
    // Numbers go out in the machine's own byte order, which is the WAV order on a little-endian
    // machine.
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    // The size counts what follows this field: 4 bytes for WAVE, 8 + 16 for the format chunk and 8
    // for the data chunk's header, 36 in all, plus the samples.
    u32(36 + data);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(static_cast<std::uint16_t>(channels));
    u32(static_cast<std::uint32_t>(rate));
    // Bytes per second: 44100 × 2 channels × 2 bytes = 176400 for the stereo clip. The next field
    // is the size of one frame, 4 bytes.
    u32(static_cast<std::uint32_t>(rate * channels * 2));
    u16(static_cast<std::uint16_t>(channels * 2));
    u16(16);
    f.write("data", 4);
    u32(data);
    f.write(reinterpret_cast<const char*>(samples.data()), data);
    return path;
}

class Audio : public ::testing::Test {
protected:
    test::TempDir dir;
    App app;
    std::shared_ptr<AudioClip> quarter;  // 0.25 s at the output's own rate: no resampling

    void SetUp() override {
        // 11025 frames at 44100 per second last exactly 0.25 s.
        quarter = AudioClip::load(writeWav(dir.str() + "/quarter.wav", 44100, 2, 11025), app.log());
        ASSERT_TRUE(quarter);
    }
    // Each call makes a new object in the app, which owns the source; the clip is shared between
    // them.
    AudioSource& source(const std::string& name = "src") {
        auto& s = app.createObject(name).add<AudioSource>();
        s.setClip(quarter);
        return s;
    }
};

}  // namespace

TEST_F(Audio, ClipsLoadFromWavAndOggWithTheirLengths) {
    // Compared exactly, since 0.25 has an exact binary form and nothing is resampled. The mono
    // clip, 11025 / 22050 = 0.5 s, is converted to the output's rate and needs a tolerance.
    EXPECT_EQ(quarter->length(), 0.25);
    EXPECT_EQ(quarter->name(), "quarter");
    auto mono = AudioClip::load(writeWav(dir.str() + "/mono.wav", 22050, 1, 11025), app.log());
    ASSERT_TRUE(mono);
    EXPECT_NEAR(mono->length(), 0.5, 0.001);
    auto ogg = AudioClip::load((test::sourceDir() / "tests/platform/audio/data/tone-half-second.ogg").string(), app.log());
    ASSERT_TRUE(ogg);
    EXPECT_NEAR(ogg->length(), 0.5, 0.005);
    EXPECT_NE(AudioOutput::acquire(), nullptr);
    EXPECT_EQ(AudioOutput::acquire()->driver(), "dummy");
}

TEST_F(Audio, ABrokenOrMissingClipIsNotMadeAndTheReasonIsLogged) {
    auto& log = app.captureLog();
    EXPECT_EQ(AudioClip::load(dir.str() + "/none.wav", app.log()), nullptr);
    std::ofstream(dir.str() + "/junk.ogg") << "not a sound at all";
    EXPECT_EQ(AudioClip::load(dir.str() + "/junk.ogg", app.log()), nullptr);
    EXPECT_EQ(AudioClip::fromMemory("empty", nullptr, 0, app.log()), nullptr);
    EXPECT_TRUE(log.contains("none.wav"));
    EXPECT_TRUE(log.contains("junk.ogg"));
    // Three failed loads, three errors: each failure is logged once.
    EXPECT_EQ(log.countAtLeast(spdlog::level::err), 3u);
}

TEST_F(Audio, PlayingFollowsTheGameClockAndTheClipsLength) {
    auto& s = source();
    // Time passes before play(), so the position has to count from the start of playing and not
    // from the app's zero.
    app.step(0.1);
    s.play();
    EXPECT_TRUE(s.isPlaying());
    app.step(0.1);
    EXPECT_NEAR(s.time(), 0.1, 1e-9);
    app.step(0.1);
    EXPECT_TRUE(s.isPlaying());  // 0.2 s in
    app.step(0.05);
    EXPECT_FALSE(s.isPlaying());  // 0.25 s: over, whatever the sound card did
    EXPECT_EQ(s.time(), 0);

    s.setLoop(true);
    s.play();
    // 1.0 s is four rounds of 0.25 s, so the position is back at the start.
    app.run(1.0, 0.1);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.0, 1e-9);  // four rounds exactly
    app.step(0.1);
    s.setLoop(false);  // ends with the round it is in
    app.step(0.1);
    EXPECT_TRUE(s.isPlaying());
    app.step(0.05);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(Audio, MuteEnabledAndVolumeAreExactInTheStateAndInTheMixer) {
    auto& s = source();
    s.setVolume(0.5f);
    s.play();
    EXPECT_EQ(s.volume(), 0.5f);
    EXPECT_EQ(s.outputVolume(), 0.5f);
    // The mixer's scale ends at 128, so 0.5 becomes 64.
    EXPECT_EQ(s.mixerVolume(), 64);

    s.setMute(true);  // muted: still playing, heard at 0
    EXPECT_TRUE(s.mute());
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.volume(), 0.5f);
    EXPECT_EQ(s.outputVolume(), 0.0f);
    EXPECT_EQ(s.mixerVolume(), 0);
    s.setMute(false);
    EXPECT_EQ(s.mixerVolume(), 64);

    s.setVolume(0.5f * 0.2f);  // ducked under voice chat
    EXPECT_EQ(s.volume(), 0.1f);
    // 0.1 × 128 = 12.8, which is rounded to 13 and not cut to 12.
    EXPECT_EQ(s.mixerVolume(), 13);
    // Values above 1 are held at 1, which is 128 in the mixer.
    s.setVolume(1.5f);
    EXPECT_EQ(s.volume(), 1.0f);
    EXPECT_EQ(s.mixerVolume(), 128);

    auto& log = app.captureLog();
    s.setEnabled(false);  // stops it, and a disabled source does not play
    EXPECT_FALSE(s.enabled());
    EXPECT_FALSE(s.isPlaying());
    // -1 means that the source has nothing playing in the mixer, unlike 0, which is playing but
    // muted.
    EXPECT_EQ(s.mixerVolume(), -1);
    s.play();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(log.contains("disabled"));
    s.setEnabled(true);
    // Enabling alone does not resume what disabling stopped; that takes the play-on-enable
    // setting.
    EXPECT_FALSE(s.isPlaying());
    s.setPlayOnEnable(true);  // a music channel: switched on again, it plays
    s.setEnabled(false);
    s.setEnabled(true);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.mixerVolume(), 128);
    // Switched off again, or activating the object below would start the clip.
    s.setPlayOnEnable(false);
    s.object().setActive(false);
    EXPECT_FALSE(s.isPlaying());
    s.object().setActive(true);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(Audio, OneShotsPlayBesideTheClipAndStopEndsBoth) {
    auto& s = source();
    auto longer = AudioClip::silent("pause", 1.0);
    s.playOneShot(longer);
    EXPECT_TRUE(s.isPlaying());
    // isPlaying() counts one-shots as well; isPlayingClip() looks only at the source's own clip.
    EXPECT_FALSE(s.isPlayingClip());
    EXPECT_EQ(s.clip(), quarter);  // a one-shot leaves the clip alone
    app.step(0.5);
    EXPECT_TRUE(s.isPlaying());
    app.step(0.5);
    EXPECT_FALSE(s.isPlaying());

    s.play();
    s.playOneShot(longer);
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    s.playOneShot(nullptr);  // nothing to play: logged, harmless
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(Audio, TheScenesActiveSourcesComeWithTheirHideFlags) {
    auto& a = source("a");
    auto& b = source("b");
    auto& c = source("c");
    auto& d = source("d");
    b.setHideFlags(AudioSource::kHideInLists);
    c.setEnabled(false);          // a disabled source on an active object is listed
    d.object().setActive(false);  // an inactive object's is not
    auto list = AudioSource::activeSources(app);
    // Three of the four sources, in the order they were made. Hidden ones are listed too and carry
    // their flag, so the caller decides what to leave out.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], &a);
    EXPECT_EQ(list[1], &b);
    EXPECT_EQ(list[2], &c);
    EXPECT_EQ(list[1]->hideFlags(), AudioSource::kHideInLists);
    EXPECT_EQ(list[0]->hideFlags(), AudioSource::kHideNone);
}

TEST_F(Audio, EachAppKeepsItsOwnClock) {
    App other;
    auto& mine = source();
    auto& theirs = other.createObject("src").add<AudioSource>();
    theirs.setClip(quarter);
    mine.play();
    theirs.play();
    // 0.3 s is past the clip's 0.25 s, but only for the app that was stepped; the other source is
    // still at its start.
    app.step(0.3);
    EXPECT_FALSE(mine.isPlaying());
    EXPECT_TRUE(theirs.isPlaying());
    other.step(0.3);
    EXPECT_FALSE(theirs.isPlaying());
}
