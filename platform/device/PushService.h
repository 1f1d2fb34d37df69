#pragma once
// The push-notification service of a phone, standing in on Linux: start with the push app id,
// a device token issued for it, and the permission prompt answered at the next frame. Nothing is
// ever delivered here: a desktop has no push channel. Per App: `app.service<qb::PushService>()`.
//
// Error policy: a start without an app id is logged as an error and leaves the service stopped.
// The app id and the token are never logged; the token shows only by its last four characters.
#include <functional>
#include <optional>
#include <string>

namespace qb {

class App;

class PushService {
public:
    explicit PushService(App& app) : app_(app) {}
    ~PushService();

    void start(const std::optional<std::string>& appId);
    bool started() const { return started_; }
    const std::string& token() const { return token_; }

    // Asks the user whether notifications may show; `answer` runs at the next frame's pump with
    // the user's choice (here: `permissionAnswer`, which a desktop has no prompt for).
    void requestPermission(std::function<void(bool)> answer);
    bool permissionAnswer = true;

private:
    App& app_;
    bool started_ = false;
    std::string token_;
    int hook_ = -1;
    std::function<void(bool)> pendingAnswer_;
};

}  // namespace qb
