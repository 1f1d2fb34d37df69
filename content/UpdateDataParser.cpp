/*
 * Fetches the campaign catalogue, keeps it in the content store and brings the stored copy back
 * when a scene loads. Waking schedules a check that reads the stored catalogue, corrects the saved
 * campaign and language and reloads texts, questions and pictures, or falls back to the built-in
 * content. A download validates the reply before touching the store, then wipes it and rebuilds it
 * in a fixed order through UpdateAPIManager, whose paths and menu state it uses. Both ways share
 * campaignsUpdateData, the catalogue in memory, and the preferences that hold the selection and
 * the download status. A status left at kDownloading makes the content count as missing.
 */
#include "content/UpdateDataParser.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "content/ContentLinks.h"
#include "platform/runtime/ProcessCache.h"
#include "content/ServerRequests.h"
#include "content/UITextHolder.h"
#include "content/UpdateAPIManager.h"
#include "platform/json/Json.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Reachability.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/storage/Files.h"
#include "platform/storage/Preferences.h"

namespace {

// An absent name matches nothing, not even an empty text.
bool sameText(const std::optional<std::string>& a, std::string_view b) { return a && *a == b; }

constexpr qb::Color kRed{1, 0, 0, 1};

// Clears the running flag however the download routine ends (also when it is stopped).
struct RunningFlag {
    // Refers to the component's downloading_, which DownloadCampainsUpdData tests before it starts
    // a routine. The flag object is not copyable, because a destroyed copy would clear the flag
    // while the download still runs.
    bool& flag;
    explicit RunningFlag(bool& f) : flag(f) { flag = true; }
    ~RunningFlag() { flag = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;
};

}  // namespace

UpdateDataParser* UpdateDataParser::Instance() { return qb::instanceOf<UpdateDataParser>(); }

void UpdateDataParser::onWake() {
    if (!qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveObject)) {
        // The reloaded scene still needs its texts, questions and pictures, and the check again.
        if (auto* survivor = Instance()) survivor->ScheduleReload();
        // Leaves before keepAcrossLoads, so the duplicate object is not carried into later scenes;
        // the survivor does the reload in its place.
        return;
    }
    object().keepAcrossLoads();
    // A link set beforehand wins; the service's link is taken only when the field is empty.
    if (apiDownloadLink.empty()) apiDownloadLink = app().service<ServerRequests>().campaignsLink();
    ScheduleReload();
}

void UpdateDataParser::ScheduleReload() { startRoutine(CheckCampaignFile()); }

// ---- Download ----------------------------------------------------------------------------------

void UpdateDataParser::DownloadCampainsUpdData() {
    if (!app().service<qb::Reachability>().hasNetwork()) {
        app().log().warn("No network: the catalogue is not downloaded");
        if (auto& show = app().service<ContentLinks>().showInternetConnectionCanvas) show(true);
        return;
    }
    // Two pipelines would wipe and write the same store together.
    if (downloading_) {
        app().log().warn("A catalogue download runs already; the second one is refused");
        return;
    }
    startRoutine(DownloadCampainUpdData(apiDownloadLink));
}

// The confirmation is hidden for either answer, and before the download starts, so a refused
// download does not leave it open.
void UpdateDataParser::DownloadConfirmationInputResult(bool yes) {
    ShowHideDownloadConfirmation(false);
    if (yes) DownloadCampainsUpdData();
}

