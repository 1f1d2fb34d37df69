#pragma once
// Draws an underline strip for another label's text on its own label: "_" for a space and "__"
// for every other character, rebuilt whenever the source text changes.
//
// Errors: none; without a source label nothing happens.
#include <optional>
#include <string>

#include "platform/runtime/Ref.h"
#include "platform/ui/Label.h"

class UnderlineTest : public qb::Component {
public:
    qb::Ref<qb::Label> sourceTxt;
    qb::Ref<qb::Label> curTxt;
    void UpdateUnderline(const std::string& text);

protected:
    void onStart() override;
    void onFrame() override;

private:
    std::optional<std::string> observed_;
};
