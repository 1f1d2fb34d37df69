#pragma once
// What the content pipeline calls in the other subsystems (the lobby, the question loader, the
// campaign pictures, the terms texts, the right-to-left texts), as one per-App set of hooks.
// The scene wires them when it builds those parts; an unset hook does nothing, so the content
// pipeline runs alone in tests and before the other parts exist.
//
// Per App: `app.service<ContentLinks>()`.
#include <functional>
#include <string>

namespace qb {
class SceneObject;
}

#include "platform/runtime/Routine.h"

struct ContentLinks {
    // LobbyManager.Instance: the distribution model ("B2B" or "B2C") and the game's name on the
    // content server, both compared by the catalogue filter.
    std::string distributionModel = "B2B";
    std::string gameNameForAPIServer = "Pelv-Tarnvale";

    // LobbyManager.ConnectToMasterServer, followed by starting ConnectToMasterIfNotConnected.
    std::function<void()> connectToMasterServer;
    // LobbyManager.ShowHideInternetConnectionCanvas.
    std::function<void(bool)> showInternetConnectionCanvas;
    // QuizLoader.ReadQuestionDataFromJsonFiles: reload the questions of the stored selection.
    std::function<void()> readQuestionData;
    // The campaign pictures on the screens, in the order logo, splash, background, tutorial.
    std::function<void()> refreshCampaignImages;
    // ArabicTranslatorCtrl.SetupAllTexts.
    std::function<void()> setupAllTexts;
    // GDRPScreenCtrl.init and GDRPScreenCtrl.DownloadGdrpDataFromServer (waited for).
    std::function<void()> initTermsTexts;
    std::function<qb::Routine()> downloadTermsTexts;

    // The update menu's calls into the lobby: whether the stored-form popup is shown, hiding it
    // (LobbyManager.ShowHideRegFillDataPopup), the scene reload (LobbyManager.RestartScene) and
    // the end of the app.
    std::function<bool()> regFillDataPopupShown;
    std::function<void(bool)> showHideRegFillDataPopup;
    std::function<void()> restartScene;
    std::function<void()> quitApplication;
    // Slides one object of the update menu's sub-menu in (true) or out; unset, the object is
    // shown or hidden at once.
    std::function<void(qb::SceneObject&, bool)> moveSubMenuButton;

    // The environment identifier of the remote settings (a setting).
    std::string remoteSettingsEnvironmentId;

    // Called as each writing step of a catalogue download begins (1 to 26), before it runs.
    std::function<void(int step)> onDownloadStep;
};
