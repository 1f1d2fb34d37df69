// An off-screen 1080 x 1920 screen with 200 images (plain, rounded, sprite, nine-sliced) and
// 100 wrapped labels in Noto Sans, drawn 100 times. The baseline is clearing the same surface
// and copying it once (what presenting an empty frame costs); the figure is the ratio. Beside it
// a frame in which nothing changed, as a share of the full redraw.
#include <benchmark/benchmark.h>

#include <chrono>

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

void BM_DrawScreen(benchmark::State& state) {
    Screen s;
    double baseline = clearAndCopyMs();
    double ms = 0;
    std::size_t drawn = 0;
    for (auto _ : state) {
        ms = fullRedrawMs(s);
        drawn = s.app.service<qb::Renderer>().lastDrawCount();
    }
    state.counters["ms_per_frame"] = ms;
    state.counters["baseline_ms"] = baseline;
    state.counters["ratio_to_clear_copy"] = ms / baseline;
    state.counters["elements"] = static_cast<double>(drawn);
}

// A frame in which nothing changed (layout and the comparison of what would be painted
// included), against a full redraw of the same screen in the same run.
void BM_UnchangedFrame(benchmark::State& state) {
    Screen s;
    double full = fullRedrawMs(s);
    auto& r = s.app.service<qb::Renderer>();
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
}

}  // namespace

BENCHMARK(BM_ClearAndCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DrawScreen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnchangedFrame)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
