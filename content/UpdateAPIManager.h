#pragma once
// The content store's manager: the store's names and paths under "UpdateData", the writers of
// the files derived from the catalogue (screen texts, text tips, question files), the media
// downloads (question, character and campaign pictures and videos), the campaign and language
// selection with its dropdowns and events, the campaign pictures on the scene's images, and the
// hidden update menu: its sub-menu and views, the status line, the progress bar, the lock of its
// controls while a download runs, the restart and server-error popups, the extra downloading
// screen and the content-loaded note. The menu's state lives here; the scene objects of `view`
// mirror it every frame.
//
// Errors: nothing here throws or fails outward. A file that cannot be written, a medium that
// cannot be fetched or decoded, a name that cannot be a folder name are logged and passed over;
// every file of the store is replaced whole or not at all (platform/storage/Files). A stored
// picture that cannot be used leaves its image as it was.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/CampaignsUpdateData.h"
#include "content/Question.h"
#include "content/Quiz.h"
#include "content/UIInterfaceText.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/Ref.h"
#include "platform/runtime/Routine.h"

namespace spdlog {
class logger;
}
class SharedPicture;
namespace qb {
class Button;
class Dropdown;
class HttpRequest;
class Image;
class SceneObject;
class Sprite;
class TextGraphic;
class Texture;
}  // namespace qb

enum class ServerErrorOnScreen { AutoUpdate = 0, ManualUpdate = 1 };

// The scene objects the update menu and the campaign pictures drive. Each may be absent.
struct UpdateMenuView {
    qb::Ref<qb::SceneObject> updateMenuGO;
    qb::Ref<qb::Button> APIUpdateBtn, closeApiMenuBtn, setDefaultApiMenuBtn;
    qb::Ref<qb::Dropdown> campaignDropDown, languageDropDown;
    qb::Ref<qb::SceneObject> selectYourContentTextGO;
    qb::Ref<qb::TextGraphic> downloadStatusTxt;
    qb::Ref<qb::Image> downProgressImgObj;
    qb::Ref<qb::SceneObject> memoryScreenGO, restartScreen;
    qb::Ref<qb::TextGraphic> downldCompleteRestartTxtGO;
    qb::Ref<qb::SceneObject> downloadConfirmationScreenGO, extraDownloadScreenGO;
    qb::Ref<qb::TextGraphic> campaignErrorMsgTxt, campaignSelectionMsgTxt;
    qb::Ref<qb::SceneObject> apiAlertSignGO;
    qb::Ref<qb::SceneObject> serverErrorMsgPopup;
    qb::Ref<qb::TextGraphic> serverErrorMsgTxt;
    qb::Ref<qb::SceneObject> closeServerErrorPopupBtn, retryFromServerErrorPopupBtn, restartFromServerErrorPopupBtn;
};

// The scene images that show the campaign's pictures, in the order they are set.
struct CampaignImageTargets {
    std::vector<qb::Ref<qb::Image>> logos;        // api, extra, waiting-more, restart, register, memory, waiting
    std::vector<qb::Ref<qb::Image>> backgrounds;  // the ten screen backgrounds
    qb::Ref<qb::Image> splashScreenBackground;
    qb::Ref<qb::Image> tutorGameImageBackground;
};

// Where the media downloads spend their time (wall clock), for the benchmark and the progress bar.
struct MediaStats {
    int files = 0;                  // media files stored
    int failed = 0;                 // fetched but not stored, or not fetched
    std::uint64_t bytes = 0;        // bytes received for media
    double networkSeconds = 0;      // from sending a request to seeing its end
    double codecSeconds = 0;        // decoding and PNG encoding
    double writeSeconds = 0;        // writing files
};

class UpdateAPIManager : public qb::Component {
public:
    static UpdateAPIManager* Instance();

    // Names (scene data).
    std::string rootFolderName = "UpdateData";
    std::string allApiJsonFileName = "api_json";
    std::string campaignsFileName = "CampaingsNamesAndIds.json";
    std::string uiInterfaceTextFolderName = "UIText";
    std::string uiInteraceTextFileName = "UIText.json";
    std::string textTipsFolderName = "TextTips";
    std::string textTipsFileName = "TextTips.json";
    std::string questionFolderName = "Questions";
    std::string questionFileName = "Question.json";
    std::string questionImgsFolderName = "QuestionsImgs";
    std::string questionVideosFolderName = "QuestionsVideos";
    std::string characterImgsFolderName = "CharactersImgs";
    std::string commonCampaignMediaFolderName = "CampaignsCommonMedia";
    std::string videoTipsFolderName = "VideoTips";
    std::string termsFolderName = "TermsAndConditions";
    std::string privacyFolderName = "PrivacyPolicy";
    std::string slashText = "/";

