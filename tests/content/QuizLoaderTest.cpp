// The question loader over a content store in a temporary folder: the built-in questions and
// pictures on a first start, the stored files of a downloaded campaign, the regeneration of a
// missing question file, and a broken one.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/QuizLoader.h"
#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "match/QuizMngr.h"
#include "platform/render/PictureCodec.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/SceneObject.h"
#include "platform/storage/Files.h"
#include "platform/storage/Preferences.h"
#include "platform/storage/Resources.h"
#include "platform/ui/Texture.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The name is copied, not moved, because it is needed again for the translation. The " (en)"
// ending makes the translated name differ from the plain one, so "Animals" becomes "Animals (en)"
// and a test can tell which of the two the loader picked.
CharacterUpdateData character(std::string name, std::string code) {
    CharacterUpdateData c;
    c.name = name;
    c.code = std::move(code);
    c.translations.push_back(CharacterTranslations{"en", name + " (en)", std::nullopt});
    return c;
}

// Builds a question with three answers, the first of them correct. The category id is ten times
// the question id, so question 101 has category 1010; the category name is what matches the names
// given to the characters in campaign(). An image of nullopt stands for a question without a
// picture.
QuestionsUpdateData question(int id, std::string category, std::optional<std::string> image) {
    QuestionsUpdateData q;
    q.id = id;
    q.question = "Question " + std::to_string(id);
    q.translations.push_back(QuestionTranslations{"en", q.question, std::move(image), std::nullopt});
    CategoryAPI c;
    c.id = id * 10;
    c.name = category;
    c.translations.push_back(NameTranslation{"en", category});
    q.category = c;
    for (int a = 0; a < 3; ++a) {
        AnswerUpdateData answer;
        answer.answer = "answer " + std::to_string(a);
        answer.isCorrect = a == 0;
        answer.translations.push_back(AnswerTranslations{"en", answer.answer});
        q.answers.push_back(answer);
    }
    return q;
}

// The two questions are numbered firstId and firstId + 1, so campaigns with distant first ids,
// such as 101 and 201, can be told apart by the ids that end up loaded.
CampaignData campaign(std::string name, int firstId, bool pictures) {
    CampaignData c;
    c.id = firstId;
    c.name = std::move(name);
    CampaignTranslations en;
    en.language = "en";
    c.translations.push_back(en);
    c.characters = {character("Animals", "1"), character("Space", "2"), character("Unused", "3")};
    // The questions come in the reverse order of the character codes, Space before Animals, so a
    // test can see whether categories follow the codes or the questions. Only the first question
    // can carry a picture link.
    c.questions = {question(firstId, "Space", pictures ? std::optional<std::string>("http://127.0.0.1:9/q.png") : std::nullopt),
                   question(firstId + 1, "Animals", std::nullopt)};
    return c;
}

// Members are built in this order and destroyed in reverse. The folder must exist before the app
// takes its path and must outlive the app, and the references below come from the app, so they
// have to follow it.
struct Loader : ::testing::Test {
    qb::test::TempDir dir;
    qb::App app{qb::AppOptions{.name = "loader", .persistentPath = dir.str(), .seed = 2, .consoleLogLevel = "off"}};
    qb::App::Scope scope{app};
    qb::SceneObject& managers = app.createObject("Managers");
    QuizMngr& quiz = managers.add<QuizMngr>();
    UpdateAPIManager& store = managers.add<UpdateAPIManager>();
    UpdateDataParser& parser = managers.add<UpdateDataParser>();
    QuizLoader& loader = app.createObject("QuizLoader").add<QuizLoader>();
    qb::LogCapture& log = app.captureLog();
    qb::Files& files = app.service<qb::Files>();