namespace {

// A catalogue read once per process for each text: the reading and the errors it logs, told
// again to every logger that reads the same text.
struct CatalogueRead {
    // When reading fails, the value is empty and the error is set. Campaigns left out one by one
    // appear only in `errors`, and the result still counts as read.
    qb::json::Result<CampaignsUpdateData> read;
    std::vector<std::string> errors;
};

std::atomic<std::size_t> cataloguesRead{0};

qb::ProcessCache<CatalogueRead>& readCatalogues() {
    static qb::ProcessCache<CatalogueRead> cache(64u << 20);
    return cache;
}

// Rejects the whole text when it is not JSON, not an object, or has a "campaigns" that is not an
// array. A single bad campaign is only left out, so with three campaigns of which the second is
// malformed the result is ok and holds the first and the third.
CatalogueRead readCatalogueText(std::string_view text) {
    CatalogueRead out;
    auto fail = [&](std::string why) {
        out.read.value = {};
        out.read.error = std::move(why);
        out.errors.push_back("Can't read the campaigns catalogue: " + out.read.error);
        return out;
    };
    auto doc = qb::json::parse(text);
    if (!doc.ok()) return fail(doc.error);
    if (!doc.value.is_object()) return fail(std::string("the catalogue is ") + qb::json::typeName(doc.value) + ", not an object");
    auto it = doc.value.find("campaigns");
    // An absent or null "campaigns" is a valid, empty catalogue, not an error. The download then
    // takes its "no campaign" path, which wipes the store, whereas a failed reading leaves the
    // store alone.
    if (it == doc.value.end() || it->is_null()) return out;
    if (!it->is_array()) return fail(std::string("campaigns is ") + qb::json::typeName(*it) + ", not an array");
    std::size_t index = 0;
    for (const auto& element : *it) {
        auto campaign = qb::json::fromJson<CampaignData>(element);
        if (campaign.ok()) {
            out.read.value.campaigns.push_back(std::move(campaign.value));
        } else {
            // Used when the element has no text name. The position counts from 0, so "#2" is the
            // third element of the array.
            std::string name = "#" + std::to_string(index);
            if (element.is_object())
                if (auto n = element.find("name"); n != element.end() && n->is_string()) name = "\"" + n->get<std::string>() + "\"";
            out.errors.push_back("Campaign " + name + " of the catalogue is left out: " + campaign.error);
        }
        // Counts rejected elements too, which keeps the position in the log equal to the one in
        // the file.
        ++index;
    }
    return out;
}

}  // namespace

// Returns a shared, read-only result; callers with the same text can get the same object. Use
// ReadCatalogue for a copy that may be changed or moved from.
std::shared_ptr<const qb::json::Result<CampaignsUpdateData>> UpdateDataParser::ReadCatalogueShared(std::string_view text,
                                                                                                  spdlog::logger* log) {
    // Apps stepped side by side get the same catalogue in the same frame: one of them reads it
    // and the others wait for that reading, instead of each reading it at once.
    auto found = readCatalogues().findOrMake(text, [&] {
        // Sits inside the maker, so it counts real readings and not lookups answered from the
        // cache. It is atomic because several apps may read at the same time.
        ++cataloguesRead;
        // The parsed campaigns take about as much memory as their text, twice over at most.
        return std::pair{std::make_shared<const CatalogueRead>(readCatalogueText(text)), 2 * text.size()};
    });
    // Done on each call and outside the maker, so a logger hears of the left-out campaigns even
    // when the reading came from the cache.
    if (log)
        for (const auto& e : found->errors) log->error("{}", e);
    // The pointer addresses the `read` member but shares ownership of the whole CatalogueRead, so
    // the result stays valid for as long as the caller holds it, even if the cache lets go of the
    // entry.
    return {found, &found->read};
}

qb::json::Result<CampaignsUpdateData> UpdateDataParser::ReadCatalogue(std::string_view text, spdlog::logger* log) {
    // Copies the shared result, which lets the callers move the campaigns out without emptying the
    // cached ones.
    return *ReadCatalogueShared(text, log);
}

std::size_t UpdateDataParser::CataloguesKept() { return readCatalogues().size(); }
std::size_t UpdateDataParser::CataloguesRead() { return cataloguesRead; }

