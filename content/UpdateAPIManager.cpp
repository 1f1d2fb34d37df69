#include "content/UpdateAPIManager.h"

#include <algorithm>
#include <charconv>

#include <spdlog/spdlog.h>

#include "content/QuizLoader.h"
#include "content/UpdateDataParser.h"
#include "match/QuizMngr.h"
#include "platform/runtime/App.h"
#include "platform/storage/Files.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Sprite.h"

namespace {

bool sameText(const std::optional<std::string>& a, std::string_view b) { return a && *a == b; }

bool hasText(const std::optional<std::string>& s) { return s && !s->empty(); }

// "<folder>/<campaign>/<language>/<i><ext>", or none when a name can't be a folder name.
std::optional<std::string> mediaPath(std::string_view folder, const std::optional<std::string>& campaign,
                                     const std::string& language, std::size_t i, std::string_view ext) {
    if (!campaign || !qb::isSafePathSegment(*campaign) || !qb::isSafePathSegment(language)) return std::nullopt;
    std::string p(folder);
    p += '/';
    p += *campaign;
    p += '/';
    p += language;
    p += '/';
    p += std::to_string(i);
    p += ext;
    return p;
}

}  // namespace

std::optional<int> UpdateAPIManager::ParseCategoryCode(std::string_view text) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

int UpdateAPIManager::GetQuestTypeIndex(std::string_view campaignName, const std::optional<std::string>& categoryName,
                                        const CampaignData& campaign, std::string_view selectedLanguage) {
    (void)campaignName;
    // A category without a name matches no character, not even one without a name.
    if (!categoryName) return -1;
    std::optional<std::size_t> s;
    for (std::size_t p = 0; p < campaign.translations.size(); ++p) {
        if (sameText(campaign.translations[p].language, selectedLanguage)) {
            s = p;
            break;
        }
    }
    // Where a character lacks the translation looked at, it can't be the one: the walk goes on,
    // so the characters after it can still match.
    const std::size_t at = s.value_or(0);
    for (const CharacterUpdateData& ch : campaign.characters) {
        if (ch.translations.size() <= at) continue;
        if (!sameText(ch.translations[at].name, *categoryName)) continue;
        if (!ch.code) return -1;
        return ParseCategoryCode(*ch.code).value_or(-1);
    }
    return -1;
}

std::optional<Question> UpdateAPIManager::FillQuestion(const CampaignData& campaign, std::size_t k, std::size_t i,
                                                       std::string_view selectedLanguage,
                                                       std::string_view questionImagesPath,
                                                       std::string_view questionVideosPath, spdlog::logger* log) {
    if (k >= campaign.translations.size() || i >= campaign.questions.size()) return std::nullopt;
    const std::optional<std::string>& langK = campaign.translations[k].language;
    if (!langK) return std::nullopt;
    const std::string& lang = *langK;
    const QuestionsUpdateData& src = campaign.questions[i];

    const QuestionTranslations* t = nullptr;
    for (const auto& tr : src.translations) {
        if (sameText(tr.language, lang)) {
            t = &tr;
            break;
        }
    }
    if (!t) return std::nullopt;
    // Lists are expected in the order of the campaign's languages; one that is too short counts
    // as lacking language k, whatever its entries say.
    const bool hasK = src.translations.size() > k;

    Question q;
    q.id = src.id;
    if (hasK) q.question = t->text;
    if (src.category) {
        q.categoryID = src.category->id;
        if (src.category->translations.size() > k) q.categoryName = src.category->translations[k].name;
        q.typeIndex = GetQuestTypeIndex(campaign.name.value_or(""), src.category->name, campaign, selectedLanguage);
    } else {
        if (log)
            log->error("Question {} of campaign \"{}\" has no category: it is written without one (code -1)", src.id,
                       campaign.name.value_or(""));
        q.typeIndex = -1;
    }
    q.catgryCode = std::to_string(q.typeIndex);
    if (hasK && hasText(t->image)) q.spritePath = mediaPath(questionImagesPath, campaign.name, lang, i, ".png");
    if (hasK && hasText(t->video)) q.videoPath = mediaPath(questionVideosPath, campaign.name, lang, i, ".mp4");

    q.answers.reserve(src.answers.size());
    for (std::size_t j = 0; j < src.answers.size(); ++j) {
        const AnswerUpdateData& a = src.answers[j];
        Answer out;
        out.isCorrect = a.isCorrect;
        if (a.isCorrect) q.rightAnswer = static_cast<int>(j);
        out.answer = a.answer;
        if (a.translations.size() > k) {
            for (const auto& at : a.translations) {
                if (!sameText(at.language, lang)) continue;
                if (hasText(at.answer)) out.answer = at.answer;
                break;
            }
        }
        q.answers.push_back(std::move(out));
    }
    return q;
}

// ---------------------------------------------------------------------------------------------
// Store members the question loader calls

