#pragma once
// The in-place right-to-left fixer of a rich text label placed in the world. On a language or
// campaign change in Arabic it takes the label's raw text as its logical text (unless that is its
// own last output) and fixes it in place like the plain labels' fixers.
//
// Errors: none; without a world label it does nothing.
#include <string>
#include <vector>

#include "platform/runtime/Ref.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/WorldLabel.h"

class ArabicTextManualUpdateRichText : public qb::Component {
public:
    std::string Text;
    bool ShowTashkeel = false;
    bool UseHinduNumbers = false;
    qb::Ref<qb::WorldLabel> txt;
    qb::Ref<qb::RectTransform> rectTransform;
    std::vector<qb::Ref<qb::RectTransform>> OldRectTransformParents;
    qb::TextAnchor initAlignment = qb::TextAnchor::MiddleCenter;
    bool isInputField = false;

    void FixTextForUI();
    void ChangeTextAndFix(const std::string& language);
    void OnCampaignChanged(const std::string& campaign) { ChangeTextAndFix(campaign); }

protected:
    void onWake() override;
    void onStart() override;

private:
    std::string lastOutput_;
    bool fixed_ = false;
};