// Runs in two phases: up to the check of the reply a failure only reports and ends, and after it
// the store is wiped and rebuilt. The link is taken by value because the routine outlives the call
// that started it. Code added here must test managerGone after a wait before it uses `m` again.
qb::Routine UpdateDataParser::DownloadCampainUpdData(std::string link) {
    RunningFlag running(downloading_);
    auto& log = app().log();
    auto& p = app().service<qb::Preferences>();
    auto& links = app().service<ContentLinks>();
    auto* m = UpdateAPIManager::Instance();
    if (!m) {
        log.error("No content store manager: the catalogue is not downloaded");
        co_return;
    }
    // `m` is a plain pointer and may dangle after a wait. The token is a separate object that can
    // still be read then, and it turns false when the manager is gone.
    const auto managerLife = m->lifeToken();
    auto managerGone = [&] {
        if (*managerLife) return false;
        // Left "Downloading": the next start downloads again.
        log.error("The content store manager went away during the download; the download stops");
        return true;
    };
    // Reports the numbered points of the rebuild to an optional hook. The numbers rise from 1 to
    // 26 in the order of the code, so a step moved or inserted changes what a listener sees.
    auto step = [&](int n) {
        if (links.onDownloadStep) links.onDownloadStep(n);
    };
    // Runs a routine of the manager to its end; false when the manager went away meanwhile.
    auto onManager = [&](qb::Routine r) {
        auto h = m->startRoutine(std::move(r));
        // The token is tested first, so `m` is not touched once the manager is gone. The wait also
        // ends in that case, which is why the callers test managerGone right after it.
        return qb::waitUntil([m, managerLife, h] { return !*managerLife || !m->isRoutineRunning(h); });
    };

    if (m->allApiFilePath.empty()) m->SetAllFilesPath();
    qb::HttpRequestOptions get;
    get.url = link;
    m->SetStatusTextInitColor();
    m->downloadStatusTxt = UITextHolder::Instance() ? UITextHolder::Instance()->GetUITextByIndentifier("downloadingUpdatesText") : "";
    m->downloadStatusShown = true;
    m->isDownloadingNow = true;
    auto req = app().service<qb::HttpClient>().send(std::move(get));
    co_await qb::untilDone(req);
    if (managerGone()) co_return;

    std::string error;
    std::string text;
    if (!req->succeeded()) {
        error = req->error();
    } else {
        // The body is taken out before the request is released below. The text is needed to the
        // end: it is parsed, written to the store and handed to onUpdateFinished.
        text = req->takeBody();
    }
    req->release();
    qb::json::Result<CampaignsUpdateData> read;
    if (error.empty()) {
        read = ReadCatalogue(text, &log);
        if (!read.ok()) error = "the reply is no catalogue: " + read.error;
    }
    if (!error.empty()) {
        log.error("{}", error);
        log.error("!!! Server Error in UpdateDataParser!!!");
        // Started on the manager and not awaited, so listeners of onUpdateFinished hear of the
        // failure without waiting for the error display to end.
        m->startRoutine(m->ResetUIOnServerFailure(error, ServerErrorOnScreen::ManualUpdate));
        onUpdateFinished.raise(false, std::string());
        co_return;
    }
    // The raw reply is kept once it is known to be a catalogue, so a failed fetch leaves the
    // store exactly as it was.
    app().service<qb::Files>().writeText(m->allApiFilePath + "_Full", text);
    // The member now holds the new catalogue and is filtered in place for this game. `text` keeps
    // the unfiltered reply.
    campaignsUpdateData = std::move(read.value);
    FilterCampaigns(campaignsUpdateData, links.distributionModel, links.gameNameForAPIServer);

    if (campaignsUpdateData.campaigns.empty()) {
        DeleteSelectedCampaignAndLangPrefs();
        DeleteAllDownloadedFiles();
        m->ShowProgressMsg("No campaign is available for this game.", kRed, 4);
        log.error("No Campaigns Available!!!");
        // The status is set to successful because nothing is left to fetch again. The alert still
        // appears, since an empty catalogue counts as missing content by itself.
        p.setText(kDownloadStatus, kSuccessful);
        p.save();
        CheckCampaignMissingData_And_ShowAlert();
        m->isDownloadingNow = false;
        onUpdateFinished.raise(false, std::string());
        co_return;
    }

    // An unchanging snapshot for the manager's routines. They hold it across their waits, so a
    // later change of campaignsUpdateData cannot pull the data from under them.
    auto catalogue = std::make_shared<const CampaignsUpdateData>(campaignsUpdateData);
    // Marked unfinished before the old store is wiped: a process killed anywhere from here on
    // leaves a store that the next start downloads again.
    p.setText(kDownloadStatus, kDownloading);
    p.save();
    step(1);
    // Also removes the saved campaign and language, so the default selection further down has to
    // be written after this call.
    DeleteAllDownloadedFiles();
    step(2);
    UpdateDownloadProgress("", 0);
    step(3);
    // Stores the filtered catalogue written back to JSON, not the raw reply, so the next start
    // reads only the campaigns that passed the filter.
    SaveDownloadedCampaignDataLocally(catalogue->ToJson());
    step(4);
    SaveDefaultSelectedCampaignAndLanguagePrefs(*catalogue);
    step(5);
    m->FillDropDownValues();
    step(6);
    co_await qb::waitSeconds(0.1);
    if (managerGone()) co_return;
    step(7);
    m->SetAllFilesPath();
    step(8);
    p.setText(kDownloadStatus, kDownloading);
    p.save();
    step(9);
    m->ShowCampaignDownloadErrorMsg("");
    step(10);
    // The file has to be written before the text holder loads it. The progress labels that follow
    // are looked up in that holder, and setupAllTexts comes after both.
    m->SaveUITextToJsonFile(catalogue.get());
    if (auto* texts = UITextHolder::Instance()) texts->LoadUITextFromJson();
    step(11);
    UpdateDownloadProgress("downldUITxt", 0.2f);
    step(12);
    if (links.setupAllTexts) links.setupAllTexts();
    step(13);
    m->SetStatusTextInitColor();
    step(14);
    co_await qb::waitSeconds(0.2);
    if (managerGone()) co_return;
    step(15);
    // The bar moves to fixed marks (0.2, 0.4, 0.6, 0.75, 0.9 and 1) set as a stage begins, not by
    // bytes received. At 0.4 the character pictures are about to be fetched, not done.
    UpdateDownloadProgress("downldCharacterTxt", 0.4f);
    co_await onManager(m->DownloadCharacterImages(catalogue));
    if (managerGone()) co_return;
    step(16);
    co_await qb::waitSeconds(0.2);
    if (managerGone()) co_return;
    step(17);
    UpdateDownloadProgress("downldTipsTxt", 0.6f);
    m->SaveTextTips(catalogue.get());
    step(18);
    co_await qb::waitSeconds(0.2);
    if (managerGone()) co_return;
    step(19);
    UpdateDownloadProgress("downldQuestionsTxt", 0.75f);
    // Awaited to its end, so the campaign pictures and videos are not requested until the question
    // files are dealt with.
    co_await onManager(m->SaveQuestionsToJsonFile(catalogue, true));
    if (managerGone()) co_return;
    step(20);
    co_await qb::waitSeconds(0.2);
    if (managerGone()) co_return;
    step(21);
    UpdateDownloadProgress("downldUIImagesTxt", 0.9f);
    co_await onManager(m->DownloadUIImagesVideos(catalogue));
    if (managerGone()) co_return;
    step(22);
    // An optional hook outside the manager. `m` is not used between this wait and the managerGone
    // test after the next one, so one test covers both.
    if (links.downloadTermsTexts) co_await links.downloadTermsTexts();
    step(23);
    co_await qb::waitSeconds(0.5);
    if (managerGone()) co_return;
    step(24);
    UpdateDownloadProgress("downldUIImagesTxt", 1);
    step(25);
    m->DownloadingCompleted(true);
    step(26);
    // Listeners receive the raw reply, including campaigns that the filter dropped from the store.
    onUpdateFinished.raise(true, text);
}

