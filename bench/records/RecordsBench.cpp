// Reading and writing a large catalogue (50 campaigns x 5 languages x 500 questions) with
// qb::json::read and qb::json::writeIndented, against a bare nlohmann::json parse and dump of the
// same text in the same run; the document road (parse + fromJson, toJson + write) for comparison.
//
//   build/bench/records/bench_records [--benchmark_min_time=...]
//
// After the runs it prints the ratios to the bare parse and dump.
#include <cstdio>
#include <map>
#include <unistd.h>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "content/CampaignsUpdateData.h"
#include "platform/json/Json.h"

namespace {

// The order matters: text() uses the same index into kWord, and the loops below run over exactly
// these five entries. A new language needs an entry in both arrays and a higher bound in each
// loop.
const char* const kLangs[] = {"en", "ar", "bg", "ro", "ru"};
// A word per language, so the texts carry the scripts the real catalogue carries.
const char* const kWord[] = {"question", "سؤال", "въпрос", "întrebare", "вопрос"};

// text(0, "tip", 2) gives "question tip 2 question question". Only the language word changes with
// lang, while what stays in English.
std::string text(int lang, const std::string& what, int n) {
    return std::string(kWord[lang]) + " " + what + " " + std::to_string(n) + " " + kWord[lang] + " " + kWord[lang];
}

// Everything derives from the loop counters, so each run of the program measures the same text.
// With 50 campaigns and 500 questions it holds 25,000 questions, 100,000 answers and 500,000
// answer translations, which makes the answers the largest group of records.
CampaignsUpdateData makeCatalogue(int campaigns, int questions) {
    CampaignsUpdateData cat;
    const std::string base = "http://127.0.0.1:8080/media/";
    for (int c = 0; c < campaigns; ++c) {
        CampaignData cd;
        cd.id = c + 1;
        cd.name = "Campaign " + std::to_string(c);
        cd.adsActive = c % 2 == 0;
        cd.voicesBundleLink = "";
        // Campaigns 0, 3, 6 and so on get "B2C", the others "B2B".
        cd.distributionModel = c % 3 ? "B2B" : "B2C";
        cd.compatibleGames = {"Pelv-Tarnvale", "Other"};
        for (int l = 0; l < 5; ++l) {
            CampaignTranslations t;
            t.language = kLangs[l];
            t.name = text(l, "campaign", c);
            t.description = text(l, "description of the campaign", c);
            t.logo = base + std::to_string(c) + "/logo.png";
            t.backgroundImage = base + std::to_string(c) + "/background.png";
            t.splashScreenImage = base + std::to_string(c) + "/splash.png";
            t.tutorBonusGameImage = base + std::to_string(c) + "/tutorial.png";
            t.backgroundVideo = "";
            t.serverTutorialVideo = "";
            t.clientTutorialVideo = "";
            cd.translations.push_back(t);
        }
        // These names, "Category 0" to "Category 4", are the ones the questions below use for
        // their categories.
        for (int k = 0; k < 5; ++k) {
            CharacterUpdateData ch;
            ch.name = "Category " + std::to_string(k);
            ch.code = std::to_string(k + 1);
            ch.image = base + std::to_string(c) + "/characters/" + std::to_string(k + 1) + ".png";
            for (int l = 0; l < 5; ++l)
                ch.translations.push_back(CharacterTranslations{kLangs[l], text(l, "category", k), text(l, "about", k)});
            cd.characters.push_back(ch);
        }
        for (int t = 0; t < 4; ++t) {
            TextTipsUpdateData tip;
            tip.text = text(0, "tip", t);
            for (int l = 0; l < 5; ++l) tip.translations.push_back(TextTipsTranslations{kLangs[l], text(l, "tip", t)});
            cd.textTips.push_back(tip);
            UIUpdateData ui;
            ui.identifier = "screenText" + std::to_string(t);
            for (int l = 0; l < 5; ++l) ui.translations.push_back(UITranslations{kLangs[l], text(l, "screen", t)});
            cd.userInterfaceTexts.push_back(ui);
        }
        for (int q = 0; q < questions; ++q) {
            QuestionsUpdateData qd;
            // Question 7 of campaign 3 gets id 3007. Ids stay unique only up to 1000 questions per
            // campaign, after which they would run into those of the next one.
            qd.id = c * 1000 + q;
            qd.question = text(0, "text", q);
            // Only every fourth question, starting with 0, carries an image link. The others have
            // an empty string there, so the text mixes filled and empty fields.
            for (int l = 0; l < 5; ++l)
                qd.translations.push_back(QuestionTranslations{
                    kLangs[l], text(l, "text", q), q % 4 ? "" : base + std::to_string(c) + "/q" + std::to_string(q) + ".png",
                    ""});
            // Hides the catalogue of the same name until the end of this loop body. The push_back
            // after the loop means the catalogue again.
            CategoryAPI cat;
            // Ids run from 10 to 14 and repeat: question 7 gets id 12 and the name "Category 2".
            cat.id = 10 + q % 5;
            cat.name = "Category " + std::to_string(q % 5);
            for (int l = 0; l < 5; ++l) cat.translations.push_back(NameTranslation{kLangs[l], text(l, "category", q % 5)});
            qd.category = cat;
            for (int a = 0; a < 4; ++a) {
                AnswerUpdateData ad;
                ad.answer = text(0, "answer", a);
                // Exactly one of the four answers is correct, and its place moves with the
                // question: for question 6 it is answer 2.
                ad.isCorrect = a == q % 4;
                for (int l = 0; l < 5; ++l) ad.translations.push_back(AnswerTranslations{kLangs[l], text(l, "answer", a)});
                qd.answers.push_back(ad);
            }
            cd.questions.push_back(qd);
        }
        cat.campaigns.push_back(cd);
    }
    return cat;
}

// Built on the first call and then shared by all benchmarks, so they work on the same data and the
// cost of building is paid once.
const CampaignsUpdateData& catalogue() {
    static const CampaignsUpdateData c = makeCatalogue(50, 500);
    return c;
}
// The text comes from the project's own writer, and both the record reads and the bare parse take
// it as input. That makes their times comparable.
const std::string& catalogueText() {
    static const std::string t = qb::json::writeIndented(catalogue());
    return t;
}
// The first call pulls in the whole chain: catalogue, text, then the parsed document. BM_BareDump
// makes that call before its loop, so none of it is timed.
const nlohmann::json& bareDocument() {
    static const nlohmann::json j = nlohmann::json::parse(catalogueText());
    return j;
}

void BM_RecordsRead(benchmark::State& state) {
    const std::string& t = catalogueText();
    for (auto _ : state) {
        auto r = qb::json::read<CampaignsUpdateData>(t);
        // An error marked here also keeps the run out of the reporter's table of times, so no
        // ratio is printed from a failed read.
        if (!r.ok() || r.value.campaigns.size() != 50) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.size()));
}

