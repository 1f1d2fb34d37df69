/*
 * Fetches three ad durations and a test switch from the content server and keeps the last good
 * text in the preferences. onWake starts fetch, which ends in one call of ApplyRemoteSettings on
 * success and failure alike, carrying a RemoteSettingsAnswer. ReadSettings is the common gate:
 * text must pass it before it is cached, and it is read again when the values are copied into the
 * fields. held_ remembers where the current text came from and has to agree with the answer's
 * origin. Two small components follow, one collecting clips from a voices bundle and one starting
 * the ad player.
 */
#include "content/RemoteSettingsCtrl.h"

#include <cctype>
#include <cmath>

#include <spdlog/spdlog.h>

#include "content/InternalAdsCtrl.h"
#include "content/ServerRequests.h"
#include "match/VoicesBundle.h"
#include "match/VoicesCtrl.h"
#include "match/VoicesHolder.h"
#include "platform/audio/AudioClip.h"
#include "platform/json/Json.h"
#include "platform/net/HttpClient.h"
#include "platform/runtime/App.h"
#include "platform/storage/Files.h"
#include "platform/storage/Preferences.h"
#include "platform/video/VideoPlayer.h"

const char* RemoteSettingsOriginName(RemoteSettingsOrigin o) {
    switch (o) {
        case RemoteSettingsOrigin::Default: return "Default";
        case RemoteSettingsOrigin::Cached: return "Cached";
        case RemoteSettingsOrigin::Remote: return "Remote";
    }
    // Reached only by a number cast to the enum that is none of the three named values.
    return "?";
}

// Accepts 32 hex digits in either case, split by dashes into groups of 8, 4, 4, 4 and 12. A form
// in braces has 38 characters and fails on length. fetch puts the identifier into a URL path, so
// this check also keeps "/", "?" and spaces out of it.
bool RemoteSettingsCtrl::IsGuid(const std::string& t) {
    if (t.size() != 36) return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // The cast matters because isxdigit is undefined for a negative char other than EOF.
        if (dash ? t[i] != '-' : !std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
    }
    return true;
}

// Fails only when the text does not parse or its root is not an object. A single bad value does
// not fail the read; it just leaves that field at its default.
std::optional<RemoteSettingsValues> RemoteSettingsCtrl::ReadSettings(std::string_view text, std::string* error) {
    auto parsed = qb::json::parse(text);
    if (!parsed.ok() || !parsed.value.is_object()) {
        if (error) *error = parsed.ok() ? "the settings are not a JSON object" : parsed.error;
        return std::nullopt;
    }
    const qb::Json& j = parsed.value;
    RemoteSettingsValues v;
    // Writes `out` only for an acceptable number, so the struct's default survives everything
    // else: 45 is taken, while -1, 90000 or the text "45" leaves videoAdDuration at 30. The range
    // is checked on the double, before it is narrowed to float.
    auto number = [&](const char* key, float& out) {
        auto it = j.find(key);
        if (it == j.end() || !it->is_number()) return;
        const double d = it->get<double>();
        // A duration is a time on screen: finite, not negative, and within a day.
        if (std::isfinite(d) && d >= 0 && d <= 86400) out = static_cast<float>(d);
    };
    number("videoAdDuration", v.videoAdDuration);
    number("imageAdDuration", v.imageAdDuration);
    number("textAdDuration", v.textAdDuration);
    // This key begins with a capital, unlike the duration keys. Only a JSON true or false counts;
    // 1 or "true" leaves the switch off.
    if (auto it = j.find("Test"); it != j.end() && it->is_boolean()) v.test = it->get<bool>();
    return v;
}

void RemoteSettingsCtrl::onWake() { startRoutine(fetch()); }

void RemoteSettingsCtrl::onStart() {
    // Both lambdas hold a bare `this`, so neither may be called once this component is gone.
    VoicesCtrl::onPlayVoiceStarted.in(app()).addForLife(*this, [this](float l) { OnPlayVoiceStarted(l); });
    VoicesCtrl::onPlayVoiceFinished.in(app()).addForLife(*this, [this] { OnPlayVoiceFinished(); });
}

