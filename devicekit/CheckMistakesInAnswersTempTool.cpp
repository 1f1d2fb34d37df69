/*
 * Finds questions that have answers but no correct one, through two entrances that share
 * FindQuestionsWithMistakes. In the running game a key press checks the loaded quiz and keeps the
 * hits on the component. CheckContent instead collects files under a folder, parses each as a quiz
 * or as a catalogue, and prints the hits while adding up one total. That total and the number of
 * files parsed decide its return value.
 */
#include "devicekit/CheckMistakesInAnswersTempTool.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "content/CampaignsUpdateData.h"
#include "content/Quiz.h"
#include "content/QuizLoader.h"
#include "content/UpdateAPIManager.h"
#include "platform/runtime/App.h"
#include "platform/ui/Input.h"

std::vector<Question> CheckMistakesInAnswersTempTool::FindQuestionsWithMistakes(const std::vector<Question>& questions) {
    std::vector<Question> out;
    for (const auto& q : questions) {
        // Needed because none_of is true for an empty range: without this, a question with no
        // answers at all would be reported.
        if (q.answers.empty()) continue;
        if (std::none_of(q.answers.begin(), q.answers.end(), [](const Answer& a) { return a.isCorrect; }))
            out.push_back(q);
    }
    return out;
}

void CheckMistakesInAnswersTempTool::ShowQuestionsWithMistakesInAnswers() {
    // Cleared before the loader is looked up, so without a loader the list ends empty and does not
    // keep an earlier result.
    questionsWithMistakes.clear();
    auto* loader = QuizLoader::Instance();
    if (!loader) return;
    questionsWithMistakes = FindQuestionsWithMistakes(loader->quiz.questionList);
}

void CheckMistakesInAnswersTempTool::onFrame() {
    auto& input = app().service<qb::Input>();
    if (input.shiftHeld() && input.keyDown(qb::Key::Y)) ShowQuestionsWithMistakesInAnswers();
}

namespace {

// Outside text on a terminal: control characters are shown as "?".
std::string printable(const std::string& s) {
    std::string out = s;
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 letters, would be
    // negative there, pass as below 0x20 and turn into "?".
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

// 64 shifted left by 20 bits is 67,108,864 bytes; a file of exactly that size is still read.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

bool readFile(const std::filesystem::path& p, std::string& text, std::ostream& err) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(p, ec);
    if (ec || size > kMaxFileBytes) {
        err << "check-content: " << p.string() << ": " << (ec ? ec.message() : "larger than 64 MiB") << "\n";
        return false;
    }
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    // A file that could not be opened leaves the stream neither good nor at its end, and is
    // reported here.
    if (!in.good() && !in.eof()) {
        err << "check-content: " << p.string() << ": cannot be read\n";
        return false;
    }
    text = ss.str();
    return true;
}

// Adds to the caller's `count`, so one total runs across all files and languages.
void print(std::ostream& out, const std::string& where, const std::vector<Question>& found, int& count) {
    for (const auto& q : found) {
        out << where << ": question " << q.id << " \"" << printable(q.question.value_or("")) << "\" has "
            << q.answers.size() << " answers and none is correct\n";
        ++count;
    }
}

}  // namespace

int CheckContent(const std::string& dir, std::ostream& out, std::ostream& err) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        err << "check-content: " << dir << " is not a folder\n";
        return 2;
    }
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec) && (it->path().extension() == ".json" || it->path().filename() == "api_json"))
            files.push_back(it->path());
    }
    // Directory iteration has no specified order; sorting keeps the report in the same order from
    // run to run.
    std::sort(files.begin(), files.end());
    int found = 0, read = 0;
    for (const auto& p : files) {
        std::string text;
        if (!readFile(p, text, err)) continue;
        const std::string where = fs::relative(p, dir, ec).string();
        if (p.filename() == "Question.json") {
            auto quiz = Quiz::Read(text);
            if (!quiz.ok()) {
                err << "check-content: " << where << ": " << quiz.error << "\n";
                continue;
            }
            ++read;
            print(out, where, CheckMistakesInAnswersTempTool::FindQuestionsWithMistakes(quiz.value.questionList), found);
            continue;
        }
        // A plain text search before parsing: other JSON files are passed over without an error
        // line and do not count as read.
        if (text.find("\"campaigns\"") == std::string::npos) continue;  // some other record
        auto catalogue = CampaignsUpdateData::Read(text);
        if (!catalogue.ok()) {
            err << "check-content: " << where << ": " << catalogue.error << "\n";
            continue;
        }
        ++read;
        for (const auto& c : catalogue.value.campaigns) {
            // The questions are rebuilt for each translation, so one that lacks a correct answer
            // in two languages is printed and counted twice. The label names both, as in "api_json
            // [Name, en]".
            for (std::size_t k = 0; k < c.translations.size(); ++k) {
                const std::string lang = c.translations[k].language.value_or("?");
                std::vector<Question> questions;
                for (std::size_t i = 0; i < c.questions.size(); ++i)
                    if (auto q = UpdateAPIManager::FillQuestion(c, k, i, lang, "", "")) questions.push_back(std::move(*q));
                print(out, where + " [" + printable(c.name.value_or("")) + ", " + printable(lang) + "]",
                      CheckMistakesInAnswersTempTool::FindQuestionsWithMistakes(questions), found);
            }
        }
    }
    // Keeps "nothing was checked" (2) apart from "checked, none found" (0).
    if (read == 0) {
        err << "check-content: no question file or catalogue under " << dir << "\n";
        return 2;
    }
    out << found << (found == 1 ? " question" : " questions") << " without a correct answer\n";
    return found > 0 ? 1 : 0;
}
