/*
 * Walks the groups and gives each label its group's colour, plain labels first and rich ones after
 * them.
 */
#include "presentation/TextColorsHolder.h"

void TextColorsHolder::UpdateUITextColors() {
    for (auto& group : textFieldsList)
        for (auto& label : group.textFields)
            if (auto* l = label.get()) l->setColor(group.textColor);
    for (auto& group : richTextFieldsList)
        for (auto& label : group.richTextFields)
            if (auto* l = label.get()) l->setColor(group.richTextColor);
}
