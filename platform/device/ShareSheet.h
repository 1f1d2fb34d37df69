#pragma once
// The phone's share sheet, standing in on Linux: a shared screenshot is written as a PNG under
// the data folder ("<persistent>/Shared/<name>.png") and its path logged with the message, as a
// desktop has no sheet to open. Per App: `app.service<qb::ShareSheet>()`.
//
// Error policy: a name that cannot be a file name, or a picture that cannot be written, is
// logged as an error and shares nothing (false).
#include <string>

namespace qb {

class App;

class ShareSheet {
public:
    explicit ShareSheet(App& app) : app_(app) {}

    // Draws the screen now, stores it under `name` and "opens the sheet" with message and subject.
    bool shareScreenshot(const std::string& name, const std::string& message, const std::string& subject);

    const std::string& lastSharedPath() const { return lastPath_; }
    const std::string& lastMessage() const { return lastMessage_; }
    int shares() const { return shares_; }

private:
    App& app_;
    std::string lastPath_, lastMessage_;
    int shares_ = 0;
};

}  // namespace qb
