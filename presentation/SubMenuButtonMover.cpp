/*
 * Tweens the anchored position to one of two configured places, using the component's own rect
 * when objToMove is empty.
 */
#include "presentation/SubMenuButtonMover.h"

#include "platform/tween/UiTweens.h"

void SubMenuButtonMover::ShowHideSubMenu(bool _activeStatus) {
    auto* rt = objToMove ? objToMove.get() : get<qb::RectTransform>();
    if (!rt) return;
    qb::tween::anchorPosTo(*rt, _activeStatus ? SubMenuViewUIPos : SubMenuHideUIPos, duration, false);
}
