/*
 * Saves a screenshot under the App's persistent path and remembers it as the last share; each step
 * that fails ends the call with false.
 */
#include "platform/device/ShareSheet.h"

#include "platform/render/Renderer.h"
#include "platform/runtime/App.h"
#include "platform/storage/Files.h"

namespace qb {

bool ShareSheet::shareScreenshot(const std::string& name, const std::string& message, const std::string& subject) {
    if (!isSafePathSegment(name)) {
        app_.log().error("share: \"{}\" cannot be a file name; nothing shared", name);
        return false;
    }
    const std::string folder = Files::join(app_.persistentPath(), "Shared");
    auto& files = app_.service<Files>();
    if (!files.createFolders(folder)) {
        app_.log().error("share: the folder {} cannot be made; nothing shared", folder);
        return false;
    }
    const std::string path = Files::join(folder, name + ".png");
    if (!app_.service<Renderer>().saveScreenshot(path)) return false;
    // Updated only after the picture is saved, so a failed share leaves the previous path, message
    // and count. The subject is only logged.
    lastPath_ = path;
    lastMessage_ = message;
    ++shares_;
    app_.log().info("share: {} shared with the message \"{}\" and the subject \"{}\"", path, message, subject);
    return true;
}

}  // namespace qb
