#pragma once
// A dropdown: a list of options, the chosen one's index (value) shown on a caption label and
// image. A click opens the list: a copy of the template object, drawn above everything on the
// root canvas, with one copy of the template's item (the object holding the item label) per
// option; clicking an item chooses it, clicking anywhere else closes the list. Every change of
// the value raises onValueChanged, also one made by code.
#include <string>
#include <vector>

#include "platform/runtime/Events.h"
#include "platform/ui/Image.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/TextGraphic.h"

namespace qb {

struct DropdownOption {
    std::string text;
    SpritePtr image;
};

class Dropdown : public Selectable, public PointerClickHandler {
public:
    Dropdown() = default;
    std::unique_ptr<Component> cloneComponent() const override;

    const std::vector<DropdownOption>& options() const { return options_; }
    void setOptions(std::vector<DropdownOption> o);
    void addOptions(const std::vector<std::string>& texts);
    void clearOptions();

    int value() const { return value_; }
    // Clamped to the options; raises onValueChanged when it changed.
    void setValue(int v);
    void setValueWithoutNotify(int v);

    TextGraphic* captionText() const { return captionText_; }
    void setCaptionText(TextGraphic* l) { captionText_ = l; refreshShownValue(); }
    Image* captionImage() const { return captionImage_; }
    void setCaptionImage(Image* i) { captionImage_ = i; refreshShownValue(); }
    TextGraphic* itemText() const { return itemText_; }
    void setItemText(TextGraphic* l) { itemText_ = l; }
    Image* itemImage() const { return itemImage_; }
    void setItemImage(Image* i) { itemImage_ = i; }
    SceneObject* listTemplate() const { return template_; }
    void setListTemplate(SceneObject* t);

    EventList<int> onValueChanged;

    void refreshShownValue();
    void show();
    void hide();
    bool isExpanded() const;
    // The open list (null while closed).
    SceneObject* list() const;

    void onPointerClick(PointerEvent& e) override;
    void remapReferences(const CloneMap& m) override;

protected:
    void onDisable() override;

private:
    std::vector<DropdownOption> options_;
    int value_ = 0;
    TextGraphic* captionText_ = nullptr;
    Image* captionImage_ = nullptr;
    TextGraphic* itemText_ = nullptr;
    Image* itemImage_ = nullptr;
    SceneObject* template_ = nullptr;
    SceneObject* list_ = nullptr;
    SceneObject* blocker_ = nullptr;
};

}  // namespace qb
