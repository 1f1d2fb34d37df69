#pragma once
// The content store's manager. For now it holds the rules that turn a catalogue question into a
// question-file record; the store's folders, paths and writers join it with the content store.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "content/CampaignData.h"
#include "content/Question.h"

namespace spdlog {
class logger;
}

class UpdateAPIManager {
public:
    std::string slashText = "/";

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
};
