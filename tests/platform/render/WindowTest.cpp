// The window pieces on SDL's dummy video driver (no display needed): the window sets the
// screen size, its events reach the App's input with y flipped, a close request quits, and each
// frame is drawn and presented.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/render/WindowInput.h"
#include "platform/runtime/App.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiObjects.h"

namespace qb {
namespace {

void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }

SDL_Event mouseButton(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    e.button.which = 0;
    return e;
}

TEST(Window, ForwardsEventsAndPresentsFrames) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    App app(AppOptions{.name = "window"});
    Window window(app, "test", 200, 100);
    ASSERT_TRUE(window.ok()) << window.error();
    EXPECT_EQ(app.screen().width, 200);
    EXPECT_EQ(app.screen().height, 100);
    EXPECT_EQ(app.screen().orientation, Orientation::LandscapeLeft);

    Canvas& canvas = createCanvas(app, "Canvas");
    // A button in the top-left quarter: window rows 0..50 are UI y 50..100.
    RectTransform& rt = createElement(app, "B", canvas.object(), {-50, 25}, {100, 50});
    rt.object().add<Image>();
    int clicks = 0;
    rt.object().add<Button>().onClick.add([&] { ++clicks; });

    push(mouseButton(SDL_MOUSEBUTTONDOWN, 40, 20));
    push(mouseButton(SDL_MOUSEBUTTONUP, 40, 20));
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_TAB;
    push(key);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "ж");
    push(text);
    EXPECT_TRUE(window.pumpEvents());
    app.step(1.0 / 60);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(app.service<Input>().keyDown(Key::Tab));
    EXPECT_EQ(app.service<Input>().textThisFrame(), "ж");
    EXPECT_EQ(app.service<Input>().pointerPosition(), (Vec2{40, 80}));
    EXPECT_FALSE(app.service<Renderer>().lastFrame().empty()) << "a window draws every frame";

    // A click in the bottom half misses the button.
    push(mouseButton(SDL_MOUSEBUTTONDOWN, 40, 80));
    push(mouseButton(SDL_MOUSEBUTTONUP, 40, 80));
    window.pumpEvents();
    app.step(1.0 / 60);
    EXPECT_EQ(clicks, 1);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    EXPECT_FALSE(window.pumpEvents());
    EXPECT_TRUE(app.quitRequested());
}

TEST(Window, KeysMapToTheirNames) {
    EXPECT_EQ(WindowInput::keyOf(SDLK_a), Key::A);
    EXPECT_EQ(WindowInput::keyOf(SDLK_y), Key::Y);
    EXPECT_EQ(WindowInput::keyOf(SDLK_5), Key::Digit5);
    EXPECT_EQ(WindowInput::keyOf(SDLK_ESCAPE), Key::Escape);
    EXPECT_EQ(WindowInput::keyOf(SDLK_KP_ENTER), Key::Return);
    EXPECT_EQ(WindowInput::keyOf(SDLK_F12), Key::F12);
    EXPECT_EQ(WindowInput::keyOf(SDLK_PRINTSCREEN), Key::Unknown);
}

}  // namespace
}  // namespace qb
