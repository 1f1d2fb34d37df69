/*
 * Fetches, stores, loads and plays the spoken comments. Preferences carry the state between
 * sessions: which language's bundle is in use, and whether a download is due. DownloadVoicesBundle
 * stores a bundle under its language's folder and then starts the load, which opens the file and
 * fills a new VoicesHolder object. Answer events pick one of that holder's lists, and playRandom
 * plays a clip from it and announces its start and finish. Without a holder the events are
 * ignored.
 */
#include "match/VoicesCtrl.h"

#include <algorithm>
#include <span>

#include "content/CampaignsUpdateData.h"
#include "content/ServerRequests.h"
#include "content/UpdateAPIManager.h"
#include "content/UpdateDataParser.h"
#include "match/PlayerAnswersOngoingStatistics.h"
#include "match/VoicesBundle.h"
#include "match/VoicesHolder.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "platform/runtime/App.h"
#include "platform/runtime/SceneObject.h"
#include "platform/storage/Files.h"
#include "platform/storage/Preferences.h"

namespace {
// Language of the bundle in use; it picks the folder that is loaded first.
constexpr const char* kCurLangKey = "CurVoicesBundleLang";
// Counts by being present; its value is not read here. It is removed only after a bundle has been
// stored.
constexpr const char* kNeedDownloadKey = "NeedToDownloadVoices";
constexpr const char* kSelectedLangKey = "SelectedLanguagePrefs";
constexpr const char* kSelectedCampaignKey = "SelectedCampaignPrefs";
// Both the object name a manifest must give and the name of the object created for it.
constexpr const char* kHolderName = "VoicesHolder";
constexpr const char* kFallbackLanguage = "en";

// A view, not a copy: the string must outlive the span.
std::span<const std::uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
}  // namespace

VoicesCtrl* VoicesCtrl::Instance() { return qb::instanceOf<VoicesCtrl>(); }

