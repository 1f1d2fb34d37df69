/*
 * Issues a random 64-character hex token at start and answers permission requests from a Pump
 * hook, which is added on the first request and then kept.
 */
#include "platform/device/PushService.h"

#include "platform/runtime/App.h"

namespace qb {

PushService::~PushService() {
    // The hook captures this, so it must not outlive the service.
    if (hook_ >= 0) app_.removeHook(hook_);
}

void PushService::start(const std::optional<std::string>& appId) {
    if (!appId || appId->empty()) {
        app_.log().error("push: no app id; the push service is not started");
        return;
    }
    static const char kHex[] = "0123456789abcdef";
    token_.clear();
    for (int i = 0; i < 64; ++i) token_ += kHex[app_.random().range(0, 16)];
    started_ = true;
    app_.log().info("push: started; device token ...{} issued (nothing is delivered on this platform)",
                    token_.substr(token_.size() - 4));
}

void PushService::requestPermission(std::function<void(bool)> answer) {
    pendingAnswer_ = std::move(answer);
    if (hook_ >= 0) return;
    hook_ = app_.addHook(Phase::Pump, [this] {
        if (!pendingAnswer_) return;
        // Emptied before the call, so a request made inside the answer is kept for a later pump.
        auto answer = std::move(pendingAnswer_);
        pendingAnswer_ = nullptr;
        answer(permissionAnswer);
    });
}

}  // namespace qb
