#pragma once
// A rich text label: markup (colour, bold, italic, size) is always on. text() is the raw text
// with its tags; parsedText() the text as shown.
#include "platform/ui/TextGraphic.h"

namespace qb {

class RichLabel : public TextGraphic {
public:
    RichLabel() { setRichText(true); }
    std::unique_ptr<Component> cloneComponent() const override { return std::make_unique<RichLabel>(*this); }
    std::string parsedText() const;
};

}  // namespace qb
