#pragma once
// Gives groups of labels their configured colours at start.
//
// Errors: none; missing groups and labels are skipped.
#include <string>
#include <vector>

#include "platform/runtime/Ref.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichLabel.h"

struct TextColorListDetail {
    std::string textType;
    qb::Color textColor;
    std::vector<qb::Ref<qb::Label>> textFields;
};

struct RichTextColorListDetail {
    std::string richTextType;
    qb::Color richTextColor;
    std::vector<qb::Ref<qb::RichLabel>> richTextFields;
};

class TextColorsHolder : public qb::Component {
public:
    std::vector<TextColorListDetail> textFieldsList;
    std::vector<RichTextColorListDetail> richTextFieldsList;

    void UpdateUITextColors();

protected:
    void onStart() override { UpdateUITextColors(); }
};
