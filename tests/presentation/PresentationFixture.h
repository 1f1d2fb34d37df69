#pragma once
// A headless App with one screen-space canvas and labels in a fixed-advance font (5 units a
// character at size 10), so wrapped lines fall on known characters.
#include <string>

#include "platform/runtime/App.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/FixedAdvanceFont.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiObjects.h"

namespace rtltest {

struct Ui {
    qb::App app{qb::AppOptions{.name = "ui", .seed = 7, .consoleLogLevel = "off"}};
    qb::Canvas& canvas = qb::createCanvas(app, "UI");
    qb::FontPtr font = qb::FixedAdvanceFont::make(0.5f);

    qb::Label& label(const std::string& name, qb::SceneObject* parent = nullptr, float width = 1000,
                     const std::string& text = "") {
        auto& rt = qb::createElement(app, name, parent ? *parent : canvas.object(), {0, 0}, {width, 200});
        auto& l = rt.object().add<qb::Label>();
        l.setFont(font);
        l.setFontSize(10);
        l.setText(text);
        return l;
    }
    void language(const std::string& code) { app.service<qb::Preferences>().setText("SelectedLanguagePrefs", code); }
    // Steps frames of 0.02 s until t seconds of game time have passed.
    void runTo(double t) {
        while (app.time() < t - 1e-9) app.step(0.02);
    }
};

}  // namespace rtltest
