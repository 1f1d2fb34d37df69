/*
 * Loads the match's questions and then the category pictures, falling back to built-in ones when
 * the stored ones cannot be used. ReadQuestionDataFromJsonFiles runs both steps in order, as the
 * built-in pictures are matched against the loaded questions. UpdateAPIManager supplies the stored
 * paths and recreates missing content from the loaded catalogue. ReadDataForScanTexture then hands
 * the categories to QuizMngr and gives each question its sprite.
 */
#include "content/QuizLoader.h"

#include <algorithm>
#include <filesystem>

#include "content/SharedPictures.h"
#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "match/QuizMngr.h"
#include "platform/render/PictureCodec.h"
#include "platform/runtime/App.h"
#include "platform/storage/Files.h"
#include "platform/storage/Preferences.h"
#include "platform/storage/Resources.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Texture.h"

QuizLoader* QuizLoader::Instance() { return qb::instanceOf<QuizLoader>(); }

void QuizLoader::onWake() { qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveObject); }

namespace {

// Looks through every campaign and language of the catalogue, not just the selected one, and stops
// at the first picture link.
bool anyQuestionPicture(const CampaignsUpdateData& catalogue) {
    for (const auto& c : catalogue.campaigns)
        for (const auto& q : c.questions)
            for (const auto& t : q.translations)
                if (t.image && !t.image->empty()) return true;
    return false;
}

// A copy the writer keeps while it runs over frames (the parser may load another meanwhile).
std::shared_ptr<const CampaignsUpdateData> loadedCatalogue() {
    auto* parser = UpdateDataParser::Instance();
    return parser ? std::make_shared<const CampaignsUpdateData>(parser->campaignsUpdateData) : nullptr;
}

}  // namespace

qb::Routine QuizLoader::ReadQuestionDataFromJsonFiles() {
    co_await qb::waitSeconds(1);
    co_await questionLoad();
    co_await picturesLoad();
}

void QuizLoader::readDefaultQuestions() {
    auto text = app().service<qb::Resources>().loadText(defaultQuestionsJsonFilePath);
    if (!text) {
        app().log().error("the built-in questions \"{}\" cannot be read; the questions stay as they were",
                          defaultQuestionsJsonFilePath);
        return;
    }
    auto read = Quiz::Read(*text, &app().log());
    // Read has already logged the reason, and the current quiz is kept.
    if (!read.ok()) return;
    quiz = std::move(read.value);
}

void QuizLoader::readQuestionFile(const std::string& path) {
    auto text = app().service<qb::Files>().readText(path);
    if (!text) {
        app().log().error("question file {} cannot be read: the built-in questions are used", path);
        readDefaultQuestions();
        return;
    }
    auto read = Quiz::Read(*text, &app().log());
    if (!read.ok()) {
        app().log().error("question file {} is broken ({}): the built-in questions are used", path, read.error);
        readDefaultQuestions();
        return;
    }
    quiz = std::move(read.value);
}

qb::Routine QuizLoader::regenerateQuestionFiles() {
    auto* store = UpdateAPIManager::Instance();
    if (!store) co_return;
    store->ShowExtraDownloadingScreen();
    co_await store->SaveQuestionsToJsonFile(loadedCatalogue(), false);
    // The routine was suspended during the save and the store may have gone meanwhile, so it is
    // looked up again rather than reused.
    if ((store = UpdateAPIManager::Instance())) store->CloseExtraDownloadingScreen();
}

qb::Routine QuizLoader::questionLoad() {
    auto* store = UpdateAPIManager::Instance();
    auto& files = app().service<qb::Files>();
    const std::string campaign = app().service<qb::Preferences>().getText("SelectedCampaignPrefs");
    const std::string language = app().service<qb::Preferences>().getText("SelectedLanguagePrefs");
    if (!store) {
        app().log().info("Reading Questions from Resources Path");
        readDefaultQuestions();
        co_return;
    }
    // A selection that cannot be a folder name finds no stored file.
    const bool named = qb::isSafePathSegment(campaign) && qb::isSafePathSegment(language);
    // The path is built even for an unusable selection, but `named` guards each use of it.
    const std::string path = store->quizJsonFilePath + store->slashText + campaign + store->slashText + language +
                             store->slashText + store->questionFileName;
    const bool fileThere = named && files.fileExists(path);
    if (!fileThere) {
        // Files are regenerated only when the saved catalogue exists and the question folder
        // doesn't. If the folder is there but lacks this campaign or language, the built-in
        // questions are read instead.
        if (!files.fileExists(store->allApiFilePath) || files.folderExists(store->quizJsonFilePath)) {
            app().log().info("Reading Questions from Resources Path");
            readDefaultQuestions();
            co_return;
        }
        app().log().info("Questions Directory Not Found ---- Now Saving Question from apijson.json File");
        co_await regenerateQuestionFiles();
    } else if (!files.folderExists(store->questionImagesPath)) {
        auto* parser = UpdateDataParser::Instance();
        // A missing picture folder is normal for a catalogue without pictures. Without this check
        // such a catalogue would be regenerated at each load.
        if (parser && anyQuestionPicture(parser->campaignsUpdateData)) co_await regenerateQuestionFiles();
    }
    // The file is looked for again because the regeneration above may or may not have produced it
    // for this selection.
    if (named && files.fileExists(path)) readQuestionFile(path);
    else readDefaultQuestions();  // the selection is not in the loaded catalogue
}

