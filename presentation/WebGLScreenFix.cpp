#include "presentation/WebGLScreenFix.h"

#include "platform/runtime/App.h"

qb::Routine WebGLScreenFix::Fix() {
    co_await qb::waitSeconds(0.25);
    const auto& s = app().screen();
    if (s.width >= 3000 || s.height >= 3000) screenScale = 0.5f;
    // The display-scale bridge of the hosting page does not exist here.
    app().log().info("display scale {} (no hosting page to apply it)", screenScale);
}

void DeviceOrientation::IsWebGLOrientationLandscape(const std::string&) {
    app().log().error("This setting does not support non-WebGL Platform");
}
