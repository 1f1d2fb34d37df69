#pragma once
// Halves the display scale on very large screens in the web form (3000 pixels or more on a side).
// The phone and desktop forms have no hosting page: the scale is worked out and logged, and
// nothing else happens.
//
// Errors: none.
#include <string>

#include "platform/runtime/Component.h"

class WebGLScreenFix : public qb::Component {
public:
    float screenScale = 1.0f;

protected:
    void onStart() override { startRoutine(Fix()); }

private:
    qb::Routine Fix();
};

// Receivers of the web form's page messages; in this form they only say so.
class DeviceOrientation : public qb::Component {
public:
    void IsWebGLOrientationLandscape(const std::string& recvdOrientation);
};

class TimeOutForWebGLCtrl : public qb::Component {};
