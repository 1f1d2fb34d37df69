// How a catalogue question becomes a question-file record, and how its category code is found.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/Quiz.h"
#include "content/UpdateAPIManager.h"
#include "platform/runtime/Log.h"

namespace {

using Texts = std::vector<std::pair<std::string, std::string>>;  // (language, text)

// Translations keep the order given here. That order matters: the code lookup takes a character's
// name by position and does not look at the language beside it.
CharacterUpdateData character(std::string name, std::string code, Texts names) {
    CharacterUpdateData c;
    c.name = std::move(name);
    c.code = std::move(code);
    for (auto& [lang, n] : names) c.translations.push_back(CharacterTranslations{lang, n, std::nullopt});
    return c;
}

// The order of langs defines the position k used throughout these tests. The fixed name "Dravani"
// turns up again as a folder in the expected media paths.
CampaignData campaign(std::vector<std::string> langs, std::vector<CharacterUpdateData> characters) {
    CampaignData c;
    c.id = 6;
    c.name = "Dravani";
    for (auto& l : langs) {
        CampaignTranslations t;
        t.language = l;
        c.translations.push_back(t);
    }
    c.characters = std::move(characters);
    return c;
}

CategoryAPI category(int id, std::string name, Texts names) {
    CategoryAPI c;
    c.id = id;
    c.name = std::move(name);
    for (auto& [lang, n] : names) c.translations.push_back(NameTranslation{lang, n});
    return c;
}

// The first argument is the default text, used when the language asked for has no usable
// translation.
AnswerUpdateData answer(std::string text, bool correct, Texts translations) {
    AnswerUpdateData a;
    a.answer = std::move(text);
    a.isCorrect = correct;
    for (auto& [lang, t] : translations) a.translations.push_back(AnswerTranslations{lang, t});
    return a;
}

QuestionsUpdateData question(int id, std::vector<QuestionTranslations> translations, std::optional<CategoryAPI> cat,
                             std::vector<AnswerUpdateData> answers) {
    QuestionsUpdateData q;
    q.id = id;
    // The default text is the first translation's, or none for an empty list. It has to be copied
    // before the list is moved away on the next line.
    q.question = translations.empty() ? std::nullopt : translations[0].text;
    q.translations = std::move(translations);
    q.category = std::move(cat);
    q.answers = std::move(answers);
    return q;
}

// A campaign in English and Russian with three characters.
CampaignData enRu() {
    CampaignData c = campaign({"en", "ru"}, {
                                                character("Animals", "1", {{"en", "Animals"}, {"ru", "Животные"}}),
                                                character("Space", "2", {{"en", "Space"}, {"ru", "Космос"}}),
                                                character("Geography", "07", {{"en", "Geography"}, {"ru", "География"}}),
                                            });
    // Both questions share this category. Its name equals the English name of the character with
    // code 2, which is where the expected code comes from.
    CategoryAPI space = category(12, "Space", {{"en", "Space"}, {"ru", "Космос"}});
    c.questions = {
        // 0: both languages, a picture and a video, the second answer right.
        question(101,
                 {{"en", "Closest planet to the Sun?", "http://h/q101.png", "http://h/q101.mp4"},
                  {"ru", "Ближайшая к Солнцу планета?", "http://h/q101.png", "http://h/q101.mp4"}},
                 space,
                 {answer("Venus", false, {{"en", "Venus"}, {"ru", "Венера"}}),
                  answer("Mercury", true, {{"en", "Mercury"}, {"ru", "Меркурий"}})}),
        // 1: English only, no media.
        question(102, {{"en", "Largest planet?", "", ""}}, space, {answer("Jupiter", true, {{"en", "Jupiter"}})}),
    };
    return c;
}

const char* const kImgs = "/p/UpdateData/QuestionsImgs";
const char* const kVids = "/p/UpdateData/QuestionsVideos";

// k is the position of the language in the campaign and i that of the question. selected is the
// language whose names decide the category code; it need not be language k. The result is empty
// when no record is to be written.
std::optional<Question> fill(const CampaignData& c, std::size_t k, std::size_t i, std::string selected = "en",
                             spdlog::logger* log = nullptr) {
    return UpdateAPIManager::FillQuestion(c, k, i, selected, kImgs, kVids, log);
}

TEST(FillQuestion, FieldsForEachLanguage) {
    const CampaignData c = enRu();
    auto en = fill(c, 0, 0);
    ASSERT_TRUE(en);
    EXPECT_EQ(en->id, 101);
    EXPECT_EQ(en->question, "Closest planet to the Sun?");
    // The question's position in the campaign, not its id, which is 101. The same number becomes
    // the media file name, 0.png and 0.mp4.
    EXPECT_EQ(en->index, 0);
    EXPECT_EQ(en->categoryID, 12);
    EXPECT_EQ(en->categoryName, "Space");
    // "Space" equals the name at position 0 of the second character, whose code text "2" becomes
    // the number 2.
    EXPECT_EQ(en->typeIndex, 2);
    EXPECT_EQ(en->catgryCode, "2");
    // The path is put together from the root, the campaign name, the language and the position.
    // The picture's address contributes no more than the fact that there is one.
    EXPECT_EQ(en->spritePath, "/p/UpdateData/QuestionsImgs/Dravani/en/0.png");
    EXPECT_EQ(en->videoPath, "/p/UpdateData/QuestionsVideos/Dravani/en/0.mp4");
    ASSERT_EQ(en->answers.size(), 2u);
    EXPECT_EQ(en->answers[1].answer, "Mercury");
    EXPECT_TRUE(en->answers[1].isCorrect);
    // The position of the right answer, counted from 0.
    EXPECT_EQ(en->rightAnswer, 1);
    EXPECT_EQ(en->bonus, 0.0f);
    EXPECT_EQ(en->time, 0.0f);

    auto ru = fill(c, 1, 0);
    ASSERT_TRUE(ru);
    EXPECT_EQ(ru->question, "Ближайшая к Солнцу планета?");
    // The category name shown is the one for language k, although the code was looked up with "en"
    // selected.
    EXPECT_EQ(ru->categoryName, "Космос");
    EXPECT_EQ(ru->answers[0].answer, "Венера");
    // Same file name, another language folder.
    EXPECT_EQ(ru->spritePath, "/p/UpdateData/QuestionsImgs/Dravani/ru/0.png");
    EXPECT_EQ(ru->videoPath, "/p/UpdateData/QuestionsVideos/Dravani/ru/0.mp4");

    // The question without a Russian translation is not written for Russian.
    EXPECT_FALSE(fill(c, 1, 1));
    auto plain = fill(c, 0, 1);
    ASSERT_TRUE(plain);
    // An empty media address gives no path at all, so a reader is not sent to a file that was
    // never fetched.
    EXPECT_EQ(plain->spritePath, std::nullopt);
    EXPECT_EQ(plain->videoPath, std::nullopt);
    // Written, the unused slots are there as null.
    const std::string text = Quiz{{*plain}}.ToJson();
    EXPECT_NE(text.find("\"audio\": null"), std::string::npos);
    EXPECT_NE(text.find("\"quest_sprite\": null"), std::string::npos);
    EXPECT_NE(text.find("\"videoPath\": null"), std::string::npos);
    EXPECT_NE(text.find("\"spritePath\": null"), std::string::npos);

    // Out of range positions build nothing.
    EXPECT_FALSE(fill(c, 2, 0));
    EXPECT_FALSE(fill(c, 0, 2));
}

// Per-language lists are taken by position: a list with no more than k entries lacks language k
// even when one of its entries is in that language.
TEST(FillQuestion, ShortListsCountAsLackingTheLanguage) {
    CampaignData c = enRu();
    // Russian translation present, but the list has one entry only (position 0 <= k = 1).
    c.questions = {question(103, {{"ru", "Только по-русски", "http://h/x.png", ""}},
                            category(12, "Space", {{"en", "Space"}}),
                            {answer("Default", true, {{"ru", "Русский"}}),
                             answer("Second", false, {{"en", "Second"}, {"ru", "Второй"}})})};
    auto ru = fill(c, 1, 0);
    ASSERT_TRUE(ru);
    // The record is still made, but without a text. Question 102 above has no Russian entry and
    // gives no record; here a Russian entry exists, so the question counts for Russian, while its
    // place in a list of one entry keeps the text from being used.
    EXPECT_EQ(ru->question, std::nullopt);
    EXPECT_EQ(ru->spritePath, std::nullopt);
    EXPECT_EQ(ru->categoryName, std::nullopt);
    // The list has one entry, which is not more than k = 1, so the default text is used even
    // though that entry is Russian.
    EXPECT_EQ(ru->answers[0].answer, "Default");
    // Two entries are enough for k = 1, so the Russian text is found.
    EXPECT_EQ(ru->answers[1].answer, "Второй");
}

// The rows are filled for k = 1, Russian. Once an answer's list has more than k entries it is
// searched by language, so the entry need not stand at position k; a missing or empty text falls
// back to the default.
TEST(FillQuestion, AnswerRules) {
    struct Row {
        const char* name;
        std::vector<AnswerUpdateData> answers;
        int rightAnswer;
        std::vector<std::optional<std::string>> texts;  // in the Russian file
    };
    const std::vector<Row> rows = {
        {"two marked: the last wins",
         {answer("a", true, {{"en", "a"}, {"ru", "а"}}), answer("b", false, {{"en", "b"}, {"ru", "б"}}),
          answer("c", true, {{"en", "c"}, {"ru", "в"}})},
         2,
         {"а", "б", "в"}},
        {"none marked",
         {answer("a", false, {{"en", "a"}, {"ru", "а"}}), answer("b", false, {{"en", "b"}, {"ru", "б"}})},
         0,
         {"а", "б"}},
        {"empty translation falls back to the default text",
         {answer("a", true, {{"en", "a"}, {"ru", ""}}), answer("b", false, {{"en", "b"}, {"ru", "б"}})},
         0,
         {"a", "б"}},
        {"long list without the language falls back",
         {answer("a", true, {{"en", "a"}, {"ro", "ă"}}), answer("b", false, {})},
         0,
         {"a", "b"}},
        {"first translation in the language counts, wherever it stands",
         {answer("a", true, {{"ru", "первый"}, {"ru", "второй"}})},
         0,
         {"первый"}},
    };
    for (const Row& row : rows) {
        CampaignData c = enRu();
        // Both question translations are present, so a record is made in each row and the answers
        // alone decide the outcome.
        c.questions = {question(7, {{"en", "Q", "", ""}, {"ru", "В", "", ""}}, category(12, "Space", {}), row.answers)};
        auto q = fill(c, 1, 0);
        ASSERT_TRUE(q) << row.name;
        // With the first and third answers marked the result is 2, the last marked position. With
        // none marked it is 0, the same as for a marked first answer, so rightAnswer alone does
        // not tell the two apart.
        EXPECT_EQ(q->rightAnswer, row.rightAnswer) << row.name;
        ASSERT_EQ(q->answers.size(), row.texts.size()) << row.name;
        for (std::size_t j = 0; j < row.texts.size(); ++j) {
            EXPECT_EQ(q->answers[j].answer, row.texts[j]) << row.name << " answer " << j;
            // The marks are copied unchanged: with two answers marked both stay marked, although
            // rightAnswer names just one.
            EXPECT_EQ(q->answers[j].isCorrect, row.answers[j].isCorrect) << row.name;
        }
    }
}

TEST(FillQuestion, QuestionWithoutCategoryIsWrittenUnmatchedAndLogged) {
    CampaignData c = enRu();
    c.questions = {question(104, {{"en", "Orphan?", "", ""}}, std::nullopt, {answer("yes", true, {})})};
    // The capture is shared with the logger as its sink, so the lines can be counted after the
    // call.
    auto lines = std::make_shared<qb::LogCapture>();
    spdlog::logger log("fill", lines);
    auto q = fill(c, 0, 0, "en", &log);
    ASSERT_TRUE(q);
    // Without a category the id is 0 and the code is -1, both as number and as text. The question
    // is kept and not dropped.
    EXPECT_EQ(q->categoryID, 0);
    EXPECT_EQ(q->categoryName, std::nullopt);
    EXPECT_EQ(q->typeIndex, -1);
    EXPECT_EQ(q->catgryCode, "-1");
    EXPECT_EQ(q->question, "Orphan?");
    EXPECT_EQ(lines->count("has no category"), 1u);
}

// The question used has a picture and a video address, so the missing paths come from the campaign
// name alone. The rest of the record is still made.
TEST(FillQuestion, NamesThatCannotBeFoldersGiveNoPath) {
    for (const char* bad : {"a/b", "..", ".", "", "x\\y", "tab\tname"}) {
        CampaignData c = enRu();
        c.name = bad;
        auto q = fill(c, 0, 0);
        ASSERT_TRUE(q) << bad;
        EXPECT_EQ(q->spritePath, std::nullopt) << bad;
        EXPECT_EQ(q->videoPath, std::nullopt) << bad;
    }
}

TEST(FillQuestion, EveryLanguageFileGetsTheCodeOfTheSelectedLanguage) {
    // The category's own name is the Russian name of a character: with "ru" selected both the
    // English and the Russian file get that code.
    CampaignData c = enRu();
    c.questions = {question(105, {{"en", "Q", "", ""}, {"ru", "В", "", ""}},
                            category(13, "География", {{"en", "Geography"}, {"ru", "География"}}), {})};
    // k changes the texts that are filled in, but the code must be the same for both files.
    for (std::size_t k : {0u, 1u}) {
        auto q = fill(c, k, 0, "ru");
        ASSERT_TRUE(q);
        // "ru" is position 1, where the third character is called "География"; its code "07" reads
        // as 7.
        EXPECT_EQ(q->typeIndex, 7) << k;
        EXPECT_EQ(q->catgryCode, "7") << k;
    }
    // With "en" selected the names at position 0 are compared, and "География" equals none of
    // them. The category's English translation "Geography" would match, but the lookup uses the
    // category's own name and not its translations.
    EXPECT_EQ(fill(c, 0, 0, "en")->typeIndex, -1);
}

// One lookup: the campaign's languages in order, its characters, the category name to find, the
// selected language and the code expected.
struct CodeRow {
    const char* name;
    std::vector<std::string> langs;
    std::vector<CharacterUpdateData> characters;
    std::optional<std::string> category;
    std::string selected;
    int expected;
};

TEST(GetQuestTypeIndex, Table) {
    const CharacterUpdateData animals = character("Animals", "1", {{"en", "Animals"}, {"ru", "Животные"}});
    const CharacterUpdateData space = character("Space", "2", {{"en", "Space"}, {"ru", "Космос"}});
    // Has a translation at position 0 only, so it cannot be compared when the second language is
    // selected.
    const CharacterUpdateData enOnly = character("Music", "3", {{"en", "Music"}});
    const CharacterUpdateData none = character("Silent", "4", {});
    // The position of the selected language picks which translation of each character is compared,
    // or position 0 if the campaign does not offer that language. The first equal name decides. -1
    // stands both for no match and for a code that is not a whole number in range; since "-3"
    // gives -3, a negative result does not by itself mean a failure.
    const std::vector<CodeRow> rows = {
        {"by the selected language's position", {"en", "ru"}, {animals, space}, "Космос", "ru", 2},
        {"English name with Russian selected", {"en", "ru"}, {animals, space}, "Space", "ru", -1},
        {"by the first language", {"en", "ru"}, {animals, space}, "Space", "en", 2},
        // Campaign order ru, en: "en" is position 1, where these characters hold their Russian names.
        {"the position is compared, not the language", {"ru", "en"}, {animals, space}, "Animals", "en", -1},
        {"the position is compared, matching", {"ru", "en"}, {animals, space}, "Животные", "en", 1},
        {"selected language not offered: first translations", {"en", "ru"}, {animals, space}, "Animals", "de", 1},
        {"selected language empty: first translations", {"en", "ru"}, {animals, space}, "Space", "", 2},
        {"unmatched", {"en", "ru"}, {animals, space}, "History", "en", -1},
        {"names compare exactly", {"en", "ru"}, {animals, space}, "space", "en", -1},
        {"no characters", {"en"}, {}, "Space", "en", -1},
        {"no category name", {"en"}, {animals, space}, std::nullopt, "en", -1},
        {"code 07", {"en"}, {character("Geo", "07", {{"en", "Geo"}})}, "Geo", "en", 7},
        {"code with blanks", {"en"}, {character("Geo", " 12 ", {{"en", "Geo"}})}, "Geo", "en", 12},
        {"negative code", {"en"}, {character("Geo", "-3", {{"en", "Geo"}})}, "Geo", "en", -3},
        {"unparsable code", {"en"}, {character("Geo", "seven", {{"en", "Geo"}})}, "Geo", "en", -1},
        {"code with a fraction", {"en"}, {character("Geo", "7.5", {{"en", "Geo"}})}, "Geo", "en", -1},
        {"code out of range", {"en"}, {character("Geo", "99999999999", {{"en", "Geo"}})}, "Geo", "en", -1},
        {"the first match decides, even with a bad code",
         {"en"},
         {character("Geo", "x", {{"en", "Geo"}}), character("Geo", "5", {{"en", "Geo"}})},
         "Geo",
         "en",
         -1},
        // A character lacking the looked-up translation is passed over; the ones after it still match.
        {"character without the selected translation is passed over",
         {"en", "ru"},
         {enOnly, space},
         "Космос",
         "ru",
         2},
        {"character without any translation is passed over", {"en", "ru"}, {none, space}, "Space", "de", 2},
        {"passed over, then unmatched", {"en", "ru"}, {enOnly, none}, "Космос", "ru", -1},
    };
    for (const CodeRow& row : rows) {
        // Each row gets a fresh campaign without questions, as the lookup needs just the languages
        // and characters.
        CampaignData c = campaign(row.langs, row.characters);
        EXPECT_EQ(UpdateAPIManager::GetQuestTypeIndex("Dravani", row.category, c, row.selected), row.expected)
            << row.name;
    }
}

// The text code is made from the parsed number and not copied from the character, so the leading
// zero of "07" is lost and number and text agree.
TEST(GetQuestTypeIndex, CodeTextOfAFilledQuestion) {
    CampaignData c = campaign({"en"}, {character("Geo", "07", {{"en", "Geo"}})});
    c.questions = {question(1, {{"en", "Q", "", ""}}, category(1, "Geo", {{"en", "Geo"}}), {})};
    auto q = fill(c, 0, 0);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->typeIndex, 7);
    EXPECT_EQ(q->catgryCode, "7");
}

}  // namespace