    // The built-in pictures are handed over before the first frame, and the selection is stored
    // after it. A test that wants another campaign calls select() again before it starts a load.
    Loader() {
        loader.categoryTextureRef = QuizLoader::LoadBuiltInPictures(app);
        app.step(0.02);
        select("Dravani");
    }
    // The language stays "en" because the builders above make English translations and
    // questionFile() looks in the "en" folder.
    void select(const std::string& campaignName) {
        auto& prefs = app.service<qb::Preferences>();
        prefs.setText("SelectedCampaignPrefs", campaignName);
        prefs.setText("SelectedLanguagePrefs", "en");
    }
    // A downloaded catalogue: stored and loaded.
    void download(std::vector<CampaignData> campaigns) {
        // The same catalogue goes into the stored file and into the parser's memory, so the two
        // agree whichever one is consulted.
        auto catalogue = std::make_shared<CampaignsUpdateData>();
        catalogue->campaigns = std::move(campaigns);
        // A failed ASSERT_TRUE leaves this helper but not the test that called it, so the parser
        // would then stay without the catalogue.
        ASSERT_TRUE(files.writeText(store.allApiFilePath, catalogue->ToJson()));
        parser.campaignsUpdateData = *catalogue;
    }
    // Needs download() first, since it saves the catalogue held by the parser. The routine gets
    // its own shared copy, so later changes to the parser's catalogue do not reach it.
    void writeQuestionFiles() {
        auto h = store.startRoutine(store.SaveQuestionsToJsonFile(std::make_shared<const CampaignsUpdateData>(parser.campaignsUpdateData), true));
        // The limit of 2000 frames of 0.02 s is 40 s of app time. It turns a routine that does not
        // end into a failed check instead of an endless loop.
        for (int i = 0; i < 2000 && store.isRoutineRunning(h); ++i) app.step(0.02);
        ASSERT_FALSE(store.isRoutineRunning(h));
    }
    std::string questionFile(const std::string& campaignName = "Dravani") const {
        return store.quizJsonFilePath + "/" + campaignName + "/en/Question.json";
    }
    void storePicture(const std::string& path) {
        // The parent folder is made first, so a picture can be stored for a campaign that has no
        // folder yet.
        files.createFolders(fs::path(path).parent_path().string());
        ASSERT_TRUE(qb::PictureCodec::savePng(qb::Texture(4, 4, qb::Color::white()), path));
    }
    // Runs a whole load; calls `during` every frame.
    void load(const std::function<void()>& during = {}) {
        loader.startRoutine(loader.ReadQuestionDataFromJsonFiles());
        // A hundred frames of 0.02 s give the load 2 s of app time, however soon it finishes.
        for (int i = 0; i < 100; ++i) {
            app.step(0.02);
            // Calling an empty std::function throws, and the default argument is an empty one.
            if (during) during();
        }
    }
    // The ids keep the order of the loaded list, so comparing them checks the order as well as the
    // content.
    std::vector<int> ids() const {
        std::vector<int> out;
        for (const auto& q : loader.quiz.questionList) out.push_back(q.id);
        return out;
    }
    std::vector<std::string> categoryNames() const {
        std::vector<std::string> out;
        // A category without a name shows as "-" in a failed comparison, where reading the empty
        // optional directly would not be allowed.
        for (const auto& c : quiz.catListHolderRef.categoryList) out.push_back(c.headerName.value_or("-"));
        return out;
    }
    // Expects shuffledID to count up from 0 with one entry per category: four categories need {0,
    // 1, 2, 3}. Entries left over from an earlier load would make it fail.
    void expectIndexesMatchCategories() const {
        std::vector<int> expected(quiz.catListHolderRef.categoryList.size());
        std::iota(expected.begin(), expected.end(), 0);
        EXPECT_EQ(quiz.shuffledID, expected);
    }
};

// The temporary folder holds neither a catalogue nor a question file, so questions and categories
// both fall back to the built-in ones. The log counts show that each fallback ran once.
TEST_F(Loader, FirstStartLoadsTheBuiltInQuestionsAndOneCategoryPerMatchedPicture) {
    load();
    EXPECT_EQ(loader.quiz.questionList.size(), 40u);
    EXPECT_EQ(log.count("Reading Questions from Resources Path"), 1u);
    EXPECT_EQ(log.count("------------- Character File Doesn't Exists!!! Load Default -------------"), 1u);
    EXPECT_EQ(categoryNames(), (std::vector<std::string>{"Animals", "Space", "Geography", "General Knowledge"}));
    for (const auto& c : quiz.catListHolderRef.categoryList) {
        EXPECT_EQ(c.rewardPoints, 10);
        EXPECT_TRUE(c.catgryScanTextureDetails.catgryIconSprite);
    }
    expectIndexesMatchCategories();
    // The built-in questions name no picture.
    for (const auto& q : loader.quiz.questionList) EXPECT_FALSE(q.quest_sprite) << q.id;
    // A second load replaces everything.
    load();
    // Appending to the old list would give 8 categories here, and eight indexes.
    EXPECT_EQ(quiz.catListHolderRef.categoryList.size(), 4u);
    expectIndexesMatchCategories();
}

