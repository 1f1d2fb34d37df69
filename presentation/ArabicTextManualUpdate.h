#pragma once
// An in-place right-to-left fixer: writes the fixed form of its logical text into its own label
// (an input field's placeholder), or measures in its own hidden label and writes the result into
// a rich text label (targetText). It re-fixes at the end of the frame in which the language or
// campaign changes, after that frame's other handlers (the screen texts' reload among them).
//
// The logical text is kept in Text: a label text that is still the fixer's own last output is
// never taken as a new logical text, so fixing twice never turns the words back.
//
// Errors: none; without a label it does nothing, with an empty text it leaves the label as it is.
#include <string>
#include <vector>

#include "platform/runtime/Ref.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RichLabel.h"

class ArabicTextManualUpdate : public qb::Component {
public:
    std::string Text;
    bool ShowTashkeel = false;
    bool UseHinduNumbers = false;
    qb::Ref<qb::Label> txt;
    qb::Ref<qb::RectTransform> rectTransform;
    std::vector<qb::Ref<qb::RectTransform>> OldRectTransformParents;
    qb::TextAnchor initAlignment = qb::TextAnchor::UpperLeft;
    qb::Ref<qb::RichLabel> targetText;
    bool isInputField = false;

    qb::RichLabel* TargetText() const { return targetText.get(); }
    void TargetText(qb::RichLabel* rich) { targetText = rich; }

    void FixTextForUI();
    void ChangeTextAndFix(const std::string& language);
    void OnCampaignChanged(const std::string& campaign);
    void GetRectTransformParents(std::vector<qb::Ref<qb::RectTransform>>& list) const;
    bool CheckRectTransformParentsIfChanged() const;
    qb::Routine SetTranslationToTarget(qb::Ref<qb::TextGraphic> label, std::string text);

protected:
    void onWake() override;
    void onEnable() override;
    void onStart() override;

private:
    qb::Routine RefixAtEndOfFrame();
    std::string lastOutput_;
    bool fixed_ = false;
};
