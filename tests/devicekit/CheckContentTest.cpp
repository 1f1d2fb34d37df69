// The developer tool over content folders: `quizbingo check-content DIR` on the sample content
// with a question planted without a correct answer, and on stored question files.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Runs the built quizbingo program as a child process and judges its check-content command by exit
// code and printed text alone. Each test lays out a folder, hands its path to checkContent and
// matches phrases in the returned Run. The exit codes told apart are 0 for no findings, 1 for
// findings and 2 for a folder with no content to check.
struct Run {
    int code;
    std::string out;
};

Run checkContent(const std::string& dir) {
    // popen captures only standard output, so 2>&1 brings error text into the same string. The
    // single quotes keep a folder path with spaces as one argument.
    const std::string cmd = (qb::test::binaryDir() / "app" / "quizbingo").string() + " check-content '" + dir + "' 2>&1";
    Run r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    while (auto n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
    // The pipe has been read to its end by now, so the child cannot be stuck on a full pipe while
    // pclose waits for it. A child ended by a signal has no exit code and is reported as -1.
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

const fs::path kSamples = fs::path(QB_SOURCE_DIR) / "samples" / "content";

TEST(CheckContent, TheSampleContentIsCleanAndAPlantedQuestionIsFoundInEveryLanguage) {
    auto clean = checkContent(kSamples.string());
    EXPECT_EQ(clean.code, 0) << clean.out;
    EXPECT_THAT(clean.out, ::testing::HasSubstr("0 questions without a correct answer"));

    qb::test::TempDir dir;
    fs::create_directories(fs::path(dir.str()) / "api" / "v1");
    nlohmann::json catalogue = nlohmann::json::parse(std::ifstream(kSamples / "api" / "v1" / "campaigns.json"));
    auto& q = catalogue["campaigns"][0]["questions"][2];
    for (auto& a : q["answers"]) a["isCorrect"] = false;
    const int id = q["id"].get<int>();
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before the tool starts.
    std::ofstream(fs::path(dir.str()) / "api" / "v1" / "campaigns.json") << catalogue.dump(2);

    auto planted = checkContent(dir.str());
    EXPECT_EQ(planted.code, 1) << planted.out;
    const std::string campaign = catalogue["campaigns"][0]["name"].get<std::string>();
    // The same question is reported once for each translation of the campaign, so the expected
    // total is the number of translations.
    const auto languages = catalogue["campaigns"][0]["translations"].size();
    EXPECT_THAT(planted.out, ::testing::HasSubstr("[" + campaign + ", en]: question " + std::to_string(id) + " \""));
    EXPECT_THAT(planted.out,
                ::testing::HasSubstr(std::to_string(languages) + " questions without a correct answer"));
}

TEST(CheckContent, StoredQuestionFilesAreCheckedAndBrokenOnesReported) {
    qb::test::TempDir dir;
    const fs::path lang = fs::path(dir.str()) / "UpdateData" / "Camp" / "en";
    fs::create_directories(lang);
    std::ofstream(lang / "Question.json") << R"({"questionList":[
        {"id":7,"question":"No right\u001b[2J answer","answers":[{"answer":"a","isCorrect":false},{"answer":"b","isCorrect":false}]},
        {"id":8,"question":"Fine","answers":[{"answer":"a","isCorrect":true}]},
        {"id":9,"question":"No answers","answers":[]}]})";
    fs::create_directories(fs::path(dir.str()) / "UpdateData" / "Camp" / "ro");
    std::ofstream(fs::path(dir.str()) / "UpdateData" / "Camp" / "ro" / "Question.json") << "[not json";
    auto r = checkContent(dir.str());
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_THAT(r.out, ::testing::HasSubstr("UpdateData/Camp/en/Question.json: question 7 \"No right?[2J answer\""));
    EXPECT_THAT(r.out, ::testing::Not(::testing::HasSubstr("question 8")));
    // A question with no answers at all is not a finding, which leaves question 7 alone in the
    // total.
    EXPECT_THAT(r.out, ::testing::Not(::testing::HasSubstr("question 9")));
    EXPECT_THAT(r.out, ::testing::HasSubstr("UpdateData/Camp/ro/Question.json"));
    EXPECT_THAT(r.out, ::testing::HasSubstr("1 question without a correct answer"));
}

TEST(CheckContent, AFolderWithoutContentIsAnError) {
    qb::test::TempDir dir;
    EXPECT_EQ(checkContent(dir.str()).code, 2);
    EXPECT_EQ(checkContent(dir.str() + "/missing").code, 2);
}

}  // namespace