// Clears the store and the selection but not the catalogue, texts and pictures already in memory,
// which is why the restart popup follows.
void UpdateDataParser::SetToDefault() {
    DeleteAllDownloadedFiles();
    if (auto* m = UpdateAPIManager::Instance()) m->ShowRestartScreenToApplyUpdate(false);
}

void UpdateDataParser::DeleteSelectedCampaignAndLangPrefs() {
    auto& p = app().service<qb::Preferences>();
    for (const char* key : {kSelectedCampaign, kSelectedLanguage, kLastSelectedCampaign, kLastSelectedLanguage})
        p.remove(key);
    p.save();
}

// Keeps going after a failure: an absent item is skipped, one that cannot be deleted is logged,
// and the rest are still tried. The selection preferences are cleared in any case, even with no
// manager to give the paths.
void UpdateDataParser::DeleteAllDownloadedFiles() {
    auto* m = UpdateAPIManager::Instance();
    if (m) {
        if (m->allApiFilePath.empty()) m->SetAllFilesPath();
        auto& f = app().service<qb::Files>();
        auto& log = app().log();
        for (const std::string* file : {&m->campaignNamesFilePath, &m->allApiFilePath})
            if (f.exists(*file) && !f.deleteFile(*file)) log.error("The store's file {} cannot be deleted", *file);
        const std::string r = m->campaingsFileFolderPath;
        // These paths are removed as whole trees, including quizJsonFilePath and
        // uiTextJsonFilePath, whatever their names suggest.
        for (const std::string* folder :
             {&m->textTipsPath, &m->videoTipsPath, &m->quizJsonFilePath, &m->uiTextJsonFilePath, &m->questionImagesPath,
              &m->questionVideosPath, &m->characterImagesPath, &m->campaignsCommonMediaFolderPath}) {
            if (f.exists(*folder) && !f.deleteTree(*folder)) log.error("The store's folder {} cannot be deleted", *folder);
        }
        // The manager has no path member for these two folders, so their paths are put together
        // here from the store's folder.
        for (const std::string& name : {m->termsFolderName, m->privacyFolderName}) {
            const std::string folder = r + m->slashText + name;
            if (f.exists(folder) && !f.deleteTree(folder)) log.error("The store's folder {} cannot be deleted", folder);
        }
    } else {
        app().log().error("No content store manager: the store's files are not deleted");
    }
    DeleteSelectedCampaignAndLangPrefs();
}

