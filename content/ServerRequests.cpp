/*
 * Builds the addresses and request options for the content server; sending them is left to the
 * caller. Each link is base_ joined to a fixed path, and each request is made from a link, so a
 * new base address affects only requests built afterwards. Requests that take a name from the
 * caller check it first and return none if it is unfit.
 */
#include "content/ServerRequests.h"

#include "platform/storage/Files.h"

namespace {

qb::HttpRequestOptions getOf(std::string url) {
    qb::HttpRequestOptions o;
    o.method = qb::HttpMethod::Get;
    o.url = std::move(url);
    return o;
}

}  // namespace

// "host//" becomes "host", and "/" alone becomes empty, which RemoteSettingsCtrl treats as having
// no server.
void ServerRequests::setBaseAddress(std::string baseAddress) {
    while (!baseAddress.empty() && baseAddress.back() == '/') baseAddress.pop_back();
    base_ = std::move(baseAddress);
}

// The path is turned into a string first because std::string has no `+` for a string_view before
// C++26.
std::string ServerRequests::campaignsLink() const { return base_ + std::string(kCampaignsPath); }
std::string ServerRequests::sessionResultLink() const { return base_ + std::string(kSessionResultPath); }
std::string ServerRequests::termsLink() const { return base_ + std::string(kTermsPath); }
std::string ServerRequests::privacyLink() const { return base_ + std::string(kPrivacyPath); }
std::string ServerRequests::voicesBundlesLink() const { return base_ + std::string(kVoicesBundlesPath); }

qb::HttpRequestOptions ServerRequests::campaigns() const { return getOf(campaignsLink()); }

// Takes the report by value and moves it into the body, so a caller that moves its text in avoids
// copying it.
qb::HttpRequestOptions ServerRequests::sessionResult(std::string reportJson) const {
    qb::HttpRequestOptions o;
    o.method = qb::HttpMethod::Post;
    o.url = sessionResultLink();
    o.body = std::move(reportJson);
    o.headers = {{"Content-Type", "application/json"}};
    return o;
}

std::optional<qb::HttpRequestOptions> ServerRequests::termsText(std::string_view fileName) const {
    // Tested before joining, as a name like "../x" would point outside the terms folder. "en.txt"
    // passes and is appended as it stands.
    if (!qb::isSafePathSegment(fileName)) return std::nullopt;
    return getOf(termsLink() + std::string(fileName));
}

std::optional<qb::HttpRequestOptions> ServerRequests::privacyText(std::string_view fileName) const {
    if (!qb::isSafePathSegment(fileName)) return std::nullopt;
    return getOf(privacyLink() + std::string(fileName));
}

std::optional<qb::HttpRequestOptions> ServerRequests::voicesBundle(std::string_view language,
                                                                   std::string_view bundleName) const {
    // Each part is tested alone because the slash between them is added here: "en" and "voices"
    // end in "en/voices".
    if (!qb::isSafePathSegment(language) || !qb::isSafePathSegment(bundleName)) return std::nullopt;
    return getOf(voicesBundlesLink() + std::string(language) + "/" + std::string(bundleName));
}
