#pragma once
// The terms of use and the privacy policy in the selected language, and the consent that the
// sign-up needs. The texts are plain text files per language, fetched from the content server
// at the end of every catalogue download into two folders of the content store and shown from
// there; a language without a stored file shows the text its label carried.
//
// Errors: a fetch that fails is logged and the stored file of that language stays; a file that
// cannot be read shows the fall-back text. Fetched texts are data: stored under their fixed
// names only, size-capped, shown as plain text.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/runtime/Component.h"
#include "platform/runtime/Connection.h"
#include "platform/runtime/Ref.h"
#include "platform/runtime/Routine.h"

namespace qb {
class SceneObject;
class TextGraphic;
}  // namespace qb

class GDRPScreenCtrl : public qb::Component {
public:
    static GDRPScreenCtrl* Instance();

    // The languages with texts, in the order they are fetched.
    static constexpr std::string_view kLanguages[] = {"ar", "bg", "en", "ro", "ru"};

    qb::Ref<qb::SceneObject> GDPRCanvas;
    qb::Ref<qb::SceneObject> termsOfUseTextViewGO, privacyPolicyTextViewGO;
    std::string defaultTermsAndConditions, defaultPrivacyPolicy;
    qb::Ref<qb::TextGraphic> termsAndConditionsText, privacyPolicyText;
    std::string termsAndConditionsLocalFolder, privacyPolicyLocalFolder;
    std::string downloadTermsAndConditionsLink, downloadPrivacyPolicyLink;
    bool isGDRPSelected = false;
    std::size_t maxTextBytes = 1u << 20;  // one stored text at most
    double fetchTimeoutSeconds = 30;

    const std::string& TermsAndConditionsLocalFolder() const { return termsAndConditionsLocalFolder; }
    const std::string& PrivacyPolicyLocalFolder() const { return privacyPolicyLocalFolder; }

    void init();
    void ChangeGDPRLang(const std::string& lang);
    bool ChangeTermsAndConditionsLang(const std::string& lang);
    bool ChangePrivacyPolicyLang(const std::string& lang);
    std::string ReadTextFromFile(const std::string& path);
    qb::Routine DownloadGdrpDataFromServer();
    qb::Routine DownloadTextFile(std::string downloadlink, std::string saveLocalFilePath);

    void SelectGDRPCheckMark() { isGDRPSelected = !isGDRPSelected; }
    // The consent box's own value: a box that reports its state sets it, never flips it.
    void SetGDRPCheckMark(bool ticked) { isGDRPSelected = ticked; }

    void OpenTermsOfUseScreen() { showView(termsOfUseTextViewGO, true); }
    void CloseTermsOfUseScreen() { showView(termsOfUseTextViewGO, false); }
    void OpenPrivacyPolicyScreen() { showView(privacyPolicyTextViewGO, true); }
    void ClosePrivacyPolicyScreen() { showView(privacyPolicyTextViewGO, false); }

protected:
    void onWake() override;

private:
    bool changeLang(const std::string& lang, const std::string& folder, qb::TextGraphic* label,
                    const std::string& fallback);
    void showView(const qb::Ref<qb::SceneObject>& v, bool on);
    qb::Connection langHandler_;
};
