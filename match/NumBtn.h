#pragma once
// One ticket cell: its number, its column, the tap rule and its looks. The cell's object carries
// the button (the tap, bound to PressNum in the scene) and its image; the child "Text" is the
// number's label and the child "SelectionCircle" the ring shown while the cell is collected.
#include <cstdint>
#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Events.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/Ref.h"

namespace qb {
class App;
class Button;
class Image;
class Label;
class SceneObject;
}  // namespace qb

class NumBtn : public qb::Component {
public:
    qb::Color fromColor = qb::Color::white();            // the resting colour
    qb::Color toColor = qb::Color::rgba8(255, 210, 80);  // a tapped cell
    bool isPressed = false;
    bool isSelected = false;                             // while set the cell cannot be tapped
    qb::Color selectedTextColor = qb::Color::white();    // the label of a collected cell
    int buttonNum = 0;                                   // 0 while the cell has no number
    int columnID = 0;

    // Raised on a tap with the cell's label text; shared by every cell of the App.
    static inline qb::StaticEvent<struct NumberButtonPressedTag, std::string> onNumberButtonPressed;

    // Stores both and shows the number (an empty label for -1).
    void SetButtonNumAndColumnID(int buttonNum, int columnID);
    // The tap.
    void PressNum();
    void ResetBtn();
    void SetAsCollected(bool isCollected);
    void ResetBtnColor(qb::Color c);
    qb::Color ResetColor() const { return {fromColor.r, fromColor.g, fromColor.b, 3.0f / 255.0f}; }

    qb::Button* MyButton();
    qb::Label* MyNumText();
    std::string LabelText();
    void SetLabelText(std::string text);
    // Moves whenever a cell of the App is given a label text: what shows the cells' numbers
    // looks at them again only then.
    static std::uint64_t LabelsVersion(qb::App& app);
    bool Interactable();
    bool SelectionCircleShown() const;

protected:
    void onStart() override;

private:
    qb::Ref<qb::Button> mButton_;
    qb::Ref<qb::Image> image_;
    qb::Ref<qb::Label> myNumText_;
    qb::Ref<qb::SceneObject> selectionCircleT_;
};
