#pragma once
// Keeps its label's text within a character limit: a longer text is cut and ends with "...", the
// whole being exactly the limit long. Characters are UTF-16 units, as labels count them; a cut
// never falls between the two halves of a surrogate pair (it moves one unit earlier then).
//
// Errors: none; a limit below 4 never cuts.
#include <optional>
#include <string>

#include "platform/runtime/Ref.h"
#include "platform/ui/Label.h"

class CutSentence : public qb::Cloneable<CutSentence> {
public:
    qb::Ref<qb::Label> myText;
    int symbolsLimit = 20;

    std::string CutText(const std::string& text) const;

protected:
    void onStart() override;
    void onFrame() override;

private:
    std::optional<std::string> observed_;
};
