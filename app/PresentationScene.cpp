#include "app/PresentationScene.h"

#include "app/MatchScene.h"
#include "content/ContentLinks.h"
#include "match/NumBtn.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Label.h"
#include "presentation/ArabicTranslatorCtrl.h"
#include "presentation/RtlText.h"
#include "presentation/ScreenAdjuster.h"

namespace qb {

namespace {

// The match screen was laid out for 9:16. Between 9:16 and the squat 3:4 the ticket shrinks
// about its top edge so the board below it stays clear; taller screens keep the 9:16 size.
void AdaptMatchScreen(App& app) {
    auto parts = FindMatchScene(app);
    if (parts.cells.empty()) return;
    SceneObject* numbers = parts.cells.front()->object().parent();
    SceneObject* canvas = numbers ? numbers->parent() : nullptr;
    SceneObject* backs = canvas ? canvas->findChild("TicketBacks") : nullptr;
    if (!numbers || !backs) return;
    auto& adjuster = canvas->add<ScreenAdjuster>();
    adjuster.smallestScreenRatio = 9.0f / 16;
    adjuster.biggestScreenRatio = 3.0f / 4;
    for (SceneObject* o : {numbers, backs}) {
        auto* rt = RectTransform::of(*o);
        if (!rt) continue;
        const Vec2 at = rt->anchoredPosition();
        const float top = at.y + rt->sizeDelta().y * (1 - rt->pivot().y);
        rt->setPivot({0.5f, 1});
        rt->setAnchoredPosition({at.x, top});
        adjuster.ObjToAdjustList.emplace_back(*rt);
        adjuster.maxStatsScaleList.push_back(0.8f);
        adjuster.minStatsScaleList.push_back(1);
        adjuster.maxStatsPosYList.push_back(top);
        adjuster.minStatsPosYList.push_back(top);
    }
}

}  // namespace

void BuildPresentation(App& app) {
    // The category name reads from the right edge in Arabic (the answers keep their place beside
    // the mark of the right answer, which sits at their right edge).
    for (auto* root : app.roots())
        for (auto* label : root->getAllInChildren<Label>(true))
            if (label->object().name() == "CategoryNameText") label->object().setTag(std::string(rtl::kFlipTag));
    auto& o = app.createObject("ArabicTranslatorCtrl");
    auto& ctrl = o.add<ArabicTranslatorCtrl>();
    for (auto* root : app.roots())
        if (root != &o && root->getInChildren<Canvas>(true)) ctrl.UIRoots.emplace_back(*root);
    AdaptMatchScreen(app);
    app.service<ContentLinks>().setupAllTexts = [] {
        if (auto* c = ArabicTranslatorCtrl::Instance()) c->SetupAllTexts();
    };
}

}  // namespace qb
