#include "app/MainScene.h"

#include "app/MatchScene.h"
#include "app/Settings.h"
#include "app/TutorialScene.h"
#include "platform/ui/Camera.h"
#include "platform/ui/FontLibrary.h"

namespace qb {

void registerScenes(App& app, const Settings& settings) {
    const std::string fonts = settings.get("fontsDir");
    if (!fonts.empty()) app.ext<FontLibrary>().setFontFolder(fonts);
    app.addScene("Main", [](App& a) {
        // The start screens and the lobby join this scene as they are built; the match waits
        // inactive until the lobby loads it.
        a.createObject("Main Camera").add<Camera>().setBackgroundColor(Color::rgba8(24, 32, 64));
        BuildMatchScene(a, MatchSceneOptions{});
        BuildTutorialOverlay(a);
    });
}

}  // namespace qb
