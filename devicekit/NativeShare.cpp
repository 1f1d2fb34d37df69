/*
 * The button handler only starts a routine and returns; the capture and the share sheet follow in
 * that routine once the frame has ended.
 */
#include "devicekit/NativeShare.h"

#include "platform/device/ShareSheet.h"
#include "platform/runtime/App.h"

void NativeShare::ShareScreenShotBtn() { startRoutine(shareAtEndOfFrame()); }

qb::Routine NativeShare::shareAtEndOfFrame() {
    co_await qb::endOfFrame();  // the picture shows the finished frame
    app().log().error("Sharing Screen : {}", shareMessageAndroid);
    if (shareMessageAndroid.empty()) co_return;
    app().service<qb::ShareSheet>().shareScreenshot(screenshotName, shareMessageAndroid, "");
}