// The bar moves even when no text holder exists; the status text then keeps its last value.
void UpdateDataParser::UpdateDownloadProgress(std::string_view progressTextIdentifier, float progressVal) {
    auto* m = UpdateAPIManager::Instance();
    if (!m) return;
    m->UpdateDownloadProgress(progressVal);
    if (auto* texts = UITextHolder::Instance()) m->downloadStatusTxt = texts->GetUITextByIndentifier(progressTextIdentifier);
}

void UpdateDataParser::SaveDownloadedCampaignDataLocally(std::string_view text) {
    auto* m = UpdateAPIManager::Instance();
    if (!m) return;
    if (m->allApiFilePath.empty()) m->SetAllFilesPath();
    auto& f = app().service<qb::Files>();
    // A file marked read-only could refuse to be replaced, so the mark is cleared before writing.
    if (f.fileExists(m->allApiFilePath) && f.isReadOnly(m->allApiFilePath)) f.clearReadOnly(m->allApiFilePath);
    f.writeText(m->allApiFilePath, text);
}

// Takes the first campaign and its first translation, with absent names saved as empty text. It
// does not test whether that language has questions; CheckCampaignPrefs does so when the stored
// catalogue is next read.
void UpdateDataParser::SaveDefaultSelectedCampaignAndLanguagePrefs(const CampaignsUpdateData& catalogue) {
    if (catalogue.campaigns.empty()) return;
    auto& p = app().service<qb::Preferences>();
    const CampaignData& first = catalogue.campaigns.front();
    p.setText(kSelectedCampaign, first.name.value_or(""));
    if (!first.translations.empty()) p.setText(kSelectedLanguage, first.translations.front().language.value_or(""));
    p.save();
}

// ---- Names file and ids ------------------------------------------------------------------------

int UpdateDataParser::CreateCampaignNamesFile() {
    auto* m = UpdateAPIManager::Instance();
    if (!m || campaignsUpdateData.campaigns.empty()) return -1;
    if (m->allApiFilePath.empty()) m->SetAllFilesPath();
    qb::Json names = qb::Json::object();
    for (const auto& c : campaignsUpdateData.campaigns) {
        const std::string name = c.name.value_or("");
        if (names.contains(name)) {
            app().log().error("Two campaigns of the catalogue are named \"{}\": no campaign names file", name);
            return -1;
        }
        names[name] = c.id;
    }
    auto& f = app().service<qb::Files>();
    f.createFolders(m->campaingsFileFolderPath);
    return f.writeText(m->campaignNamesFilePath, qb::json::writeCompact(names)) ? 1 : -1;
}

