#pragma once
// The interstitial ads. This copy is never ready and declines every show: the ad media, their
// timing and their screen come with the ads themselves. The quiz stage asks it at every fifth
// question end. Nothing here fails.
#include "platform/runtime/Component.h"

class InternalAdsCtrl : public qb::Component {
public:
    static InternalAdsCtrl* Instance();

    bool isAdsReady = false;  // an ad is loaded and may show
    int showRequests = 0;     // ShowAd calls so far

    // Starts an ad; false when it declines (this copy always does).
    bool ShowAd();
    bool IsAdActive() const { return false; }

protected:
    void onWake() override;
};