qb::Routine QuizLoader::picturesLoad() {
    auto* store = UpdateAPIManager::Instance();
    if (!store) {
        loadBuiltInPictures();
        co_return;
    }
    auto& files = app().service<qb::Files>();
    const std::string campaign = app().service<qb::Preferences>().getText("SelectedCampaignPrefs");
    // The campaign is checked as a path segment before it is joined into the folder path; the
    // order of the conditions matters.
    const bool stored = files.folderExists(store->characterImagesPath) && qb::isSafePathSegment(campaign) &&
                        !files.listFiles(store->characterImagesPath + store->slashText + campaign).empty();
    if (stored) {
        // A true result from LoadCharacterImages asks for the built-in pictures, here and after
        // the download below.
        if (store->LoadCharacterImages()) loadBuiltInPictures();
        co_return;
    }
    if (!files.fileExists(store->allApiFilePath)) {
        loadBuiltInPictures();
        co_return;
    }
    co_await store->DownloadCharacterImages(loadedCatalogue());
    // Fetched again after the wait, since the store may have been destroyed during the download.
    store = UpdateAPIManager::Instance();
    if (!store || store->LoadCharacterImages()) loadBuiltInPictures();
}

void QuizLoader::loadBuiltInPictures() {
    app().log().info("------------- Character File Doesn't Exists!!! Load Default -------------");
    auto& list = categoryTexture.catgryScanTextureList;
    list.clear();
    const auto& textures = categoryTextureRef.categoryTextureList;
    for (std::size_t i = 0; i < textures.size(); ++i) {
        const auto& texture = textures[i];
        if (!texture) continue;
        // Built-in textures are named by category code: one named "7" is used only if some loaded
        // question has typeIndex 7. The first such question supplies the name and code.
        auto q = std::find_if(quiz.questionList.begin(), quiz.questionList.end(),
                              [&](const Question& question) { return std::to_string(question.typeIndex) == texture->name(); });
        if (q == quiz.questionList.end()) continue;
        ScanTexture t;
        // This is the texture's position in the built-in list, not the number in its name: with
        // textures "1", "3" and "5", the last gets 2.
        t.catgrytypeIndex = static_cast<int>(std::find(textures.begin(), textures.end(), texture) - textures.begin());
        t.catgryName = q->categoryName;
        t.catgryCode = q->catgryCode;
        // Icons share the index of their textures. If the sprite list is shorter, the entry simply
        // has no icon.
        if (i < categoryTextureRef.categorySpriteList.size()) t.catgryIconSprite.ref = categoryTextureRef.categorySpriteList[i];
        t.catgryScanTexture.ref = texture;
        list.push_back(std::move(t));
    }
    ReadDataForScanTexture();
    if (auto* quizMngr = QuizMngr::Instance()) quizMngr->SetProgressCatgryImages(categoryTexture);
}

void QuizLoader::ReadDataForScanTexture() { ReadDataForScanTexture(QuizMngr::Instance()); }

