#pragma once
// The consent to the terms of use and the privacy text that the sign-up needs: the form's
// consent toggle flips it on every change.
//
// Error policy: none.
#include "platform/runtime/Component.h"

class GDRPScreenCtrl : public qb::Component {
public:
    static GDRPScreenCtrl* Instance();

    bool isGDRPSelected = false;
    void SelectGDRPCheckMark() { isGDRPSelected = !isGDRPSelected; }

protected:
    void onWake() override;
};
