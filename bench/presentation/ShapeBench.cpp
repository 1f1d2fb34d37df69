// Every Arabic text of the sample catalogue (questions, answers, screen texts, tips), shaped and
// laid out right to left line by line on a 900-unit label in the game's font, per label, beside
// ICU's bare shaping and bidi reordering (u_shapeArabic, then ubidi) of the same strings in the
// same run. The ratio of the two is printed at the end.
#include <benchmark/benchmark.h>
#include <unicode/ubidi.h>
#include <unicode/ushape.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/runtime/App.h"
#include "platform/text/ArabicShaper.h"
#include "platform/ui/FixedAdvanceFont.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiObjects.h"
#include "presentation/RtlText.h"

namespace {

// Recurses through arrays and objects and keeps strings that contain Arabic, in document order and
// with repeats. Iterating a JSON object this way yields its values, so keys are not collected;
// numbers, booleans and null match neither branch.
void collect(const nlohmann::json& j, std::vector<std::string>& out) {
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (qb::text::hasArabic(s)) out.push_back(s);
    } else if (j.is_structured()) {
        for (const auto& v : j) collect(v, out);
    }
}

// The list is built on the first call and shared from then on, so the benchmarks work on the same
// strings. Parsing is told not to throw: a file that is absent or malformed gives a discarded
// value, which collect passes over, and the list comes back empty.
const std::vector<std::string>& texts() {
    static const std::vector<std::string> all = [] {
        std::ifstream in(QB_SAMPLES_DIR "/api/v1/campaigns.json");
        std::stringstream ss;
        ss << in.rdbuf();
        std::vector<std::string> out;
        collect(nlohmann::json::parse(ss.str(), nullptr, false), out);
        return out;
    }();
    return all;
}

// UTF-16 needs no more units than UTF-8 needs bytes, so the byte count plus a terminator is enough
// room. Five two-byte Arabic letters get a buffer of 11 units, which is then cut to 5.
std::u16string utf16(const std::string& s) {
    std::u16string out(s.size() + 1, u'\0');
    int32_t n = 0;
    UErrorCode st = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &n, s.data(),
                  static_cast<int32_t>(s.size()), &st);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

void BM_BareIcu(benchmark::State& state) {
    // The same work ICU does for us, from UTF-8 in to UTF-8 out, with nothing around it.
    UBiDi* bidi = ubidi_open();
    // The buffers live outside the loop so that their capacity is reused from string to string.
    std::u16string shaped, visual;
    std::string out;
    long labels = 0;
    for (auto _ : state) {
        for (const auto& s : texts()) {
            const std::u16string in = utf16(s);
            UErrorCode st = U_ZERO_ERROR;
            shaped.assign(in.size(), u'\0');
            // Grow-shrink lets the result differ in length from the input: lam followed by alef
            // becomes a single ligature unit. From here on n, not in.size(), is the length of the
            // text.
            const int32_t n = u_shapeArabic(reinterpret_cast<const UChar*>(in.data()), static_cast<int32_t>(in.size()),
                                            reinterpret_cast<UChar*>(shaped.data()), static_cast<int32_t>(shaped.size()),
                                            U_SHAPE_LETTERS_SHAPE | U_SHAPE_LENGTH_GROW_SHRINK, &st);
            // The bidi object refers to the shaped buffer rather than copying it, so that buffer
            // must stay unchanged until the reordered text is written. The first strong character
            // sets the paragraph direction, left to right if there is none.
            ubidi_setPara(bidi, reinterpret_cast<const UChar*>(shaped.data()), n, UBIDI_DEFAULT_LTR, nullptr, &st);
            visual.assign(static_cast<std::size_t>(n) + 8, u'\0');
            const int32_t m = ubidi_writeReordered(bidi, reinterpret_cast<UChar*>(visual.data()),
                                                   static_cast<int32_t>(visual.size()), UBIDI_DO_MIRRORING, &st);
            // One UTF-16 unit takes at most three UTF-8 bytes, and a surrogate pair takes four for
            // two units, so m * 3 is enough: 10 units get 30 bytes.
            out.assign(static_cast<std::size_t>(m) * 3, '\0');
            int32_t len = 0;
            u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &len, reinterpret_cast<const UChar*>(visual.data()),
                        m, &st);
            benchmark::DoNotOptimize(out.data());
            ++labels;
        }
    }
    ubidi_close(bidi);
    state.counters["labels"] = static_cast<double>(labels);
}

void BM_ShapeOnly(benchmark::State& state) {
    long labels = 0;
    for (auto _ : state) {
        for (const auto& s : texts()) {
            benchmark::DoNotOptimize(qb::text::shapeArabic(s));
            ++labels;
        }
    }
    state.counters["labels"] = static_cast<double>(labels);
}

// The game's font (real glyph advances and kerning), or the fixed-advance font, which leaves the
// cost of our own steps around ICU and the line breaking.
void ShapeAndReverse(benchmark::State& state, bool gameFont) {
    qb::App app(qb::AppOptions{.name = "bench", .seed = 1, .consoleLogLevel = "off"});
    auto& canvas = qb::createCanvas(app, "UI");
    auto& rt = qb::createElement(app, "Label", canvas.object(), {}, {900, 200});
    auto& label = rt.object().add<qb::Label>();
    label.setFontSize(40);
    // Set before the timed loop, so building the fixed-advance font is not part of the cost per
    // label.
    if (!gameFont) label.setFont(qb::FixedAdvanceFont::make(0.5f));
    long labels = 0;
    for (auto _ : state) {
        for (const auto& s : texts()) {
            rtl::FixInto(label, s, false, false);
            benchmark::DoNotOptimize(label.text().data());
            ++labels;
        }
    }
    state.counters["labels"] = static_cast<double>(labels);
}

void BM_ShapeAndReverseOnLabel(benchmark::State& state) { ShapeAndReverse(state, true); }
void BM_ShapeAndReverseFixedFont(benchmark::State& state) { ShapeAndReverse(state, false); }

// Prints the usual console table and also keeps the time per label of each benchmark, which main
// needs for its ratios after the runs are over.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nsPerLabel;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            auto it = r.counters.find("labels");
            // A run without a positive label count is left out, which also keeps the division
            // below from dividing by zero.
            if (it == r.counters.end() || it->second.value <= 0) continue;
            // Both figures are totals over the iterations of the run, so their quotient does not
            // depend on the iteration count: 2 s over 1,000,000 labels is 2000 ns. A later run of
            // the same function replaces the earlier value.
            nsPerLabel[r.run_name.function_name] = r.real_accumulated_time * 1e9 / it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

BENCHMARK(BM_BareIcu)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ShapeOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ShapeAndReverseOnLabel)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ShapeAndReverseFixedFont)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Looking up a name that did not run, for example because of a filter, inserts 0. The check on
    // icu below then prints no ratios at all. These strings must match the benchmark function
    // names, since the reporter uses those as keys.
    const double icu = reporter.nsPerLabel["BM_BareIcu"];
    std::printf("\n%zu Arabic labels of the sample catalogue\n", texts().size());
    for (const char* name : {"BM_ShapeOnly", "BM_ShapeAndReverseFixedFont", "BM_ShapeAndReverseOnLabel"}) {
        const double ns = reporter.nsPerLabel[name];
        if (icu > 0) std::printf("%-28s %8.0f ns a label, %.2fx bare ICU (%.0f ns)\n", name, ns, ns / icu, icu);
    }
    return 0;
}