// Rebuilds the target's category list from the current pictures, replacing what was there. A null
// target skips that part, but the questions still get their sprites.
void QuizLoader::ReadDataForScanTexture(QuizMngr* target) {
    if (target) {
        auto& categories = target->catListHolderRef.categoryList;
        categories.clear();
        for (const auto& picture : categoryTexture.catgryScanTextureList) {
            Category c;
            c.rewardPoints = 10;
            c.headerName = picture.catgryName;
            c.catgryScanTextureDetails.catgrytypeIndex = picture.catgrytypeIndex;
            c.catgryScanTextureDetails.catgryName = picture.catgryName;
            c.catgryScanTextureDetails.catgryCode = picture.catgryCode;
            c.catgryScanTextureDetails.catgryIconSprite = picture.catgryIconSprite;
            c.catgryScanTextureDetails.catgryScanTexture = picture.catgryScanTexture;
            categories.push_back(std::move(c));
        }
        target->shuffledID.clear();
        // Holds the positions in categoryList in plain order, so three categories give 0, 1, 2;
        // nothing is shuffled here. It must be rebuilt with the list, or old positions could point
        // past its end.
        for (std::size_t i = 0; i < categories.size(); ++i) target->shuffledID.push_back(static_cast<int>(i));
    }
    AssignQuestionImages();
    if (target) target->SetProgressCatgryImages(categoryTexture);
}

void QuizLoader::AssignQuestionImages() {
    for (auto& q : quiz.questionList) {
        if (q.catgryCode && !q.catgryCode->empty()) {
            // A picture that is missing or cannot be decoded sets the sprite to null, while a
            // question without a category code keeps the sprite it had.
            q.quest_sprite.ref = SetStoredTexToUI_IMG(q.spritePath);
        } else {
            app().log().debug("Cant Read the sprite for this Question : {}\t Code : {}", q.categoryName.value_or(""),
                              q.question.value_or(""));
        }
    }
}

std::shared_ptr<qb::Texture> QuizLoader::LoadPNG(const std::string& path) {
    auto& files = app().service<qb::Files>();
    if (path.empty() || !files.fileExists(path)) return nullptr;
    auto bytes = files.readBytes(path);
    if (!bytes) return nullptr;
    // The member keeps the bytes of the last file read, even if decoding fails; tex2D changes only
    // after a successful decode.
    fileData = std::move(*bytes);
    std::string why;
    auto texture = SharedPictures::decodeCopy(fileData, &why);
    if (!texture) {
        app().log().error("picture {} cannot be decoded: {}", path, why);
        return nullptr;
    }
    tex2D = texture;
    return texture;
}

std::shared_ptr<qb::Sprite> QuizLoader::SetStoredTexToUI_IMG(const std::optional<std::string>& path) {
    if (!path || path->empty()) return nullptr;
    auto texture = LoadPNG(*path);
    if (!texture) return nullptr;
    tex = texture;
    // tex and sprite remember only the latest picture, and a failed load leaves them unchanged.
    // The caller keeps its own shared reference.
    sprite = qb::Sprite::whole(texture, 100);
    return sprite;
}

// Builds two parallel lists, textures and icons, ordered by category code. It is the source of the
// names and positions that loadBuiltInPictures relies on.
CategoryTextureObj QuizLoader::LoadBuiltInPictures(qb::App& app) {
    namespace fs = std::filesystem;
    CategoryTextureObj pictures;
    auto& resources = app.service<qb::Resources>();
    const fs::path folder = fs::path(resources.root()) / "Quiz" / "Categories";
    std::vector<int> codes;
    std::error_code ec;
    // With the error code passed in, a folder that cannot be opened gives an empty range instead
    // of an exception, and the result is then empty.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".png") continue;
        const std::string stem = entry.path().stem().string();
        if (auto code = UpdateAPIManager::ParseCategoryCode(stem)) codes.push_back(*code);
    }
    // Directory order is unspecified, so sorting makes positions repeatable. The codes sort as
    // numbers, which puts 2 before 10.
    std::sort(codes.begin(), codes.end());
    for (int code : codes) {
        const std::string name = std::to_string(code);
        auto bytes = resources.loadBytes("Quiz/Categories/" + name);
        auto texture = bytes ? SharedPictures::decodeCopy(*bytes) : nullptr;
        // Skipped before either list grows, so a picture that cannot be loaded doesn't shift icons
        // against textures.
        if (!texture) continue;
        // The name has to be the decimal code, because it is later compared with the questions'
        // typeIndex as text.
        texture->setName(name);
        pictures.categoryTextureList.push_back(texture);
        auto iconBytes = resources.loadBytes("Quiz/Categories/Icons/" + name);
        auto icon = iconBytes ? SharedPictures::decodeCopy(*iconBytes) : nullptr;
        // A missing icon is replaced by the whole category picture, so both lists keep the same
        // length.
        pictures.categorySpriteList.push_back(icon ? qb::Sprite::whole(icon) : qb::Sprite::whole(texture));
    }
    return pictures;
}
