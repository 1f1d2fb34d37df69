// Decoding the sample tutorial video (10 s, 640x360, 25 fps) in the headless player, stepped
// one video frame per App frame so that every picture is decoded and converted, beside the
// ffmpeg program decoding the same file to its null output, in one run. Frames per second of
// wall time, with the decoder threads chosen from the picture size (ffmpeg: its own choice) and
// with one thread each.
//
//   bench_video [file] [passes]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/runtime/App.h"
#include "platform/video/VideoPlayer.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Frames per second of the headless player over passes plays of the file; 0 when it fails.
double player(const std::string& file, int passes, int threads, long* frames) {
    qb::App app(qb::AppOptions{.name = "bench", .consoleLogLevel = "error"});
    qb::App::Scope scope(app);
    auto& p = app.createObject("player").add<qb::VideoPlayer>();
    p.setDecoderThreads(threads);
    p.open(file, false);
    if (!p.isOpen()) {
        std::fprintf(stderr, "bench_video: %s\n", p.error().c_str());
        return 0;
    }
    *frames = 0;
    const auto start = Clock::now();
    for (int i = 0; i < passes; ++i) {
        p.rewind();
        p.play();
        while (!p.finished()) app.step(0.04);
        *frames += p.framesShown();
    }
    return static_cast<double>(*frames) / seconds(start);
}

// Frames per second of `ffmpeg -f null -` decoding the file passes times in one process; < 0
// when the program is not there.
double ffmpeg(const std::string& file, int passes, int threads, long frames) {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) return -1;
    std::string cmd = "ffmpeg -hide_banner -nostats -loglevel error -stream_loop " + std::to_string(passes - 1);
    if (threads > 0) cmd += " -threads " + std::to_string(threads);
    cmd += " -i '" + file + "' -an -f null -";
    const auto start = Clock::now();
    if (std::system(cmd.c_str()) != 0) return -1;
    return static_cast<double>(frames) / seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string file = argc > 1 ? argv[1] : QB_SOURCE_DIR "/samples/content/media/dravani/videos/tutorial.mp4";
    const int passes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 8;
    std::printf("video decoding, %s, %d passes\n", file.c_str(), passes);
    std::printf("%-10s %14s %14s %8s\n", "threads", "player fps", "ffmpeg fps", "ratio");
    for (int threads : {0, 1}) {
        long frames = 0;
        const double ours = player(file, passes, threads, &frames);
        if (ours <= 0) return 1;
        const double theirs = ffmpeg(file, passes, threads, frames);
        const char* label = threads == 0 ? "by size" : "1";
        if (theirs < 0)
            std::printf("%-10s %14.0f %14s %8s  (ffmpeg is not installed)\n", label, ours, "-", "-");
        else
            std::printf("%-10s %14.0f %14.0f %7.2fx\n", label, ours, theirs, ours / theirs);
    }
    return 0;
}
