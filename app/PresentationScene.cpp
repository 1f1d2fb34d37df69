#include "app/PresentationScene.h"

#include "content/ContentLinks.h"
#include "platform/ui/Canvas.h"
#include "presentation/ArabicTranslatorCtrl.h"

namespace qb {

void BuildPresentation(App& app) {
    auto& o = app.createObject("ArabicTranslatorCtrl");
    auto& ctrl = o.add<ArabicTranslatorCtrl>();
    for (auto* root : app.roots())
        if (root != &o && root->getInChildren<Canvas>(true)) ctrl.UIRoots.emplace_back(*root);
    app.service<ContentLinks>().setupAllTexts = [] {
        if (auto* c = ArabicTranslatorCtrl::Instance()) c->SetupAllTexts();
    };
}

}  // namespace qb
