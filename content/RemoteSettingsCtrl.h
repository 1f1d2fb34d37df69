#pragma once
// The remote settings: three ad durations and a test switch, fetched once when the component
// wakes from the settings file that the content server serves for the environment identifier
// ("/remotesettings/<identifier>.json"), and only logged. The last fetched file is kept in the
// preferences, so a later run without the server reports cached settings. Also logs the start
// and the end of every spoken comment.
//
// Errors: a failed fetch, a file that is too large or not a JSON object, an identifier that is
// not a GUID: logged; the defaults stay. Values of the wrong type keep their defaults.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Component.h"
#include "platform/runtime/Routine.h"

enum class RemoteSettingsOrigin { Default, Cached, Remote };
const char* RemoteSettingsOriginName(RemoteSettingsOrigin o);

// The values of a settings file, each its default when the file lacks it or gives another type.
struct RemoteSettingsValues {
    float videoAdDuration = 30;
    float imageAdDuration = 10;
    float textAdDuration = 10;
    bool test = false;
};

struct RemoteSettingsAnswer {
    RemoteSettingsOrigin origin = RemoteSettingsOrigin::Default;  // of this answer
    std::string status;                                           // "Success" or the failure
    std::string settingsText;                                     // the settings now held
};

class RemoteSettingsCtrl : public qb::Component {
public:
    static constexpr const char* kCacheKey = "RemoteSettingsCache";
    float videoAdDuration = 30;
    float imageAdDuration = 10;
    float textAdDuration = 10;
    bool test = false;

    std::string environmentId;  // a GUID, 36 characters
    std::size_t maxSettingsBytes = 64u << 10;
    double fetchTimeoutSeconds = 20;
    bool fetched = false;  // the answer has been applied

    void ApplyRemoteSettings(const RemoteSettingsAnswer& answer);
    void OnPlayVoiceStarted(float clipLength);
    void OnPlayVoiceFinished();
    static bool IsGuid(const std::string& text);
    // A settings file's values; none when it is not a JSON object (the reason in `error`).
    static std::optional<RemoteSettingsValues> ReadSettings(std::string_view text, std::string* error = nullptr);

protected:
    void onWake() override;
    void onStart() override;

private:
    qb::Routine fetch();
    RemoteSettingsOrigin held_ = RemoteSettingsOrigin::Default;
};

// Loads six named clips from a spoken-comment bundle file, to try the bundle format.
namespace qb {
class AudioClip;
}
class VoicesBundle;

class OpenAssetBundle : public qb::Component {
public:
    std::string bundleFilePath = "VoicesStorage/en/voices";  // under the persistent folder
    std::shared_ptr<VoicesBundle> assetBundle;
    std::vector<std::shared_ptr<qb::AudioClip>> audioClips;

protected:
    void onStart() override;
};

// Plays the ads' video player from a button.
class TestBtn : public qb::Component {
public:
    void AhowVideo();
};