    // Paths, computed by SetAllFilesPath (empty until then).
    std::string campaingsFileFolderPath;
    std::string allApiFilePath;
    std::string campaignNamesFilePath;
    std::string uiTextJsonFilePath;
    std::string textTipsPath;
    std::string quizJsonFilePath;
    std::string questionImagesPath;
    std::string questionVideosPath;
    std::string characterImagesPath;
    std::string campaignsCommonMediaFolderPath;
    std::string videoTipsPath;

    // Campaign media file names (scene data): the stored file takes the part before the first ".".
    std::string logoSpriteName = "Logo.png";
    std::string bgSpriteName = "Background.png";
    std::string splashSpriteName = "Splash.png";
    std::string tutorialSpriteName = "Tutorial.png";
    std::string bgVideoBonusGame = "BonusGameVideo.mp4";
    static constexpr std::string_view kClientTutorialVideoName = "ClientTutorialVideoPath";

    // Limits of one media fetch (the HTTP layer enforces them).
    std::size_t maxPictureBytes = 16u << 20;
    std::size_t maxVideoBytes = 256u << 20;
    double mediaTimeoutSeconds = 60;

    // Selection.
    int campaignID = 0;
    int CampaignID() const { return campaignID; }
    bool needToShowContentUpdMsg = false;
    bool isDownloadingNow = false;
    bool canDownloadQuestImages = false;
    bool canDownloadQuestVideos = false;
    static inline qb::StaticEvent<struct CampaignChangedTag, std::string> onCampaignChanged;
    static inline qb::StaticEvent<struct LangChangedTag, std::string> onLangChanged;

    // The content-change view's dropdowns. The options are kept here; a scene that shows them
    // gives the two dropdowns, which mirror them and report only the user's picks.
    std::vector<std::string> campaignOptions;
    std::vector<std::string> languageOptions;
    int campaignValue = 0;
    int languageValue = 0;
    void BindDropdowns(qb::Dropdown* campaign, qb::Dropdown* language);

    // The update menu's state that the download drives.
    std::string downloadStatusTxt;
    bool downloadStatusShown = false;
    qb::Color statusTextColor = qb::Color::black();
    qb::Color statusTextInitColor = qb::Color::black();
    float downloadProgress = 0;  // the progress bar's fill
    std::string campaignErrorMsgTxt;
    bool campaignErrorMsgShown = false;
    bool apiAlertSignShown = false;
    bool serverErrorPopupShown = false;
    std::string serverErrorMsgTxt;
    bool closeServerErrorPopupBtnShown = false;
    bool retryFromServerErrorPopupBtnShown = false;
    bool restartFromServerErrorPopupBtnShown = false;
    bool restartScreenShown = false;
    std::string downldCompleteRestartTxt;

    MediaStats mediaStats;
    // Bytes of the media request in flight (for a progress display).
    std::uint64_t InFlightBytes() const;
    bool MediaInFlight() const { return current_ != nullptr; }

    // Store.
    std::string GetExternalStoragePath();
    void SetAllFilesPath();
    // The store folder of a campaign (and language) under a folder path, or none when a name
    // cannot be a folder name.
    static std::optional<std::string> CampaignFolder(std::string_view folder, const std::optional<std::string>& campaign,
                                                     const std::optional<std::string>& language = std::nullopt);

    void SaveUITextToJsonFile(const CampaignsUpdateData* catalogue);
    void SaveTextTips(const CampaignsUpdateData* catalogue);
    qb::Routine SaveQuestionsToJsonFile(std::shared_ptr<const CampaignsUpdateData> catalogue, bool hardUpdate);

    // Media. Each ends once its file is stored (or known not to be).
    qb::Routine DownloadImage(std::string link, std::string fileName, std::string folder);
    qb::Routine DownloadVideo(std::string link, std::string fileName, std::string folder);
    // Media stored at most this many at a time on worker threads while the next ones are
    // fetched; the walking downloads wait for every one before they end.
    int maxStoresInFlight = 6;
    int StoresInFlight() const { return storesInFlight_; }
    static std::shared_ptr<qb::Texture> TextureToTexture2D(const qb::Texture& source);
    qb::Routine DownloadCharacterImages(std::shared_ptr<const CampaignsUpdateData> catalogue);
    qb::Routine DownloadUIImagesVideos(std::shared_ptr<const CampaignsUpdateData> catalogue);
    qb::Routine DownloadVideoTips(std::shared_ptr<const CampaignsUpdateData> catalogue);

    // Selection.
    void FillDropDownValues();
    void CampaignSelectionChange();
    void LanguageSelectionChange();
    static bool DoesCampaignTranslationHaveAnyQuestion(const CampaignData& campaign, const CampaignTranslations& t);

