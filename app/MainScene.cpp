#include "app/MainScene.h"

#include "app/Settings.h"

namespace qb {

void registerScenes(App& app, const Settings& /*settings*/) {
    app.addScene("Main", [](App& a) {
        // The screens and managers join this scene as they are built.
        a.createObject("Main Camera");
        a.createObject("Canvas");
    });
}

}  // namespace qb
