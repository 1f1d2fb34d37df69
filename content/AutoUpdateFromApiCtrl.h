#pragma once
// The launch-time update check: 2 s after start it fetches the catalogue, compares the reply's
// MD5 with "CurApiJsonHashSum" and downloads a new, changed or unfinished catalogue; whenever
// its screen closes (after the check, after any download, offline too) it asks the lobby to
// connect.
//
// Errors: a failed fetch closes the screen and shows the server-error popup with retry and
// restart; nothing fails outward.
#include <string>
#include <string_view>

#include "platform/runtime/Component.h"
#include "platform/runtime/Routine.h"

namespace qb {
class SceneObject;
}

class AutoUpdateFromApiCtrl : public qb::Component {
public:
    static constexpr const char* kHashKey = "CurApiJsonHashSum";
    static constexpr double kStartDelay = 2;

    // The screen's parts (scene objects; any may be missing). Their state is also kept here.
    qb::SceneObject* autoUpdateCanvasGO = nullptr;
    qb::SceneObject* connectingToServerMsgGO = nullptr;
    qb::SceneObject* autoUpdatePopupGO = nullptr;
    bool canvasShown = false;
    bool connectingMsgShown = false;
    bool popupShown = false;
    int closedCount = 0;  // how often the screen closed (and the lobby was asked to connect)

    static std::string CalculateMD5FromString(std::string_view strToEncrypt);
    void SaveNewApiJsonHashsum(bool updateSuccesful, const std::string& downloadedApiJson);
    void OpenAutoUpdCanvas();
    void OpenUpdPopup();
    void CloseAutoUpdCanvas();
    void StartUpdate();
    void RecallAutoUpdate();
    qb::Routine CheckForUpdate();

protected:
    void onWake() override;
    void onStart() override;

private:
    qb::Routine startAfter(double seconds);
    qb::Routine downloadAfter(double seconds);
    void show(qb::SceneObject* o, bool on);
};