// The code becomes a folder name under the storage path, so only ASCII letters, digits, '_' and
// '-' pass, at most 32 of them. "pt-BR" passes; "a/b" and an empty text do not.
bool VoicesCtrl::IsUsableLanguage(std::string_view code) {
    if (code.empty() || code.size() > 32 || !qb::isSafePathSegment(code)) return false;
    for (char c : code)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

void VoicesCtrl::onWake() {
    qb::claimInstance(*this, qb::InstancePolicy::NewestWins);
    // The closing slash matters: the folder paths are made by appending the language directly.
    voicesBundlesStorageFolderPath = qb::Files::join(app().persistentPath(), "VoicesStorage") + "/";
}

void VoicesCtrl::onStart() { startRoutine(startUp()); }

// Subscribes before the first wait, so that answers, updates and language changes during the
// download are not missed.
qb::Routine VoicesCtrl::startUp() {
    PlayerAnswersOngoingStatistics::onAnswerStateChanged.in(app()).addForLife(
        *this, [this](AnswersStatOngoingStates s, int n) { OnAnswerStateChanged(s, n); });
    UpdateDataParser::onUpdateFinished.in(app()).addForLife(
        *this, [this](bool ok, const std::string& text) { VoicesDownloadDemandAfterCampaignUpdate(ok, text); });
    UpdateAPIManager::onLangChanged.in(app()).addForLife(
        *this, [this](const std::string& lang) { UpdateVoicesOnLangChanged(lang); });
    co_await DownloadVoicesBundle();
    // Runs whether or not anything was downloaded, so a bundle stored in an earlier session is
    // loaded too.
    LoadAssedBundleFromLocalStorage();
}

void VoicesCtrl::onDestroy() {
    // The holder sits on an object of its own, created by the load, so it has to be destroyed
    // explicitly.
    if (holderObject_) app().destroy(*holderObject_);
    holderObject_ = nullptr;
    voicesAssetBundle.reset();
}

// The language to download, as chosen in the preferences; an absent or unusable code gives "en".
std::string VoicesCtrl::selectedLanguage() const {
    std::string lang = app().service<qb::Preferences>().getText(kSelectedLangKey);
    return IsUsableLanguage(lang) ? lang : kFallbackLanguage;
}

// The language whose stored bundle is loaded. It can differ from the selected one, for instance
// after the English fallback was stored.
std::string VoicesCtrl::currentLanguage() const {
    std::string lang = app().service<qb::Preferences>().getText(kCurLangKey);
    return IsUsableLanguage(lang) ? lang : kFallbackLanguage;
}

std::string VoicesCtrl::GetCurVoicesBundleFolderPath() const { return voicesBundlesStorageFolderPath + currentLanguage(); }
std::string VoicesCtrl::GetDefaultVoicesBundleFolderPath() const {
    return voicesBundlesStorageFolderPath + kFallbackLanguage;
}
std::string VoicesCtrl::GetCurVoicesBundleFilePath() const {
    return qb::Files::join(GetCurVoicesBundleFolderPath(), voicesBundleFileName);
}
std::string VoicesCtrl::GetDefaultVoicesBundleFilePath() const {
    return qb::Files::join(GetDefaultVoicesBundleFolderPath(), voicesBundleFileName);
}

// Link of the first campaign whose name equals the selected one; "" when there is no parser, no
// such campaign or no link.
std::string VoicesCtrl::GetDownloadVoicesStorageURL() const {
    auto* parser = UpdateDataParser::Instance();
    if (!parser) return "";
    const std::string selected = app().service<qb::Preferences>().getText(kSelectedCampaignKey);
    for (const auto& c : parser->campaignsUpdateData.campaigns)
        if (c.name && *c.name == selected) return c.voicesBundleLink.value_or("");
    return "";
}

// False when the bundle does not open, the folder cannot be made or the write fails; callers then
// leave the preferences as they were. The link serves only as the name in log lines.
bool VoicesCtrl::storeBundle(const std::string& language, const std::string& bytes, const std::string& link) {
    // Only a bundle that opens replaces the stored one; the write itself replaces it whole.
    if (!VoicesBundle::open(bytesOf(bytes), link, app().log())) return false;
    auto& files = app().service<qb::Files>();
    const std::string folder = voicesBundlesStorageFolderPath + language;
    if (!files.createFolders(folder)) return false;
    return files.writeBytes(qb::Files::join(folder, voicesBundleFileName), bytesOf(bytes));
}

qb::Routine VoicesCtrl::DownloadVoicesBundle() {
    // The flag is read after this wait, so one set during these five seconds still counts.
    co_await qb::waitSeconds(5);
    auto& prefs = app().service<qb::Preferences>();
    if (prefs.has(kNeedDownloadKey)) {
        const auto& requests = app().service<ServerRequests>();
        // Kept across the wait for the reply, so the folder and the preference name the language
        // that was requested even if the selection changes meanwhile.
        const std::string lang = selectedLanguage();
        auto options = requests.voicesBundle(lang, voicesBundleFileName);
        std::shared_ptr<qb::HttpRequest> request;
        if (options) {
            // The same cap as VoicesBundle::open applies by default, so a body that open would
            // refuse for its size is not accepted here either.
            options->maxBodyBytes = VoicesBundleLimits{}.maxBundleBytes;
            request = app().service<qb::HttpClient>().send(*options);
            co_await qb::untilDone(request);
        }
        // The request stays null when no link could be built, so that case shares the path of a
        // failed download.
        if (!request || !request->succeeded()) {
            app().log().error("VOICE Voices asset bundle download error: {}",
                              request ? request->error() : std::string("no usable link"));
            // English is fetched only when no English file is stored. Otherwise the flag stays
            // set, and the next run asks for the selected language again.
            if (!app().service<qb::Files>().fileExists(GetDefaultVoicesBundleFilePath())) {
                auto fallback = requests.voicesBundle(kFallbackLanguage, voicesBundleFileName);
                std::shared_ptr<qb::HttpRequest> en;
                if (fallback) {
                    fallback->maxBodyBytes = VoicesBundleLimits{}.maxBundleBytes;
                    en = app().service<qb::HttpClient>().send(*fallback);
                    co_await qb::untilDone(en);
                }
                if (!en || !en->succeeded()) {
                    app().log().error("VOICE Default voices asset bundle download error: {}",
                                      en ? en->error() : std::string("no usable link"));
                } else if (!storeBundle(kFallbackLanguage, en->text(), en->url())) {
                    app().log().error("Can't download the Default Voices asset bundle. Exception: {}",
                                      "the received bundle was not stored");
                } else {
                    // From here English is the language in use, and with the flag gone the
                    // selected language is not requested again until the flag is set anew.
                    prefs.setText(kCurLangKey, kFallbackLanguage);
                    prefs.remove(kNeedDownloadKey);
                    prefs.save();
                    LoadAssedBundleFromLocalStorage();
                }
            }
        } else if (!storeBundle(lang, request->text(), request->url())) {
            app().log().error("Can't download the Voices asset bundle. Exception: {}",
                              "the received bundle was not stored");
        } else {
            // Preferences change only after the file is stored, and before the load, which finds
            // its path through this key.
            prefs.setText(kCurLangKey, lang);
            prefs.remove(kNeedDownloadKey);
            prefs.save();
            LoadAssedBundleFromLocalStorage();
        }
    }
    co_await qb::waitSeconds(1);
}

// Prefers the bundle of the language in use, then the English one; with neither stored, a holder
// already present stays.
void VoicesCtrl::LoadAssedBundleFromLocalStorage() {
    auto& files = app().service<qb::Files>();
    std::string path;
    if (files.fileExists(GetCurVoicesBundleFilePath()))
        path = GetCurVoicesBundleFilePath();
    else if (files.fileExists(GetDefaultVoicesBundleFilePath()))
        path = GetDefaultVoicesBundleFilePath();
    if (path.empty()) {
        app().log().info("VOICE START. VOICES Bundle file does not exist");
        return;
    }
    startRoutine(_LoadAssedBundleFromLocalStorage(path));
}

// The path is taken by value because the routine runs on after the caller's string is gone.
qb::Routine VoicesCtrl::_LoadAssedBundleFromLocalStorage(std::string path) {
    auto& files = app().service<qb::Files>();
    if (!files.fileExists(path)) co_return;
    auto bytes = files.readBytes(path);
    if (!bytes) co_return;
    auto bundle = VoicesBundle::open(*bytes, path, app().log());
    // Up to here the old holder is untouched, so an unreadable or refused file leaves the current
    // comments in place.
    if (!bundle) co_return;
    // The local pointer keeps this bundle alive over the waits below, even if the member is reset
    // or replaced by then.
    voicesAssetBundle = bundle;
    co_await qb::nextFrame();  // the holder comes as a request that ends in a later frame

    if (holderObject_) app().destroy(*holderObject_);
    // Cleared before the pause, so that onDestroy does not destroy the same object again if it
    // runs meanwhile.
    holderObject_ = nullptr;
    co_await qb::waitSeconds(0.1);
    if (bundle->objectName() != kHolderName) {
        app().log().error("Error when Instantiate the VoicesHolder");
        co_return;
    }
    auto& holderObject = app().createObject(kHolderName);
    auto& holder = holderObject.add<VoicesHolder>();
    holder.Fill(*bundle);
    holderObject_ = &holderObject;
}

void VoicesCtrl::UpdateVoicesOnLangChanged(const std::string& language) {
    auto& prefs = app().service<qb::Preferences>();
    // A language already in use needs neither a load nor a download.
    if (prefs.has(kCurLangKey) && prefs.getText(kCurLangKey) == language) return;
    // Set before the file check, because GetCurVoicesBundleFilePath reads this key: after a change
    // from "en" to "de" it points into the "de" folder.
    prefs.setText(kCurLangKey, language);
    // The code is tested as well, since an unusable one makes the path fall back to "en" and would
    // load the English file as if it were a match.
    if (IsUsableLanguage(language) && app().service<qb::Files>().fileExists(GetCurVoicesBundleFilePath())) {
        startRoutine(_LoadAssedBundleFromLocalStorage(GetCurVoicesBundleFilePath()));
        return;
    }
    prefs.setInt(kNeedDownloadKey, 1);
    // The download takes its language from the selected-language preference, not from this
    // argument.
    startRoutine(DownloadVoicesBundle());
}

// Only sets the flag; the download happens when DownloadVoicesBundle next reads it, at start or
// after a language change. Campaigns without a link set nothing.
void VoicesCtrl::VoicesDownloadDemandAfterCampaignUpdate(bool success, const std::string& /*catalogue*/) {
    if (!success) return;
    auto* parser = UpdateDataParser::Instance();
    if (!parser) return;
    const std::string selected = app().service<qb::Preferences>().getText(kSelectedCampaignKey);
    for (const auto& c : parser->campaignsUpdateData.campaigns)
        if (c.name && *c.name == selected && c.voicesBundleLink && !c.voicesBundleLink->empty()) {
            app().service<qb::Preferences>().setInt(kNeedDownloadKey, 1);
            break;
        }
    // The stored bundle stays until a new one is stored whole: a download that fails keeps
    // the comments playing.
}

void VoicesCtrl::PlayStartGameVoice() {
    if (auto* holder = VoicesHolder::Instance()) playRandom(holder->startGameVoices);
}

void VoicesCtrl::OnAnswerStateChanged(AnswersStatOngoingStates state, int count) {
    auto* h = VoicesHolder::Instance();
    if (!h) return;
    // Stands in the plain correct-answer clips for an empty list. It returns a reference to one of
    // the holder's lists, so nothing is copied.
    auto orCorrect = [h](const VoicesHolder::Clips& list) -> const VoicesHolder::Clips& {
        return list.empty() ? h->correctAnswerVoices : list;
    };
    switch (state) {
        case AnswersStatOngoingStates::CORRECT: playRandom(h->correctAnswerVoices); break;
        case AnswersStatOngoingStates::WRONG: playRandom(h->wrongAnswerVoices); break;
        case AnswersStatOngoingStates::SCORRED_OK: playRandom(orCorrect(h->scorredOkayVoices)); break;
        case AnswersStatOngoingStates::SCORRED_PERFECT:
            // A count below 3 plays nothing, and exactly 3 takes the perfect list.
            if (count == 3) {
                playRandom(orCorrect(h->scorredPerfectVoices));
            } else if (count >= 4) {
                // Draws 1 to 100: the 51 values from 50 up take the okay list, the 49 below it the
                // perfect one.
                const int r = draw(1, 101);
                playRandom(orCorrect(r >= 50 ? h->scorredOkayVoices : h->scorredPerfectVoices));
            }
            break;
        case AnswersStatOngoingStates::SCORRED_BADLY:
            playRandom(h->scorredBadlyVoices.empty() ? h->wrongAnswerVoices : h->scorredBadlyVoices);
            break;
        case AnswersStatOngoingStates::CORRECT_AFTER_SEVERAL_WRONG:
            playRandom(orCorrect(h->correctAnswerAfterSeveralWrongVoices));
            break;
    }
}

// max is exclusive and must be greater than min. The clamp holds a replaced randomRange to that
// range too: for draw(0, 5), a result of 5 becomes 4, the last valid index.
int VoicesCtrl::draw(int min, int max) {
    const int v = randomRange ? randomRange(min, max) : app().random().range(min, max);
    return std::clamp(v, min, max - 1);
}

void VoicesCtrl::playRandom(const std::vector<std::shared_ptr<qb::AudioClip>>& clips) {
    if (!VoicesHolder::Instance()) return;
    std::shared_ptr<qb::AudioClip> clip;
    // An empty list must not reach draw, whose range would be empty; the clip then stays null, as
    // it does when a null entry is drawn.
    if (!clips.empty()) clip = clips[static_cast<std::size_t>(draw(0, static_cast<int>(clips.size())))];
    const float length = clip ? static_cast<float>(clip->length()) : 0.0f;
    if (clip && audioSource) {
        audioSource->setClip(clip);
        audioSource->play();
    }
    // Raised even when nothing plays, with length 0, so listeners get a start and a finish in
    // either case.
    onPlayVoiceStarted.raise(length);
    // The finish is timed by the clip's length, not by asking the audio source.
    invoke("PlayVoiceFinished", length, [] { onPlayVoiceFinished.raise(); });
}
