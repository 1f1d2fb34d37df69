#pragma once
// Spoken comments after the local player's answers, chosen by the answer-streak state, from the
// spoken-comment bundle of the selected language (English as the fall-back). The bundle is
// downloaded from the content server when a download is due, kept whole under the persistent
// folder ("VoicesStorage/<lang>/voices") and loaded at start.
//
// Error policy: download errors are logged and fall back to the English bundle when none is
// stored; a downloaded bundle that does not open is not stored (the one in place stays); a stored
// bundle that does not open leaves the current holder; one without the holder object leaves the
// comments silent (logged). A language code that is not made of letters, digits, "_" and "-"
// never becomes part of a path or a link: the English bundle serves instead.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "match/AnswersStatOngoingStates.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Ref.h"

namespace qb {
class AudioClip;
class AudioSource;
}
class VoicesBundle;
class VoicesHolder;

class VoicesCtrl : public qb::Component {
public:
    // The newest woken copy.
    static VoicesCtrl* Instance();

    qb::Ref<qb::AudioSource> audioSource;      // plays the comments (scene)
    std::string voicesBundlesStorageFolderPath;  // persistent folder + "/VoicesStorage/", set at wake
    std::shared_ptr<VoicesBundle> voicesAssetBundle;  // the bundle opened last
    std::string voicesBundleFileName = "voices";

    // The draws of a comment (a clip of a list, the 1-to-100 draw after a long streak): a whole
    // number in [min, max); the App's generator when not set.
    std::function<int(int min, int max)> randomRange;

    static inline qb::StaticEvent<struct PlayVoiceStartedTag, float> onPlayVoiceStarted;
    static inline qb::StaticEvent<struct PlayVoiceFinishedTag> onPlayVoiceFinished;

    void PlayStartGameVoice();
    void OnAnswerStateChanged(AnswersStatOngoingStates state, int count);
    void VoicesDownloadDemandAfterCampaignUpdate(bool success, const std::string& catalogue);
    void UpdateVoicesOnLangChanged(const std::string& language);

    std::string GetCurVoicesBundleFolderPath() const;
    std::string GetDefaultVoicesBundleFolderPath() const;
    std::string GetCurVoicesBundleFilePath() const;
    std::string GetDefaultVoicesBundleFilePath() const;
    std::string GetDownloadVoicesStorageURL() const;

    qb::Routine DownloadVoicesBundle();
    void LoadAssedBundleFromLocalStorage();
    qb::Routine _LoadAssedBundleFromLocalStorage(std::string path);

    // Letters, digits, "_" and "-" only, and not empty.
    static bool IsUsableLanguage(std::string_view code);

protected:
    void onWake() override;
    void onStart() override;
    void onDestroy() override;

private:
    qb::Routine startUp();
    int draw(int min, int max);
    void playRandom(const std::vector<std::shared_ptr<qb::AudioClip>>& clips);
    // The selected language when usable, else "en".
    std::string selectedLanguage() const;
    // The stored language when usable, else "en".
    std::string currentLanguage() const;
    // Stores a received bundle whole when it opens; false (logged) otherwise.
    bool storeBundle(const std::string& language, const std::string& bytes, const std::string& link);

    qb::Ref<qb::SceneObject> holderObject_;
};
