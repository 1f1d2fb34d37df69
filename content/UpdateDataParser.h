#pragma once
// The content catalogue's owner: the catalogue download (request, filter, the writing steps
// with their progress), the reload of the stored catalogue into every consumer at wake and
// after each selection change, the repair of the selection preferences, the missing-content
// check that blocks the sign-up, the campaign names file and the campaign id lookup.
//
// A singleton kept across scene loads: a reloaded scene's copy removes itself and schedules the
// reload on the survivor.
//
// Errors: nothing fails outward. A failed request, an unreadable reply or stored catalogue, a
// campaign of the wrong shape are logged and handled as the download's roads say; the store is
// written file by file, each whole or not at all, and "DownloadStatus" reads "Downloading" from
// before the old store is wiped until the new one is complete.
#include <memory>
#include <string>
#include <string_view>

#include "content/CampaignsUpdateData.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Routine.h"

class UpdateDataParser : public qb::Component {
public:
    static UpdateDataParser* Instance();

    static constexpr const char* kDownloadStatus = "DownloadStatus";
    static constexpr const char* kDownloading = "Downloading";
    static constexpr const char* kSuccessful = "Successful";
    static constexpr const char* kSelectedCampaign = "SelectedCampaignPrefs";
    static constexpr const char* kSelectedLanguage = "SelectedLanguagePrefs";
    static constexpr const char* kLastSelectedCampaign = "LastSelectedCampaignPrefs";
    static constexpr const char* kLastSelectedLanguage = "LastSelectedLanguagePrefs";
    static constexpr const char* kNoCampaignMessage = "Error: No campaign is available for this game";
    static constexpr const char* kNoQuestionsMessage = "Error: No questions are linked to this campaign";
    static constexpr const char* kDownloadingMessage =
        "Error: Campaign Data not downloaded properly last time. Download again!";
    static constexpr int kDefaultCampaignId = 6;  // the built-in campaign "Dravani"

    std::string apiDownloadLink;  // set at wake from the App's ServerRequests
    const std::string& ApiDownloadLink() const { return apiDownloadLink; }
    CampaignsUpdateData campaignsUpdateData;
    const CampaignsUpdateData& campaignsUpdateDataObj() const { return campaignsUpdateData; }
    bool needToCheckAPIData = false;
    bool NeedToCheckAPIData() const { return needToCheckAPIData; }

    static inline qb::StaticEvent<struct UpdateFinishedTag, bool, std::string> onUpdateFinished;

    // Download.
    void DownloadCampainsUpdData();
    qb::Routine DownloadCampainUpdData(std::string link);
    qb::Routine DownloadCampainUpdData() { return DownloadCampainUpdData(apiDownloadLink); }
    void ShowHideDownloadConfirmation(bool show) { downloadConfirmationShown = show; }
    void DownloadConfirmationInputResult(bool yes);
    void SetToDefault();
    void DeleteAllDownloadedFiles();
    void DeleteSelectedCampaignAndLangPrefs();
    void UpdateDownloadProgress(std::string_view progressTextIdentifier, float progressVal);
    void SaveDownloadedCampaignDataLocally(std::string_view text);
    void SaveDefaultSelectedCampaignAndLanguagePrefs(const CampaignsUpdateData& catalogue);
    bool downloadConfirmationShown = false;
    bool downloadRunning() const { return downloading_; }

    // Reads a catalogue campaign by campaign: one campaign of the wrong shape is dropped and
    // logged by name; a text that is no JSON object or whose `campaigns` is no array fails whole.
    // A text read before in this process is not parsed again: its reading is shared, and the
    // errors it found are logged again.
    static qb::json::Result<CampaignsUpdateData> ReadCatalogue(std::string_view text, spdlog::logger* log);
    static std::shared_ptr<const qb::json::Result<CampaignsUpdateData>> ReadCatalogueShared(std::string_view text,
                                                                                            spdlog::logger* log);
    static std::size_t CataloguesKept();  // texts whose reading is kept
    static std::size_t CataloguesRead();  // texts parsed, for the readings shared above

    // Names file and campaign ids.
    int CreateCampaignNamesFile();
    int GetCampaignIDByName(std::string_view name);

    // Reload and missing-content check.
    qb::Routine CheckCampaignFile();
    void ReadDataFromDownloadedCampaignData();
    void CheckCampaignPrefs();
    bool IsCampaingInfoMissing() const;
    std::string CheckCampaignMissingData() const;
    void CheckCampaignMissingData_And_ShowAlert();
    // Starts CheckCampaignFile on the singleton.
    void ScheduleReload();

protected:
    void onWake() override;

private:
    bool downloading_ = false;  // a download routine runs (isDownloadingNow may be cleared earlier)
};