// Looks the id up in the names file, which is made from the catalogue in memory on first need and
// used until DeleteAllDownloadedFiles removes it. With {"Spring":7} stored, "Spring" gives 7 and
// "Winter" gives -1.
int UpdateDataParser::GetCampaignIDByName(std::string_view name) {
    auto* m = UpdateAPIManager::Instance();
    if (!m) return -1;
    if (m->allApiFilePath.empty()) m->SetAllFilesPath();
    auto& f = app().service<qb::Files>();
    // Only a names file that cannot be created gives kDefaultCampaignId. The other failures give
    // -1, so callers have two distinct answers to handle.
    if (!f.fileExists(m->campaignNamesFilePath) && CreateCampaignNamesFile() != 1) return kDefaultCampaignId;
    auto text = f.readText(m->campaignNamesFilePath);
    if (!text) return -1;
    auto doc = qb::json::parse(*text);
    if (!doc.ok() || !doc.value.is_object()) {
        app().log().error("The campaign names file cannot be read");
        return -1;
    }
    auto it = doc.value.find(std::string(name));
    if (it == doc.value.end()) {
        app().log().error("-------------------####------CampaignName not found in campaignsData");
        return -1;
    }
    if (!it->is_number_integer()) return -1;
    const auto id = it->get<std::int64_t>();
    // The id is read as 64 bits and checked before narrowing: 3000000000 is above 2147483647 and
    // gives -1 instead of a wrapped negative number.
    if (id < INT32_MIN || id > INT32_MAX) return -1;
    return static_cast<int>(id);
}

// ---- Reload and missing-content check ----------------------------------------------------------

qb::Routine UpdateDataParser::CheckCampaignFile() {
    // The instances are looked up after the frame has ended, so a manager or text holder that
    // wakes later in the same frame is still found.
    co_await qb::endOfFrame();
    auto* m = UpdateAPIManager::Instance();
    auto& links = app().service<ContentLinks>();
    if (m && m->allApiFilePath.empty()) m->SetAllFilesPath();
    if (m && app().service<qb::Files>().fileExists(m->allApiFilePath)) {
        ReadDataFromDownloadedCampaignData();
    } else {
        app().log().error("Current Campaign Downloaded File Not Found!!! So Loading Default Campaign Data.");
        if (auto* texts = UITextHolder::Instance()) texts->LoadUITextFromJson();
        if (links.readQuestionData) links.readQuestionData();
    }
    // Runs after both branches. On a first start without a stored file the catalogue in memory is
    // still empty, so the alert is shown.
    CheckCampaignMissingData_And_ShowAlert();
}

void UpdateDataParser::ReadDataFromDownloadedCampaignData() {
    auto* m = UpdateAPIManager::Instance();
    auto& f = app().service<qb::Files>();
    auto& links = app().service<ContentLinks>();
    if (!m || !f.fileExists(m->allApiFilePath)) {
        app().log().error("No Campaign Found!!! So adding Campaign as default for campaign names");
        return;
    }
    auto text = f.readText(m->allApiFilePath);
    // A file that cannot be read is turned into a failed result, so it shares the fallback below
    // with a text that cannot be parsed.
    auto read = text ? ReadCatalogue(*text, &app().log()) : qb::json::Result<CampaignsUpdateData>{{}, "unreadable file"};
    if (!read.ok()) {
        // An empty catalogue: the built-in content plays and the content counts as missing.
        app().log().error("The stored catalogue {} cannot be read ({}); the built-in content is used",
                          m->allApiFilePath, read.error);
        campaignsUpdateData = {};
        if (auto* texts = UITextHolder::Instance()) texts->LoadUITextFromJson();
        if (links.readQuestionData) links.readQuestionData();
        return;
    }
    campaignsUpdateData = std::move(read.value);
    // The selection is settled before the paths are computed and the content loaded, so the
    // loaders that follow find a campaign the catalogue really has.
    CheckCampaignPrefs();
    m->SetAllFilesPath();
    if (links.readQuestionData) links.readQuestionData();
    if (auto* texts = UITextHolder::Instance()) texts->LoadUITextFromJson();
    if (links.refreshCampaignImages) links.refreshCampaignImages();
}

