#pragma once
// Slides an element of the hidden update menu's sub-menu between its hidden and visible anchored
// positions.
//
// Errors: none; without a rect transform nothing moves.
#include "platform/runtime/Ref.h"
#include "platform/ui/RectTransform.h"

class SubMenuButtonMover : public qb::Component {
public:
    qb::Ref<qb::RectTransform> objToMove;
    qb::Vec2 SubMenuHideUIPos{};
    qb::Vec2 SubMenuViewUIPos{};
    float duration = 0.4f;

    void ShowHideSubMenu(bool _activeStatus);
    void ResetSubButtonSelectionStatus(bool) {}

protected:
    void onStart() override {
        if (!objToMove) objToMove = get<qb::RectTransform>();
    }
};