    // Update menu.
    enum class APIMenuState { None = 0, SubMenu = 1, ChangeContent = 2, Update = 3 };
    APIMenuState currentApiMenuState = APIMenuState::None;
    bool flipflop = false;  // the sub-menu is shown
    std::vector<qb::Ref<qb::SceneObject>> apiSettingSubMenuBtnsToMove;
    UpdateMenuView view;
    bool updateMenuShown = false;
    bool campaignSelectionMsgShown = false;
    std::string campaignSelectionMsgTxt;
    void APISubMenuAnimateBtnClick();
    void ClickOpenContentChangeMenu();
    void ClickOpenUpdateMenu();
    void CloseBtnClick(qb::SceneObject* toHide);
    void RestartApplication();
    void QuitApplication();
    qb::Routine ShowHideCampaignContentLoadedMessage(std::string campaignName);
    // Mirrors the menu's state onto the scene objects of `view`.
    void SyncView();
    bool MenuLocked() const { return locked_; }

    void UpdateDownloadProgress(float value);
    void ResetDownloadProgress() { UpdateDownloadProgress(0); }
    void SetStatusTextColor(qb::Color c);
    void SetStatusTextInitColor() { SetStatusTextColor(statusTextInitColor); }
    void ShowProgressMsg(std::string text, qb::Color color, double seconds);
    void DownloadingCompleted(bool success);
    void ShowRestartScreenToApplyUpdate(bool afterDownload);
    void ShowRestartScreenToApplyUpdate();  // the popup with the text it has
    qb::Routine ResetUIOnServerFailure(std::string error, ServerErrorOnScreen screen);
    void ShowServerErrorPopup() { serverErrorPopupShown = true; }
    void HideServerErrorPopup() { serverErrorPopupShown = false; }
    void ShowCampaignDownloadErrorMsg(std::string text);
    void SetActiveApiAlertSign(bool on) { apiAlertSignShown = on; }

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

    // The selected campaign's character pictures from the store into the question loader's
    // categories (those the questions use, in code order) and the quiz stage's progress slots.
    // True when there is nothing stored to load them from: the caller takes the built-in pictures.
    bool LoadCharacterImages();

    // The note shown while the question loader regenerates a question file.
    bool extraDownloadingScreenShown = false;
    int extraDownloadingScreenShows = 0;  // times shown
    void ShowExtraDownloadingScreen();
    void CloseExtraDownloadingScreen();

    // Campaign pictures on the screens.
    std::vector<std::shared_ptr<qb::Sprite>> imgsOther;  // built-in pictures, by name
    CampaignImageTargets images;
    void UpdateLogoImages();
    void UpdateSplashImages();
    void UpdateBackgroundImages();
    void UpdateTutorialGameImage();
    std::shared_ptr<qb::Texture> LoadPNG(const std::string& path);
    std::shared_ptr<qb::Sprite> GetStoredTextureToUI_IMG(const std::string& path, int widthDivider, bool whole);
    void SetStoredTexToUI_IMG(const std::string& path, qb::Image* image, int widthDivider, bool whole);

protected:
    void onWake() override;
    void onStart() override;
    void onFrame() override;
    void onFixedStep() override;

private:
    // The path of a stored campaign picture of the selection, when it may be applied.
    std::optional<std::string> campaignPicture(const std::string& sceneName);
    qb::Routine moveSubMenu(bool show);
    bool locked_ = false;
    qb::Routine downloadImage(std::string link, std::string fileName, std::string folder, bool waitStored);
    qb::Routine downloadVideo(std::string link, std::string fileName, std::string folder, bool waitStored);
    // Re-encodes a decoded picture as PNG (or takes a video's bytes as they are) and writes the
    // file on a worker thread; the stats and the log follow on the main thread.
    void storeInBackground(std::string body, std::shared_ptr<const SharedPicture> picture, std::string path,
                           std::string what);
    qb::WaitAwaiter storeSlot();
    qb::WaitAwaiter allStored();
    int storesInFlight_ = 0;
    // Fetches one medium into `body`; none and the reason in `error` on any failure.
    qb::Routine fetchMedium(std::string link, std::size_t maxBytes, std::optional<std::string>* body,
                            std::string* error);
    void mirrorDropdowns();
    void armNote(const char* lastKey, const char* key);
    std::shared_ptr<qb::HttpRequest> current_;  // the media request in flight
    qb::Ref<qb::Dropdown> campaignDropDown_;
    qb::Ref<qb::Dropdown> languageDropDown_;
    bool pathsSet_ = false;
    Quiz quiz_;  // the writer's working list
};
