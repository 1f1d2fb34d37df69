#pragma once
// A plain text label (TextGraphic: font, size, colour, alignment, wrapping, best fit, the
// generator's wrapped lines). Rich labels (RichLabel) are a separate kind, so a search for
// plain labels never finds them.
#include "platform/ui/TextGraphic.h"

namespace qb {

class Label : public TextGraphic {
public:
    Label() = default;
    std::unique_ptr<Component> cloneComponent() const override { return std::make_unique<Label>(*this); }
};

}  // namespace qb
