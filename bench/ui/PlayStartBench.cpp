// `play` from start to its first frame in the window (services, scene, first draw and present),
// beside a bare SDL2 program that opens a window of the same size and draws one text with
// SDL2_ttf; the figure is the ratio. Also the peak RSS of the process after play's first frame.
// Needs a display: run it under xvfb-run (`xvfb-run -a build/bench/ui/bench_play_start`).
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <string>

#include "app/PlaySession.h"
#include "app/Settings.h"
#include "platform/render/Window.h"
#include "platform/runtime/App.h"

namespace {

constexpr int kW = 540, kH = 960;

double bareSdlMs() {
    auto t0 = std::chrono::steady_clock::now();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return -1;
    TTF_Init();
    SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kW, kH, SDL_WINDOW_SHOWN);
    if (!w) {
        TTF_Quit();
        SDL_Quit();
        return -1;
    }
    TTF_Font* font = TTF_OpenFont("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", 32);
    SDL_Surface* screen = SDL_GetWindowSurface(w);
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 20, 20, 60));
    if (font) {
        SDL_Surface* text = TTF_RenderUTF8_Blended(font, "quizbingo", SDL_Color{255, 255, 255, 255});
        SDL_BlitSurface(text, nullptr, screen, nullptr);
        SDL_FreeSurface(text);
    }
    SDL_UpdateWindowSurface(w);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (font) TTF_CloseFont(font);
    SDL_DestroyWindow(w);
    TTF_Quit();
    SDL_Quit();
    return ms;
}

double playFirstFrameMs(double& rssMiB) {
    auto t0 = std::chrono::steady_clock::now();
    std::string error;
    auto settings = qb::Settings::load(std::string(QB_SOURCE_DIR) + "/resources", "", "", &error);
    settings->set("logLevel", "off");
    qb::PlayOptions o;
    o.width = kW;
    o.height = kH;
    qb::PlaySession s(o, *settings);
    if (!s.start(&error)) return -1;
    s.frame(1.0 / 60);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    rssMiB = static_cast<double>(u.ru_maxrss) / 1024.0;
    return ms;
}

void BM_PlayToFirstFrame(benchmark::State& state) {
    double bare = 0, play = 0, rss = 0;
    for (auto _ : state) {
        bare = bareSdlMs();
        play = playFirstFrameMs(rss);
    }
    if (play < 0 || bare < 0) {
        state.SkipWithError("no window (run under xvfb-run)");
        return;
    }
    state.counters["bare_sdl_ms"] = bare;
    state.counters["play_ms"] = play;
    state.counters["ratio"] = play / bare;
    state.counters["peak_rss_mib"] = rss;
}

}  // namespace

BENCHMARK(BM_PlayToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
