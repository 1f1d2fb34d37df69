#pragma once
// Auto-updating right-to-left fixers: they sit on a source label, watch its text every frame and,
// one fixed step after a change, write the shaped and line-reversed text into a separate display
// label (visibleText). Fixes follow text changes in every language, so a hidden display copy stays
// current. ArabicAutoUpdateText is the one the right-to-left controller adds; its two twins
// (ArabicAutoUpdateRichText, ArabicMultilineText) differ in three small ways, set by their
// constructors.
//
// Errors: none; without a display label a fix writes nothing, an empty text empties the display.
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Ref.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"

class ArabicAutoFixer : public qb::Component {
public:
    std::string Text;
    bool ShowTashkeel = false;
    bool UseHinduNumbers = false;
    qb::Ref<qb::Label> txt;
    qb::Ref<qb::RectTransform> rectTransform;
    std::vector<qb::Ref<qb::RectTransform>> OldRectTransformParents;
    qb::Ref<qb::Label> visibleText;
    qb::TextAnchor initAlignment = qb::TextAnchor::UpperLeft;
    bool isInputField = false;
    bool setPosToZero = false;
    std::optional<std::string> oldText;

    qb::RectTransform* VisibleTextRectT();
    void FixTextForUI();
    void PutTextToTranslator();
    void GetRectTransformParents(std::vector<qb::Ref<qb::RectTransform>>& list) const;
    bool CheckRectTransformParentsIfChanged() const;

protected:
    struct Variant {
        bool fixOnlyWhenActive;          // scheduling tests that the object is active in the scene
        bool clearSourceAtStart;         // an enabled source turns transparent white at start
        bool inputAlignsToInit;          // outside Arabic: initAlignment, else middle-left
    };
    explicit ArabicAutoFixer(Variant v) : variant_(v) {}

    void onWake() override;
    void onEnable() override;
    void onStart() override;
    void onFrame() override;
    void onFixedStep() override;

private:
    qb::Routine FixNextFixedStep();
    Variant variant_;
    qb::Ref<qb::RectTransform> visibleTextRectT_;
    std::optional<std::string> observed_;
};

class ArabicAutoUpdateText : public ArabicAutoFixer {
public:
    ArabicAutoUpdateText() : ArabicAutoFixer({true, false, false}) {}
    void SetToInitAlignment(qb::TextGraphic& label) const { label.setAlignment(initAlignment); }
};
