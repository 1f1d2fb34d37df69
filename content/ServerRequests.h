#pragma once
// The content server's requests: one base address, a setting shared by every request, and the
// four requests the game makes of the server, each built exactly as the server takes it. The
// only header any of them carries is the report's "Content-Type".
//
// Per App: `app.service<ServerRequests>()`; the settings set its base address at start-up.
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/HttpTypes.h"

class ServerRequests {
public:
    static constexpr std::string_view kDefaultBaseAddress = "http://127.0.0.1:8080";
    static constexpr std::string_view kCampaignsPath = "/api/v1/campaigns?gameId=2";
    static constexpr std::string_view kSessionResultPath = "/api/v1/session_result";
    static constexpr std::string_view kTermsPath = "/termsandConditions/";
    static constexpr std::string_view kPrivacyPath = "/privacypolicy/";
    static constexpr std::string_view kVoicesBundlesPath = "/distancelearning/voicesbundlesstorage/";

    ServerRequests() = default;
    explicit ServerRequests(std::string baseAddress) { setBaseAddress(std::move(baseAddress)); }

    const std::string& baseAddress() const { return base_; }
    // Trailing "/" are dropped, so that the paths above join without "//".
    void setBaseAddress(std::string baseAddress);

    std::string campaignsLink() const;
    std::string sessionResultLink() const;
    std::string termsLink() const;          // followed by a file name such as "en.txt"
    std::string privacyLink() const;        // likewise
    std::string voicesBundlesLink() const;  // followed by language, "/" and bundle name

    // GET of the catalogue; no headers.
    qb::HttpRequestOptions campaigns() const;
    // POST of the session report's JSON text, header "Content-Type" "application/json".
    qb::HttpRequestOptions sessionResult(std::string reportJson) const;
    // GETs of one terms or privacy file ("en.txt"), and of one spoken-comment bundle. None when
    // a name could not be one path segment (empty, "/", "\", a control character, "." or "..").
    std::optional<qb::HttpRequestOptions> termsText(std::string_view fileName) const;
    std::optional<qb::HttpRequestOptions> privacyText(std::string_view fileName) const;
    std::optional<qb::HttpRequestOptions> voicesBundle(std::string_view language, std::string_view bundleName) const;

private:
    std::string base_{kDefaultBaseAddress};
};