// The yardstick for both ways of reading. The tree is freed at the end of each iteration, so the
// time includes its destruction as well as the parse.
void BM_BareParse(benchmark::State& state) {
    const std::string& t = catalogueText();
    for (auto _ : state) {
        auto j = nlohmann::json::parse(t);
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.size()));
}

void BM_RecordsWrite(benchmark::State& state) {
    const CampaignsUpdateData& c = catalogue();
    std::size_t size = 0;
    for (auto _ : state) {
        std::string s = qb::json::writeIndented(c);
        // The length is known only after writing, so it is kept from the last iteration to work
        // out the throughput below.
        size = s.size();
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void BM_DocumentRead(benchmark::State& state) {
    const std::string& t = catalogueText();
    for (auto _ : state) {
        // The document and the records made from it are both built inside the loop, so the time
        // covers the two steps together, unlike BM_RecordsRead, which goes from text to records in
        // one call.
        auto doc = qb::json::parse(t);
        auto r = qb::json::fromJson<CampaignsUpdateData>(doc.value);
        if (!r.ok() || r.value.campaigns.size() != 50) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.size()));
}

void BM_DocumentWrite(benchmark::State& state) {
    const CampaignsUpdateData& c = catalogue();
    std::size_t size = 0;
    for (auto _ : state) {
        // The document is a temporary built anew in each iteration, so the conversion is timed
        // along with the writing.
        std::string s = qb::json::writeIndented(qb::json::toJson(c));
        size = s.size();
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void BM_BareDump(benchmark::State& state) {
    // Fetched before the loop, so only the dump is timed. BM_DocumentWrite, by contrast, pays for
    // building its document each time.
    const nlohmann::json& j = bareDocument();
    std::size_t size = 0;
    for (auto _ : state) {
        std::string s = j.dump(2);
        size = s.size();
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

// The function names are also the keys main uses to look up times, so a renamed benchmark needs
// the same change in the ratio calls. All six share one unit, which the reporter stores without
// converting.
BENCHMARK(BM_RecordsRead)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_RecordsWrite)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_BareDump)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_DocumentRead)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_DocumentWrite)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Console output as usual, plus the time per iteration of each run for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colour is used only when standard output is a terminal, so output sent to a file or pipe has
    // no colour codes in it.
    RatioReporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // With --benchmark_repetitions the median stands for the run, not the spread.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            // The key is the bare function name, without the suffix that MinTime adds to the
            // displayed name, so main can find it. A later report for the same name overwrites the
            // earlier one, and the median of repeated runs comes after the single runs.
            if (r.iterations > 0 && !r.error_occurred)
                ms[r.run_name.function_name] = r.GetAdjustedRealTime();  // in the run's unit (ms)
        }
        // Without this call the usual console table would not appear.
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize takes out the options it knows, so anything left over is a mistake on the command
    // line and ends the program before the catalogue is built.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Asking for the text here builds the catalogue before the first benchmark starts.
    std::printf("catalogue text: %.1f MB, %zu campaigns\n", static_cast<double>(catalogueText().size()) / 1e6,
                catalogue().campaigns.size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* a, const char* b) {
        auto ia = reporter.ms.find(a), ib = reporter.ms.find(b);
        // A benchmark that was filtered out or failed has no entry, and its ratio is left out. The
        // last test prevents a division by zero.
        if (ia == reporter.ms.end() || ib == reporter.ms.end() || ib->second <= 0) return;
        // Above 1 means the first is slower: 300 ms against 200 ms prints 1.50x.
        std::printf("%s / %s: %.2fx (%.1f ms vs %.1f ms)\n", a, b, ia->second / ib->second, ia->second, ib->second);
    };
    // Reads are compared with the bare parse and writes with the bare dump, so each pair does work
    // in the same direction.
    ratio("BM_RecordsRead", "BM_BareParse");
    ratio("BM_RecordsWrite", "BM_BareDump");
    ratio("BM_DocumentRead", "BM_BareParse");
    ratio("BM_DocumentWrite", "BM_BareDump");
    benchmark::Shutdown();
    return 0;
}