UpdateAPIManager* UpdateAPIManager::Instance() { return qb::instanceOf<UpdateAPIManager>(); }

void UpdateAPIManager::onWake() { qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveComponent); }

void UpdateAPIManager::onStart() { SetAllFilesPath(); }

void UpdateAPIManager::SetAllFilesPath() {
    const std::string root = qb::Files::join(app().persistentPath(), rootFolderName);
    qb::files(app()).createFolders(root);
    auto at = [&](const std::string& name) { return root + slashText + name; };
    campaingsFileFolderPath = root;
    allApiFilePath = at(allApiJsonFileName);
    quizJsonFilePath = at(questionFolderName);
    questionImagesPath = at(questionImgsFolderName);
    questionVideosPath = at(questionVideosFolderName);
    characterImagesPath = at(characterImgsFolderName);
}

qb::Routine UpdateAPIManager::SaveQuestionsToJsonFile(std::shared_ptr<const CampaignsUpdateData> catalogue,
                                                      bool /*hardUpdate*/) {
    if (!catalogue) co_return;
    auto& files = qb::files(app());
    for (const auto& campaign : catalogue->campaigns) {
        if (!campaign.name || !qb::isSafePathSegment(*campaign.name)) continue;
        for (std::size_t k = 0; k < campaign.translations.size(); ++k) {
            const std::string language = campaign.translations[k].language.value_or("");
            if (!qb::isSafePathSegment(language)) continue;
            const std::string tail = slashText + *campaign.name + slashText + language;
            files.createFolders(questionImagesPath + tail);
            files.createFolders(questionVideosPath + tail);
            Quiz quiz;
            for (std::size_t i = 0; i < campaign.questions.size(); ++i)
                if (auto q = FillQuestion(campaign, k, i, language, questionImagesPath, questionVideosPath, &app().log()))
                    quiz.questionList.push_back(std::move(*q));
            files.createFolders(quizJsonFilePath + tail);
            files.writeText(quizJsonFilePath + tail + slashText + questionFileName, quiz.ToJson());
        }
    }
}

qb::Routine UpdateAPIManager::DownloadCharacterImages(std::shared_ptr<const CampaignsUpdateData>) {
    app().log().info("character pictures: no download yet, the stored ones are used");
    co_return;
}

bool UpdateAPIManager::LoadCharacterImages() {
    auto* parser = UpdateDataParser::Instance();
    auto* loader = QuizLoader::Instance();
    const std::string selected = qb::prefs(app()).getText("SelectedCampaignPrefs");
    const std::string language = qb::prefs(app()).getText("SelectedLanguagePrefs");
    if (!parser || !parser->campaignsUpdateData || !loader) return true;
    const CampaignData* campaign = nullptr;
    for (const auto& c : parser->campaignsUpdateData->campaigns)
        if (sameText(c.name, selected)) {
            campaign = &c;
            break;
        }
    if (!campaign) return true;
    auto& list = loader->categoryTexture.catgryScanTextureList;
    list.clear();
    for (std::size_t p = 0; p < campaign->characters.size(); ++p) {
        const auto& ch = campaign->characters[p];
        const bool used = std::any_of(campaign->questions.begin(), campaign->questions.end(), [&](const auto& q) {
            return q.category && ch.name && sameText(q.category->name, *ch.name);
        });
        if (!used) continue;
        ScanTexture t;
        t.catgrytypeIndex = static_cast<int>(p);
        t.catgryCode = ch.code;
        for (const auto& tr : ch.translations)
            if (sameText(tr.language, language)) {
                t.catgryName = tr.name;
                break;
            }
        // A picture that is missing or whose code names no file still makes its category: the
        // questions of that code are asked with the default picture.
        const auto code = ch.code ? ParseCategoryCode(*ch.code) : std::nullopt;
        if (code && qb::isSafePathSegment(selected)) {
            const std::string path =
                characterImagesPath + slashText + selected + slashText + std::to_string(*code - 1) + ".png";
            if (auto texture = loader->LoadPNG(path)) {
                t.catgryScanTexture.ref = texture;
                t.catgryIconSprite.ref = qb::Sprite::whole(texture);
            } else {
                app().log().info("Character File Not Found!!! {}\t-> {}", ch.name.value_or(""), path);
            }
        }
        list.push_back(std::move(t));
    }
    std::stable_sort(list.begin(), list.end(), [](const ScanTexture& a, const ScanTexture& b) {
        auto ca = a.catgryCode ? ParseCategoryCode(*a.catgryCode) : std::nullopt;
        auto cb = b.catgryCode ? ParseCategoryCode(*b.catgryCode) : std::nullopt;
        return ca.value_or(0) < cb.value_or(0);
    });
    if (auto* quiz = QuizMngr::Instance()) quiz->SetProgressCatgryImages(loader->categoryTexture);
    loader->ReadDataForScanTexture();
    return false;
}
