#pragma once
// Switches the whole UI between left-to-right and right-to-left presentation by the stored UI
// language. With "ar" every text label under the UI roots gets a right-to-left fixer once per
// scene load, and plain labels show a display copy (a child named after the source with
// "_ArabicTranslator" appended) while the source turns transparent; input-field placeholders and
// rich text labels are fixed in place. Any other language hides the copies and gives the sources
// back the look they had before the first attach.
//
// A scene singleton: a second copy removes its component. The first switch runs 5 s after start;
// the language and campaign events switch at once; a switch to Arabic shows the copies 2 s later,
// if the stored language is still Arabic then.
//
// Errors: none; empty or missing scene lists gather nothing, and a label that already has an
// active copy gets no second one (the answer is null).
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/runtime/Ref.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichLabel.h"

class ArabicTranslatorCtrl : public qb::Component {
public:
    static ArabicTranslatorCtrl* Instance();

    std::vector<qb::Ref<qb::SceneObject>> UIRoots;
    std::vector<qb::Ref<qb::Canvas>> canvasesArr;
    std::vector<qb::Ref<qb::SceneObject>> exceptionCanvasesTArr;
    std::vector<qb::Ref<qb::SceneObject>> exceptionTextsArr;
    qb::FontPtr font;
    qb::FontPtr arabicFont;
    std::vector<qb::Ref<qb::RichLabel>> richTextsArr;
    std::vector<qb::Ref<qb::Label>> textsArr;
    std::vector<qb::Ref<qb::SceneObject>> inputFieldsPlaceholders;
    std::vector<qb::Ref<qb::SceneObject>> inputFieldsTexts;
    std::vector<qb::Ref<qb::SceneObject>> dropDownTexts;
    bool areArabicTranslatorsAdded = false;

    void SetupAllTexts();
    void SetupAllTexts(const std::string& curLanguage);
    void SetTranslatorsActive(bool isActive);
    qb::Routine SetTranslatorsActive(bool isActive, float delay);
    qb::Routine AttachTranslatorsToUITexts(std::string curLanguage);
    qb::Label* AttachAutoUpd(qb::Label& sourceText, bool isInputField);
    void AttachManualUpd(qb::Label& sourceText, bool isInputField, const std::string& curLang);
    void AttachManualUpd(qb::RichLabel& sourceText, bool isInputField, const std::string& curLang);

protected:
    void onWake() override;
    void onStart() override;

private:
    qb::Routine StartRoutine();
    void GatherAndAttach(const std::string& curLanguage);
    // How a source label looked before the attach pass touched it, given back when switching off.
    struct Look {
        float alpha = 1;
        bool enabled = true;
    };
    std::unordered_map<const qb::Label*, Look> looks_;
};