// Repairs the saved selection against the catalogue in memory, writing a preference only when it
// has to change. The campaign is settled first, because the offered languages depend on it.
void UpdateDataParser::CheckCampaignPrefs() {
    const auto& campaigns = campaignsUpdateData.campaigns;
    if (campaigns.empty()) return;
    auto& p = app().service<qb::Preferences>();
    const std::string selected = p.getText(kSelectedCampaign);
    auto current = std::find_if(campaigns.begin(), campaigns.end(),
                                [&](const CampaignData& c) { return sameText(c.name, selected); });
    // An empty preference means no choice, even if some campaign has an empty name.
    if (selected.empty() || current == campaigns.end()) {
        current = campaigns.begin();
        p.setText(kSelectedCampaign, current->name.value_or(""));
        p.save();
    }
    // The language comes from the selected campaign, and must be one it offers (every question
    // translated); otherwise the questions would silently come from the built-in set.
    std::vector<std::string> offered;
    // With translations "en" (no questions) and "de" (with questions), only "de" is offered, so a
    // saved "en" is replaced by "de".
    for (const auto& t : current->translations)
        if (t.language && UpdateAPIManager::DoesCampaignTranslationHaveAnyQuestion(*current, t))
            offered.push_back(*t.language);
    // When no language passes the question test, the named ones are offered after all, so a
    // selection can still be made.
    if (offered.empty())
        for (const auto& t : current->translations)
            if (t.language) offered.push_back(*t.language);
    if (offered.empty()) return;
    const std::string lang = p.getText(kSelectedLanguage);
    if (lang.empty() || std::find(offered.begin(), offered.end(), lang) == offered.end()) {
        p.setText(kSelectedLanguage, offered.front());
        p.save();
    }
}

// Missing means an empty catalogue, a selected campaign without questions, or a download that
// never finished. A saved name that matches no campaign does not count by itself.
bool UpdateDataParser::IsCampaingInfoMissing() const {
    const auto& campaigns = campaignsUpdateData.campaigns;
    if (campaigns.empty()) return true;
    auto& p = app().service<qb::Preferences>();
    const std::string selected = p.getText(kSelectedCampaign);
    for (const auto& c : campaigns)
        if (sameText(c.name, selected) && c.questions.empty()) return true;
    return p.getText(kDownloadStatus) == kDownloading;
}

// Makes the same tests in the same order as IsCampaingInfoMissing. Change the two together, or the
// alert sign could be shown with an empty message.
std::string UpdateDataParser::CheckCampaignMissingData() const {
    const auto& campaigns = campaignsUpdateData.campaigns;
    if (campaigns.empty()) return kNoCampaignMessage;
    auto& p = app().service<qb::Preferences>();
    const std::string selected = p.getText(kSelectedCampaign);
    for (const auto& c : campaigns)
        if (sameText(c.name, selected) && c.questions.empty()) return kNoQuestionsMessage;
    if (p.getText(kDownloadStatus) == kDownloading) return kDownloadingMessage;
    return {};
}

// needToCheckAPIData is set to the outcome even without a manager; only the message and the alert
// sign need one.
void UpdateDataParser::CheckCampaignMissingData_And_ShowAlert() {
    auto* m = UpdateAPIManager::Instance();
    if (!IsCampaingInfoMissing()) {
        needToCheckAPIData = false;
        if (m) {
            m->ShowCampaignDownloadErrorMsg("");
            m->SetActiveApiAlertSign(false);
        }
    } else {
        if (m) {
            m->ShowCampaignDownloadErrorMsg(CheckCampaignMissingData());
            m->SetActiveApiAlertSign(true);
        }
        needToCheckAPIData = true;
    }
}
