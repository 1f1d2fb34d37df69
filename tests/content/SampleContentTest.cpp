// The built-in default questions and the sample content that the local content server serves
// are read by the game's own readers and hold what the game needs.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json/Json.h"
#include "content/UITextHolder.h"

#include "content/CampaignsUpdateData.h"
#include "content/Quiz.h"
#include "content/UpdateAPIManager.h"
#include "platform/runtime/Log.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The files end with a line break; the writer's text has none.
std::string withoutFinalNewline(std::string s) {
    // Only one line break goes, so a file ending in two still differs from the writer's text. The
    // test for empty comes first because back() on an empty string is undefined.
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// rfind with position 0 can match only at the start, which makes it a prefix test. It checks the
// eight signature bytes and does not decode the picture.
bool isPng(const fs::path& p) { return qb::test::readFile(p).rfind("\x89PNG\r\n\x1a\n", 0) == 0; }

// These codes are compared with each campaign's languages as a set, so their order is free there.
// They are also the file names of the terms and privacy texts.
const std::vector<std::string> kLanguages = {"ar", "bg", "en", "ro", "ru"};

// The scene's screen-text list: the catalogue gives each identifier, the built-in file one text
// per identifier in its order.
const std::vector<std::string>& kScreenTextIds = UITextHolder::DefaultIdentifiers();

TEST(BuiltInTexts, HoldOneTextPerScreenTextOfTheScene) {
    auto texts = qb::json::read<UIInterfaceText>(qb::test::readFile(qb::test::sourceDir() / "resources/Quiz/UIText.json"));
    ASSERT_TRUE(texts.ok()) << texts.error;
    // Texts are matched to identifiers by position alone. One text too few or too many would shift
    // the ones after it to the wrong label, so the sizes must be equal.
    ASSERT_EQ(texts.value.textContent.size(), kScreenTextIds.size());
    for (const auto& t : texts.value.textContent) EXPECT_TRUE(t && !t->empty());
}

TEST(DefaultQuestions, ReadAndHoldFourCategoriesOfTenWithBuiltInPictures) {
    const fs::path file = qb::test::sourceDir() / "resources/Quiz/DefaultQuestions.json";
    const std::string text = qb::test::readFile(file);
    auto r = Quiz::Read(text);
    // Reading and writing back must give the same bytes, so an edit by hand that changes spacing
    // or key order fails here even if the questions are right.
    ASSERT_TRUE(r.ok()) << r.error;
    // The file is exactly what the question-file writer would write.
    EXPECT_EQ(r.value.ToJson(), withoutFinalNewline(text));

    std::map<int, int> perCode;
    // Starts below any valid code, so the first question passes the order check.
    int previous = -1;
    bool general = false;
    for (const Question& q : r.value.questionList) {
        // The fatal checks on the optionals come first, because categoryName is dereferenced
        // further down.
        ASSERT_TRUE(q.question && !q.question->empty()) << q.id;
        ASSERT_TRUE(q.categoryName) << q.id;
        // The code is held twice, as text and as a number, and the two must agree: "3" with 3.
        EXPECT_EQ(q.catgryCode, std::to_string(q.typeIndex)) << q.id;
        EXPECT_GE(q.typeIndex, previous) << "ordered by code";
        previous = q.typeIndex;
        ++perCode[q.typeIndex];
        general = general || q.categoryName->find("General") != std::string::npos;
        // Default questions carry no picture path of their own; their pictures are the ones per
        // category checked below.
        EXPECT_EQ(q.spritePath, std::nullopt);
        ASSERT_GE(q.answers.size(), 2u);
        EXPECT_EQ(std::count_if(q.answers.begin(), q.answers.end(), [](const Answer& a) { return a.isCorrect; }), 1);
        // rightAnswer is an index into the answers. Going through at() makes an index out of range
        // throw, and a negative one turns into a huge number and throws too. With exactly one
        // correct answer counted above, this ties the index to that answer.
        EXPECT_TRUE(q.answers.at(static_cast<std::size_t>(q.rightAnswer)).isCorrect) << q.id;
    }
    EXPECT_GE(perCode.size(), 4u);
    int code = 1;
    // The map iterates in rising key order, so comparing with a running counter finds gaps: codes
    // 1, 2, 4 fail at the third step, where 4 meets 3.
    for (auto& [c, n] : perCode) {
        // Codes 1..n: the quiz stage asks for category index + 1.
        EXPECT_EQ(c, code++);
        EXPECT_GE(n, 10) << "code " << c;
        const fs::path pictures = qb::test::sourceDir() / "resources/Quiz/Categories";
        EXPECT_TRUE(isPng(pictures / (std::to_string(c) + ".png"))) << c;
        EXPECT_TRUE(isPng(pictures / "Icons" / (std::to_string(c) + ".png"))) << c;
    }
    EXPECT_TRUE(general) << "a category whose name holds \"General\" backs the quiz stage's fall-back";
}

class SampleCatalogue : public ::testing::Test {
protected:
    // Runs anew for each test of the fixture. A fatal failure here makes the test body be skipped,
    // so the tests can take catalogue_ as read.
    void SetUp() override {
        root_ = qb::test::sourceDir() / "samples/content";
        text_ = qb::test::readFile(root_ / "api/v1/campaigns.json");
        // The reader's log is captured because a catalogue can be accepted and still draw
        // complaints; one line at warning level or above fails the set-up.
        auto lines = std::make_shared<qb::LogCapture>();
        spdlog::logger log("sample", lines);
        auto r = CampaignsUpdateData::Read(text_, &log);
        ASSERT_TRUE(r.ok()) << r.error;
        ASSERT_EQ(lines->countAtLeast(spdlog::level::warn), 0u);
        catalogue_ = std::move(r.value);
    }
    // "{{BASE_URL}}/media/x.png" names samples/content/media/x.png.
    void expectServed(const std::optional<std::string>& link, const std::string& what) {
        // A link must be present but may be empty, which means there is no picture. Only a link
        // with text is followed to a file, and the prefix check has to pass before substr cuts it
        // off.
        ASSERT_TRUE(link) << what;
        if (link->empty()) return;
        const std::string prefix = "{{BASE_URL}}/";
        ASSERT_EQ(link->rfind(prefix, 0), 0u) << what << ": " << *link;
        EXPECT_TRUE(isPng(root_ / link->substr(prefix.size()))) << what << ": " << *link;
    }
    fs::path root_;
    std::string text_;
    CampaignsUpdateData catalogue_;
};

// Sample files must stay in the writer's exact form, as with the default questions.
TEST_F(SampleCatalogue, WritesBackToTheSameText) { EXPECT_EQ(catalogue_.ToJson(), withoutFinalNewline(text_)); }

TEST_F(SampleCatalogue, FilterKeepsExactlyTheTwoCampaignsOfThisGame) {
    ASSERT_EQ(catalogue_.campaigns.size(), 3u);
    // FilterCampaigns changes the catalogue it is given, so each filtering starts from its own
    // copy. The two results, 2 and 1, add up to the 3 campaigns in the file.
    CampaignsUpdateData kept = catalogue_;
    FilterCampaigns(kept, "B2B", "Pelv-Tarnvale");
    ASSERT_EQ(kept.campaigns.size(), 2u);
    EXPECT_EQ(kept.campaigns[0].name, "Dravani");
    EXPECT_EQ(kept.campaigns[0].id, 6);
    EXPECT_EQ(kept.campaigns[1].name, "Tarnvale Harbour");
    // Under the other distribution model only the dropped one would stay.
    CampaignsUpdateData other = catalogue_;
    FilterCampaigns(other, "B2C", "Pelv-Tarnvale");
    ASSERT_EQ(other.campaigns.size(), 1u);
    EXPECT_EQ(other.campaigns[0].name, "Riverside Classroom");
}

TEST_F(SampleCatalogue, EveryCampaignIsCompleteInEveryLanguage) {
    for (const CampaignData& c : catalogue_.campaigns) {
        const std::string name = c.name.value_or("?");
        std::vector<std::string> langs;
        for (const auto& t : c.translations) {
            // langs records the campaign's own language order, and every list below is measured
            // against it.
            langs.push_back(t.language.value_or(""));
            EXPECT_TRUE(t.name && !t.name->empty()) << name;
            // Pointers are listed so that the loop does not copy the optional strings.
            for (const auto* link : {&t.logo, &t.backgroundImage, &t.splashScreenImage, &t.tutorBonusGameImage})
                expectServed(*link, name + " media");
        }
        ASSERT_EQ(std::set<std::string>(langs.begin(), langs.end()),
                  std::set<std::string>(kLanguages.begin(), kLanguages.end()))
            << name;
        // Per-language lists follow the campaign's language order.
        auto inOrder = [&](const auto& list, const std::string& what) {
            ASSERT_EQ(list.size(), langs.size()) << name << ": " << what;
            for (std::size_t k = 0; k < langs.size(); ++k) EXPECT_EQ(list[k].language, langs[k]) << name << ": " << what;
        };
        ASSERT_GE(c.characters.size(), 4u) << name;
        for (std::size_t p = 0; p < c.characters.size(); ++p) {
            const CharacterUpdateData& ch = c.characters[p];
            // Character codes count from 1 in list order: the character at index 0 has code "1".
            EXPECT_EQ(ch.code, std::to_string(p + 1)) << name;
            expectServed(ch.image, name + " character");
            inOrder(ch.translations, "character " + ch.name.value_or(""));
        }
        ASSERT_GE(c.questions.size(), 30u) << name;
        int withPicture = 0;
        for (const QuestionsUpdateData& q : c.questions) {
            const std::string what = "question " + std::to_string(q.id);
            inOrder(q.translations, what);
            // Fatal, since the next line dereferences the category.
            ASSERT_TRUE(q.category) << what;
            inOrder(q.category->translations, what + " category");
            for (const auto& t : q.translations) {
                EXPECT_TRUE(t.text && !t.text->empty()) << what;
                expectServed(t.image, what);
            }
            // Adds 1 when the first language's image link has text. Empty links are allowed, so
            // this count is what shows that a campaign has question pictures at all.
            withPicture += q.translations[0].image && !q.translations[0].image->empty();
            ASSERT_GE(q.answers.size(), 2u) << what;
            for (const auto& a : q.answers) inOrder(a.translations, what + " answer");
        }
        EXPECT_GT(withPicture, 0) << name;
        ASSERT_FALSE(c.textTips.empty()) << name;
        for (const auto& tip : c.textTips) inOrder(tip.translations, "text tip");
        ASSERT_FALSE(c.imageTips.empty()) << name;
        for (const auto& tip : c.imageTips) {
            inOrder(tip.translations, "image tip");
            for (const auto& t : tip.translations) expectServed(t.image, name + " image tip");
        }
        std::set<std::string> ids;
        for (const auto& ui : c.userInterfaceTexts) {
            ids.insert(ui.identifier.value_or(""));
            inOrder(ui.translations, "screen text " + ui.identifier.value_or(""));
            for (const auto& t : ui.translations) EXPECT_TRUE(t.text && !t.text->empty());
        }
        // Looks for missing identifiers only; a campaign may give further ones.
        for (const std::string& id : kScreenTextIds) EXPECT_TRUE(ids.count(id)) << name << " lacks " << id;
    }
}

TEST_F(SampleCatalogue, EveryQuestionFillsInEveryLanguageWithACategoryCode) {
    CampaignsUpdateData kept = catalogue_;
    // Only the campaigns this game keeps are filled, the same two as in the filter test.
    FilterCampaigns(kept, "B2B", "Pelv-Tarnvale");
    for (const CampaignData& c : kept.campaigns) {
        // After a download the selection is the first campaign language.
        const std::string selected = *c.translations[0].language;
        std::set<int> used;
        // k is the language index and i the question index, so each question is filled once per
        // language while the selected language stays the first one.
        for (std::size_t k = 0; k < c.translations.size(); ++k) {
            for (std::size_t i = 0; i < c.questions.size(); ++i) {
                // The two folders are made-up paths; the test looks only at whether a picture path
                // is set.
                auto q = UpdateAPIManager::FillQuestion(c, k, i, selected, "/s/QuestionsImgs", "/s/QuestionsVideos");
                ASSERT_TRUE(q) << *c.name << " " << k << " " << i;
                // Codes lie between 1 and the number of characters, the range that the "1", "2",
                // ... character codes cover.
                EXPECT_GE(q->typeIndex, 1);
                EXPECT_LE(q->typeIndex, static_cast<int>(c.characters.size()));
                EXPECT_TRUE(q->categoryName && q->question);
                for (const Answer& a : q->answers) EXPECT_TRUE(a.answer && !a.answer->empty());
                EXPECT_TRUE(q->answers.at(static_cast<std::size_t>(q->rightAnswer)).isCorrect);
                // A picture path is set exactly when this language's image link has text. The link
                // is dereferenced without a check because the completeness test requires it to be
                // present.
                EXPECT_EQ(q->spritePath.has_value(), !c.questions[i].translations[k].image->empty());
                used.insert(q->typeIndex);
            }
        }
        // With every code between 1 and n, n different codes mean that none is unused: with four
        // characters, used must be 1, 2, 3 and 4.
        EXPECT_EQ(used.size(), c.characters.size()) << "every character has questions";
    }
}

TEST(SampleContent, TermsAndPrivacyTextsForEveryLanguage) {
    const fs::path root = qb::test::sourceDir() / "samples/content";
    for (const std::string& lang : kLanguages) {
        // The folder names must keep this spelling and mixed case, because the terms screen
        // requests these same paths.
        for (const char* folder : {"termsandConditions", "privacypolicy"}) {
            const fs::path p = root / folder / (lang + ".txt");
            ASSERT_TRUE(fs::exists(p)) << p;
            // More than 100 bytes are required, so an empty or stub file fails.
            EXPECT_GT(fs::file_size(p), 100u) << p;
        }
    }
}

}  // namespace
