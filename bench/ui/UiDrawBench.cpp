// An off-screen 1080 x 1920 screen with 200 images (plain, rounded, sprite, nine-sliced, each
// in its own colour) and 100 wrapped labels in Noto Sans, drawn 100 times, on the renderer's
// four painting threads and on one. The baseline is
// clearing the same surface and copying it once (what presenting an empty frame costs); the
// figure is the ratio, with the bytes of composed pictures the renderer keeps for it. Beside it
// a frame in which nothing changed, as a share of the full redraw.
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/render/Rasterizer.h"
#include "platform/render/Renderer.h"
#include "platform/runtime/App.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiObjects.h"

namespace {

constexpr int kW = 1080, kH = 1920, kFrames = 100;

struct Screen {
    qb::App app{qb::AppOptions{.name = "bench", .consoleLogLevel = "off"}};
    Screen() {
        app.screen().width = kW;
        app.screen().height = kH;
        qb::Canvas& canvas = qb::createCanvas(app, "Canvas", {kW, kH});
        auto tex = std::make_shared<qb::Texture>(128, 128);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                tex->setPixel(x, y, qb::Color::rgba8(x * 2, y * 2, 128, (x / 16 + y / 16) % 2 ? 255 : 160));
        auto sprite = qb::Sprite::whole(tex);
        auto sliced = qb::Sprite::create(tex, {0, 0, 128, 128}, {0.5f, 0.5f}, 100, {16, 16, 16, 16});
        for (int i = 0; i < 200; ++i) {
            float x = 54 + static_cast<float>(i % 10) * 108, y = 48 + static_cast<float>(i / 10) * 96;
            auto& rt = qb::createElement(app, "Img", canvas.object(), {x - kW / 2.0f, y - kH / 2.0f}, {100, 88});
            auto& img = rt.object().add<qb::Image>();
            img.setColor(qb::Color::rgba8(40 + i % 200, 90, 200 - i % 150));
            switch (i % 4) {
                case 0: break;
                case 1: img.setCornerRadius(20); break;
                case 2: img.setSprite(sprite); break;
                case 3:
                    img.setSprite(sliced);
                    img.setType(qb::ImageType::Sliced);
                    break;
            }
        }
        for (int i = 0; i < 100; ++i) {
            float x = 270 + static_cast<float>(i % 2) * 540, y = 40 + static_cast<float>(i / 2) * 38;
            auto& rt = qb::createElement(app, "Label", canvas.object(), {x - kW / 2.0f, y - kH / 2.0f}, {520, 36});
            auto& l = rt.object().add<qb::Label>();
            l.setText("Question " + std::to_string(i) + ": which river is the longest?");
            l.setFontSize(24);
            l.setColor(qb::Color::white());
        }
        app.service<qb::Renderer>().drawFrame();  // glyph caches and layouts warm
    }
};

double clearAndCopyMs() {
    qb::Texture surface(kW, kH), copy(kW, kH);
    qb::Rasterizer r(surface), c(copy);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) {
        r.clear(qb::Color::rgba8(0, 0, static_cast<std::uint8_t>(i)));
        c.copy(surface);
        benchmark::DoNotOptimize(copy.data());
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / kFrames;
}

void BM_ClearAndCopy(benchmark::State& state) {
    double ms = 0;
    for (auto _ : state) ms = clearAndCopyMs();
    state.counters["ms_per_frame"] = ms;
}

// A full redraw: one image changes colour every frame, so the whole screen is painted again.
double fullRedrawMs(Screen& s) {
    auto& r = s.app.service<qb::Renderer>();
    auto* first = s.app.findComponent<qb::Image>();
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) {
        first->setColor(qb::Color::rgba8(static_cast<std::uint8_t>(i), 90, 200));
        benchmark::DoNotOptimize(r.drawFrame().data());
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / kFrames;
}

// The baseline and the redraw are timed in turns, and the fastest of each taken: the machine is
// shared, and the least disturbed run of each is the one to compare.
void BM_DrawScreen(benchmark::State& state) {
    Screen s;
    double baseline = 1e30, ms = 1e30;
    std::size_t drawn = 0, cached = 0;
    double oneThread = 1e30;
    auto& r = s.app.service<qb::Renderer>();
    for (auto _ : state) {
        baseline = std::min(baseline, clearAndCopyMs());
        ms = std::min(ms, fullRedrawMs(s));
        r.setPaintThreads(1);
        oneThread = std::min(oneThread, fullRedrawMs(s));
        r.setPaintThreads(4);
        drawn = r.lastDrawCount();
        cached = r.drawCache().bytes();
    }
    state.counters["ms_per_frame"] = ms;
    state.counters["baseline_ms"] = baseline;
    state.counters["ratio_to_clear_copy"] = ms / baseline;
    state.counters["one_thread_ms"] = oneThread;
    state.counters["one_thread_ratio"] = oneThread / baseline;
    state.counters["elements"] = static_cast<double>(drawn);
    state.counters["cache_kib"] = static_cast<double>(cached) / 1024;
}

// A frame in which nothing changed (layout and the comparison of what would be painted
// included), against a full redraw of the same screen in the same run.
void BM_UnchangedFrame(benchmark::State& state) {
    Screen s;
    auto& r = s.app.service<qb::Renderer>();
    double full = fullRedrawMs(s);
    r.setPaintThreads(1);
    const double fullOneThread = fullRedrawMs(s);
    r.setPaintThreads(4);
    r.drawFrame();
    double ms = 0;
    bool kept = true;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) {
            benchmark::DoNotOptimize(r.drawFrame().data());
            kept = kept && r.lastFrameKept();
        }
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / kFrames;
    }
    if (!kept) state.SkipWithError("an unchanged frame was painted again");
    state.counters["ms_per_frame"] = ms;
    state.counters["full_redraw_ms"] = full;
    state.counters["ratio_to_full_redraw"] = ms / full;
    state.counters["ratio_to_one_thread_redraw"] = ms / fullOneThread;
}