TEST_F(Loader, ABuiltInPictureNoQuestionUsesIsSkipped) {
    ASSERT_EQ(loader.categoryTextureRef.categoryTextureList.size(), 4u);
    auto builtIn = Quiz::Read(app.service<qb::Resources>().loadText("Quiz/DefaultQuestions").value_or(""));
    ASSERT_TRUE(builtIn.ok());
    // A stored question file with the questions of codes 2 and 4 only; no catalogue, so the
    // pictures are the built-in ones.
    Quiz only;
    for (const auto& q : builtIn.value.questionList)
        if (q.typeIndex == 2 || q.typeIndex == 4) only.questionList.push_back(q);
    files.createFolders(store.quizJsonFilePath + "/Dravani/en");
    // The question picture folder is made too, so its absence plays no part in this test.
    files.createFolders(store.questionImagesPath);
    ASSERT_TRUE(files.writeText(questionFile(), only.ToJson()));
    load();
    // Types count from 1 and picture positions from 0. Type 2 goes with position 1 (Space) and
    // type 4 with position 3 (General Knowledge), so the second category is expected to hold 3
    // although it stands at position 1 here.
    ASSERT_EQ(categoryNames(), (std::vector<std::string>{"Space", "General Knowledge"}));
    // The position in the built-in list, not in the category list.
    EXPECT_EQ(quiz.catListHolderRef.categoryList[1].catgryScanTextureDetails.catgrytypeIndex, 3);
    expectIndexesMatchCategories();
}

TEST_F(Loader, AStoredCatalogueWithoutQuestionFilesHasThemWrittenAndRead) {
    download({campaign("Dravani", 101, false)});
    load();
    EXPECT_EQ(log.count("Questions Directory Not Found ---- Now Saving Question from apijson.json File"), 1u);
    EXPECT_EQ(store.extraDownloadingScreenShows, 1);
    app.run(1.5, 0.02);  // the screen goes 1.5 s after the files are written
    EXPECT_FALSE(store.extraDownloadingScreenShown);
    EXPECT_TRUE(files.fileExists(questionFile()));
    EXPECT_EQ(ids(), (std::vector<int>{101, 102}));
    // No character picture stored: the download runs (the catalogue links none), then the
    // characters that questions use become the categories, in code order, without pictures.
    EXPECT_EQ(categoryNames(), (std::vector<std::string>{"Animals (en)", "Space (en)"}));
    expectIndexesMatchCategories();
}

TEST_F(Loader, StoredCharacterPicturesNeedNoDownload) {
    download({campaign("Dravani", 101, true)});
    writeQuestionFiles();
    // Two pictures, numbered from 0, are enough for the two categories; the character without
    // questions has none stored.
    storePicture(store.characterImagesPath + "/Dravani/0.png");
    storePicture(store.characterImagesPath + "/Dravani/1.png");
    storePicture(store.questionImagesPath + "/Dravani/en/0.png");  // question 0's picture
    load();
    EXPECT_EQ(log.count("Questions Directory Not Found"), 0u);
    ASSERT_EQ(categoryNames(), (std::vector<std::string>{"Animals (en)", "Space (en)"}));
    for (const auto& c : quiz.catListHolderRef.categoryList) EXPECT_TRUE(c.catgryScanTextureDetails.catgryIconSprite);
    ASSERT_EQ(ids(), (std::vector<int>{101, 102}));
    EXPECT_TRUE(loader.quiz.questionList[0].quest_sprite);
    // Question 102 has no picture link in the catalogue, so it stays without a sprite.
    EXPECT_FALSE(loader.quiz.questionList[1].quest_sprite);
}

TEST_F(Loader, AMissingQuestionPictureFolderRegeneratesTheFileWhenTheCatalogueHasPictures) {
    // Id 999 is in neither campaign, so it marks the stale file: finding it after the load means
    // the file was kept, and finding 101 and 102 means it was written anew.
    for (bool pictures : {true, false}) {
        download({campaign("Dravani", 101, pictures)});
        writeQuestionFiles();
        Quiz stale;
        // On the first pass nothing has been loaded and a default question is used; the second
        // pass reuses the question left by the first.
        stale.questionList.push_back(loader.quiz.questionList.empty() ? Question{} : loader.quiz.questionList[0]);
        stale.questionList[0].id = 999;
        ASSERT_TRUE(files.writeText(questionFile(), stale.ToJson()));
        files.deleteTree(store.questionImagesPath);
        // The counter runs on through both passes, so only its growth during this load is
        // compared.
        const int shows = store.extraDownloadingScreenShows;
        load();
        EXPECT_EQ(store.extraDownloadingScreenShows - shows, pictures ? 1 : 0);
        app.run(1.5, 0.02);
        EXPECT_FALSE(store.extraDownloadingScreenShown);
        EXPECT_EQ(ids(), (pictures ? std::vector<int>{101, 102} : std::vector<int>{999})) << pictures;
        EXPECT_EQ(files.folderExists(store.questionImagesPath), pictures);
    }
}

