#pragma once
// The content store's manager. For now it holds the rules that turn a catalogue question into a
// question-file record, and the few store members the question loader calls (folder names and
// paths, the question-file writer, the character pictures); the rest of the store's folders,
// writers and downloads join it with the content store.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "content/CampaignData.h"
#include "content/CampaignsUpdateData.h"
#include "content/Question.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Events.h"

namespace spdlog {
class logger;
}

class UpdateAPIManager : public qb::Component {
public:
    std::string slashText = "/";

    // --- Store members the question loader calls -------------------------------------------
    static UpdateAPIManager* Instance();

    // Raised with the new language when the selected language changes.
    static inline qb::StaticEvent<struct LangChangedTag, std::string> onLangChanged;

    std::string rootFolderName = "UpdateData";
    std::string allApiJsonFileName = "api_json";
    std::string questionFolderName = "Questions";
    std::string questionFileName = "Question.json";
    std::string questionImgsFolderName = "QuestionsImgs";
    std::string questionVideosFolderName = "QuestionsVideos";
    std::string characterImgsFolderName = "CharactersImgs";

    // Absolute paths, set by SetAllFilesPath.
    std::string campaingsFileFolderPath;
    std::string allApiFilePath;
    std::string quizJsonFilePath;
    std::string questionImagesPath;
    std::string questionVideosPath;
    std::string characterImagesPath;

    bool extraDownloadingScreenShown = false;
    int extraDownloadingScreenShows = 0;  // times shown

    // The store's root under the persistent folder (created when missing) and every path.
    void SetAllFilesPath();
    // Writes every campaign's and language's question file from the catalogue. This copy
    // fetches no media: it only creates the media folders the files point into.
    qb::Routine SaveQuestionsToJsonFile(std::shared_ptr<const CampaignsUpdateData> catalogue, bool hardUpdate);
    // Fetches every character picture of the catalogue. This copy fetches nothing.
    qb::Routine DownloadCharacterImages(std::shared_ptr<const CampaignsUpdateData> catalogue);
    // The category pictures of the selected campaign from its stored character pictures; true
    // when the selected campaign is not in the loaded catalogue.
    bool LoadCharacterImages();
    void ShowExtraDownloadingScreen() {
        extraDownloadingScreenShown = true;
        ++extraDownloadingScreenShows;
    }
    void CloseExtraDownloadingScreen() { extraDownloadingScreenShown = false; }
    // -----------------------------------------------------------------------------------------

    // The category code of the campaign character that shows a catalogue category, matched by
    // name: with `selectedLanguage` at position s of the campaign's `translations`, the first
    // character whose translation s carries `categoryName`; when the campaign lacks that
    // language, the first character whose first translation carries it. A character that has no
    // such translation is passed over. The answer is that character's `code` as a decimal
    // integer ("07" gives 7), or -1 when nothing matches or the code is not a number.
    // `campaignName` names the campaign in log lines only.
    static int GetQuestTypeIndex(std::string_view campaignName, const std::optional<std::string>& categoryName,
                                 const CampaignData& campaign, std::string_view selectedLanguage);

    // The question-file record of question i of `campaign` for the campaign's language position
    // k, or none when the question has no translation in that language (the writer skips it).
    // Picture and video paths are "<folder>/<campaign>/<language>/<i>.png" (".mp4") whenever
    // the translation carries a link; the files themselves are downloaded elsewhere. A question
    // without a category is written unmatched (category id 0, no name, code -1) and logged.
    static std::optional<Question> FillQuestion(const CampaignData& campaign, std::size_t k, std::size_t i,
                                                std::string_view selectedLanguage,
                                                std::string_view questionImagesPath,
                                                std::string_view questionVideosPath, spdlog::logger* log = nullptr);

    // "07" -> 7, " 12" -> 12; none for anything that is not a whole decimal number in range.
    static std::optional<int> ParseCategoryCode(std::string_view text);

protected:
    void onWake() override;
    void onStart() override;
};
