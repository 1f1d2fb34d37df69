#pragma once
// Shares a screenshot of the finished frame with a short message through the device's share
// sheet; bound to a share button.
//
// Error policy: an empty message shares nothing (the log line only); a failed capture is
// logged by the share sheet.
#include <string>

#include "platform/runtime/Component.h"

class NativeShare : public qb::Component {
public:
    std::string screenshotName = "OneStepScreenshot";
    std::string shareMessageAndroid = "My result in Tarnvale\nhttps://play.example.invalid/store/apps/details?id=tarnvale.quizbingo";
    std::string shareMessageIOS;  // not used on this form

    void ShareScreenShotBtn();

private:
    qb::Routine shareAtEndOfFrame();
};