qb::Routine RemoteSettingsCtrl::fetch() {
    co_await qb::nextFrame();  // the scene sets the identifier after adding the component
    auto& p = app().service<qb::Preferences>();
    RemoteSettingsAnswer answer;
    // The cached text goes into the answer first, so every failure below still hands on the
    // earlier text with the origin Cached.
    if (p.has(kCacheKey)) {
        held_ = RemoteSettingsOrigin::Cached;
        answer.settingsText = p.getText(kCacheKey);
    }
    answer.origin = held_;
    const std::string base = app().service<ServerRequests>().baseAddress();
    // Checked before a request is built, since either part missing would give a useless URL. The
    // answer is applied even so, which sets `fetched`.
    if (!IsGuid(environmentId) || base.empty()) {
        answer.status = "Failed: no environment identifier or content server";
        ApplyRemoteSettings(answer);
        co_return;
    }
    qb::HttpRequestOptions get;
    // The base address has had its trailing slashes removed by ServerRequests, so the path can
    // begin with one.
    get.url = base + "/remotesettings/" + environmentId + ".json";
    get.maxBodyBytes = maxSettingsBytes;
    get.totalTimeoutSeconds = fetchTimeoutSeconds;
    auto req = app().service<qb::HttpClient>().send(std::move(get));
    co_await qb::untilDone(req);
    if (!req->succeeded()) {
        answer.status = "Failed: " + req->error();
    } else {
        const std::string text = req->text();
        std::string error;
        // The text is tested before it is stored, so a broken answer cannot replace a good cached
        // one.
        if (!ReadSettings(text, &error)) {
            answer.status = "Failed: " + error;
        } else {
            answer.status = "Success";
            // Both origins are set together because ApplyRemoteSettings logs held_ but chooses its
            // case by answer.origin.
            answer.origin = held_ = RemoteSettingsOrigin::Remote;
            answer.settingsText = text;
            p.setText(kCacheKey, text);
            p.save();
        }
    }
    // The body and the error have been copied into strings by now, and nothing below reads the
    // request.
    req->release();
    ApplyRemoteSettings(answer);
}

void RemoteSettingsCtrl::ApplyRemoteSettings(const RemoteSettingsAnswer& answer) {
    app().log().error("RemoteSettings origin: {}", RemoteSettingsOriginName(held_));
    switch (answer.origin) {
        case RemoteSettingsOrigin::Remote: {
            app().log().info("New settings loaded this session; update values accordingly.");
            // fetch passes only text that has already been read once with success. For another
            // caller, text that cannot be read gives the four defaults.
            const RemoteSettingsValues v = ReadSettings(answer.settingsText).value_or(RemoteSettingsValues{});
            videoAdDuration = v.videoAdDuration;
            imageAdDuration = v.imageAdDuration;
            textAdDuration = v.textAdDuration;
            test = v.test;
            break;
        }
        case RemoteSettingsOrigin::Cached:
            app().log().info("No settings loaded this session; using cached values from a previous session.");
            break;
        case RemoteSettingsOrigin::Default:
            app().log().info("No settings loaded this session; using default values.");
            break;
    }
    app().log().error("videoAdDuration: {}", videoAdDuration);
    app().log().error("imageAdDuration: {}", imageAdDuration);
    app().log().error("textAdDuration: {}", textAdDuration);
    app().log().error("test: {}", test);
    app().log().error("{}", answer.status);
    // Means that an answer has arrived and been handled, not that the fetch succeeded; the failure
    // paths end here too.
    fetched = true;
}

void RemoteSettingsCtrl::OnPlayVoiceStarted(float clipLength) {
    app().log().debug("$$$$$$$$$$$$$$$$$$ clipLength: {}", clipLength);
}

void RemoteSettingsCtrl::OnPlayVoiceFinished() { app().log().debug("$$$$$$$$$$$$$$$$$$ OnPlayVoiceFinished"); }

// ---- OpenAssetBundle ---------------------------------------------------------------------------

void OpenAssetBundle::onStart() {
    auto& f = app().service<qb::Files>();
    // A missing file and an unreadable one both leave `bytes` empty and so end at the null check
    // below.
    auto bytes = f.fileExists(bundleFilePath) ? f.readBytes(bundleFilePath) : std::nullopt;
    if (bytes) assetBundle = VoicesBundle::open(*bytes, bundleFilePath, app().log());
    if (!assetBundle) {
        app().log().error("assetBundle == null");
        return;
    }
    app().log().error("assetBundle is not null");
    // Adds one entry per name, in this order, with null for a clip that is not found. Without
    // "3.mp3" the third added entry is null and "4.mp3" is still the fourth.
    for (const char* name : {"1.mp3", "2.mp3", "3.mp3", "4.mp3", "5.mp3", "6.mp3"}) {
        std::shared_ptr<qb::AudioClip> found;
        // The first list holding the name wins. Within one list the last clip of that name wins,
        // as the inner loop runs to its end.
        for (auto list : VoicesHolder::kListNames) {
            for (const auto& clip : assetBundle->clips(list))
                if (clip && clip->name() == name) found = clip;
            if (found) break;
        }
        audioClips.push_back(found);
    }
}

// ---- TestBtn -----------------------------------------------------------------------------------

void TestBtn::AhowVideo() {
    // The press does nothing when there is no ads controller or when it has no player.
    auto* ads = InternalAdsCtrl::Instance();
    if (auto* player = ads ? ads->AdMediaPlayer() : nullptr) player->play();
}