// The text breaks off in the middle of a value. The catalogue in memory could supply questions 101
// and 102, but the expected result is the built-in set of 40.
TEST_F(Loader, ABrokenQuestionFileGivesTheBuiltInQuestions) {
    download({campaign("Dravani", 101, false)});
    writeQuestionFiles();
    ASSERT_TRUE(files.writeText(questionFile(), "{\"questionList\": [ {\"id\": "));
    load();
    EXPECT_EQ(loader.quiz.questionList.size(), 40u);
    EXPECT_GE(log.count("is broken"), 1u);
}

// Dravani's question file is in place, but the selected name is not a campaign in the catalogue,
// so questions and categories are both expected from the built-in content.
TEST_F(Loader, ASelectionOutsideTheCatalogueGivesTheBuiltInContent) {
    download({campaign("Dravani", 101, false)});
    writeQuestionFiles();
    select("../Dravani");
    load();
    EXPECT_EQ(loader.quiz.questionList.size(), 40u);
    EXPECT_EQ(quiz.catListHolderRef.categoryList.size(), 4u);
}

TEST_F(Loader, ACampaignMissingFromTheLoadedCatalogueGetsTheBuiltInContent) {
    download({campaign("Dravani", 101, false)});
    // The picture is stored so that the fallback to built-in categories cannot be put down to a
    // missing picture file.
    storePicture(store.characterImagesPath + "/Morrow/0.png");
    select("Morrow");
    load();
    // The question files were written, but none for this campaign.
    EXPECT_EQ(log.count("Questions Directory Not Found ---- Now Saving Question from apijson.json File"), 1u);
    EXPECT_TRUE(files.fileExists(questionFile("Dravani")));
    EXPECT_EQ(loader.quiz.questionList.size(), 40u);
    // Its stored pictures cannot be matched to characters: the built-in ones.
    EXPECT_EQ(log.count("------------- Character File Doesn't Exists!!! Load Default -------------"), 1u);
    EXPECT_EQ(quiz.catListHolderRef.categoryList.size(), 4u);
    expectIndexesMatchCategories();
}

TEST_F(Loader, TwoLoadsStartedInOneFrameEndOnTheLaterSelection) {
    download({campaign("Dravani", 101, false), campaign("Morrow", 201, false)});
    writeQuestionFiles();
    select("Dravani");
    // No frame passes between this start and the next one: load() starts its own routine before it
    // steps the app. The result must be the later campaign alone, not four questions from both.
    loader.startRoutine(loader.ReadQuestionDataFromJsonFiles());
    select("Morrow");
    load();
    EXPECT_EQ(ids(), (std::vector<int>{201, 202}));
    // Both campaigns have the same category names, so the ids tell which one won, while this check
    // shows that no category was added twice.
    EXPECT_EQ(categoryNames(), (std::vector<std::string>{"Animals (en)", "Space (en)"}));
    expectIndexesMatchCategories();
}

TEST_F(Loader, QuestionsWithoutACodeKeepNoPictureAndAreLogged) {
    storePicture(dir.str() + "/pic.png");
    Question coded, uncoded, pathless;
    coded.catgryCode = "1";
    coded.spritePath = dir.str() + "/pic.png";
    uncoded.spritePath = dir.str() + "/pic.png";
    uncoded.question = "Who?";
    pathless.catgryCode = "2";  // no picture path at all
    // The first two questions name the same existing picture, so the missing code alone keeps the
    // second from getting it.
    loader.quiz.questionList = {coded, uncoded, pathless};
    // Messages from the fixture's setup are dropped, so the count below belongs to the direct
    // call.
    log.clear();
    loader.AssignQuestionImages();
    EXPECT_TRUE(loader.quiz.questionList[0].quest_sprite);
    EXPECT_FALSE(loader.quiz.questionList[1].quest_sprite);
    EXPECT_FALSE(loader.quiz.questionList[2].quest_sprite);
    EXPECT_EQ(log.count("Cant Read the sprite for this Question : \t Code : Who?"), 1u);
    // A missing path and a missing file both give a null texture instead of an error, which
    // callers have to allow for.
    EXPECT_EQ(loader.SetStoredTexToUI_IMG(std::nullopt), nullptr);
    EXPECT_EQ(loader.LoadPNG(dir.str() + "/none.png"), nullptr);
}

}  // namespace