// SDL's own software renderer drawing the same screen into a surface of the same size: the 200
// images as filled rectangles and copies of a 128 x 128 texture, the 100 texts as textures of
// SDL2_ttf's blended text (made once, as a cache of rendered labels would).
void BM_SdlRendererSameScreen(benchmark::State& state) {
    double baseline = clearAndCopyMs();
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    if (!r || TTF_Init() != 0) {
        state.SkipWithError("no SDL software renderer");
        return;
    }
    SDL_Surface* pic = SDL_CreateRGBSurfaceWithFormat(0, 128, 128, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            static_cast<Uint32*>(pic->pixels)[y * 128 + x] =
                SDL_MapRGBA(pic->format, static_cast<Uint8>(x * 2), static_cast<Uint8>(y * 2), 128, (x / 16 + y / 16) % 2 ? 255 : 160);
    SDL_Texture* tex = SDL_CreateTextureFromSurface(r, pic);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_FreeSurface(pic);
    TTF_Font* font = TTF_OpenFont("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", 24);
    std::vector<SDL_Texture*> texts;
    for (int i = 0; i < 100 && font; ++i) {
        std::string t = "Question " + std::to_string(i) + ": which river is the longest?";
        SDL_Surface* ts = TTF_RenderUTF8_Blended(font, t.c_str(), SDL_Color{255, 255, 255, 255});
        texts.push_back(SDL_CreateTextureFromSurface(r, ts));
        SDL_FreeSurface(ts);
    }
    double ms = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            SDL_SetRenderDrawColor(r, 0, 0, static_cast<Uint8>(f), 255);
            SDL_RenderClear(r);
            for (int i = 0; i < 200; ++i) {
                SDL_Rect dst{4 + (i % 10) * 108, kH - (48 + (i / 10) * 96) - 44, 100, 88};
                if (i % 4 < 2) {
                    SDL_SetRenderDrawColor(r, static_cast<Uint8>(40 + i % 200), 90, static_cast<Uint8>(200 - i % 150), 255);
                    SDL_RenderFillRect(r, &dst);
                } else {
                    SDL_RenderCopy(r, tex, nullptr, &dst);
                }
            }
            for (std::size_t i = 0; i < texts.size(); ++i) {
                int w = 0, h = 0;
                SDL_QueryTexture(texts[i], nullptr, nullptr, &w, &h);
                SDL_Rect dst{10 + static_cast<int>(i % 2) * 540, kH - (40 + static_cast<int>(i / 2) * 38) - 18, w, h};
                SDL_RenderCopy(r, texts[i], nullptr, &dst);
            }
            SDL_RenderPresent(r);
            benchmark::DoNotOptimize(target->pixels);
        }
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / kFrames;
    }
    for (auto* t : texts) SDL_DestroyTexture(t);
    if (font) TTF_CloseFont(font);
    SDL_DestroyTexture(tex);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(target);
    TTF_Quit();
    state.counters["ms_per_frame"] = ms;
    state.counters["baseline_ms"] = baseline;
    state.counters["ratio_to_clear_copy"] = ms / baseline;
}

}  // namespace

BENCHMARK(BM_ClearAndCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DrawScreen)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UnchangedFrame)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SdlRendererSameScreen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
