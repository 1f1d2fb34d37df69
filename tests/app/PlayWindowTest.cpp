// `quizbingo play` in a real window on a virtual X display (ctest runs it under xvfb-run): the
// window opens, the splash shows, the sign-up form follows, and pointer and text events pushed
// through SDL's own queue reach the form's name field. The window's pictures are saved beside
// the test (play-splash.png, play-form.png) to look at.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <filesystem>
#include <thread>

#include "app/LobbyScene.h"
#include "app/PlayBots.h"
#include "app/PlaySession.h"
#include "app/Settings.h"
#include "platform/render/PictureCodec.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/runtime/App.h"
#include "platform/realtime/Room.h"
#include "platform/realtime/RoomClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Input.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/RectTransform.h"

namespace qb {
namespace {

constexpr int kW = 360, kH = 640;

// Frames of simulated time; the content server answers in real time, so a frame that waits on
// it yields the processor briefly.
bool framesUntil(PlaySession& s, double seconds, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (double t = 0; t < seconds && std::chrono::steady_clock::now() < deadline; t += 0.02) {
        if (!s.frame(0.02)) return false;
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

void push(const SDL_Event& e) {
    SDL_Event copy = e;
    ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
}

void clickAt(Window& w, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = SDL_GetWindowID(w.handle());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    push(e);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    push(e);
}

void typeText(Window& w, const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(w.handle());
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    push(e);
}

// The window shows exactly what the renderer drew, and it is not one flat colour.
void expectShown(PlaySession& s, const char* file) {
    Texture shown = s.window().capture();
    const Texture& drawn = s.app().service<Renderer>().lastFrame();
    ASSERT_EQ(shown.width(), kW);
    ASSERT_EQ(shown.height(), kH);
    ASSERT_EQ(drawn.width(), kW);
    ASSERT_EQ(drawn.height(), kH);
    EXPECT_EQ(0, std::memcmp(shown.data(), drawn.data(), static_cast<std::size_t>(kW) * kH * 4)) << file;
    bool varied = false;
    for (std::size_t i = 4; i < static_cast<std::size_t>(kW) * kH * 4 && !varied; i += 4)
        varied = std::memcmp(shown.data(), shown.data() + i, 3) != 0;
    EXPECT_TRUE(varied) << file << " is one flat colour";
    std::string error;
    EXPECT_TRUE(PictureCodec::savePng(shown, file, &error)) << error;
}

TEST(PlayWindow, OpensShowsTheSplashThenTheFormAndTakesPointerAndTextFromSdl) {
    std::string error;
    auto settings = Settings::load(std::string(QB_SOURCE_DIR) + "/resources", "", "", &error);
    ASSERT_TRUE(settings) << error;
    settings->set("logLevel", "off");
    PlayOptions o;
    o.width = kW;
    o.height = kH;
    o.seed = 7;
    PlaySession s(o, *settings);
    ASSERT_TRUE(s.start(&error)) << error;

    Uint32 flags = SDL_GetWindowFlags(s.window().handle());
    EXPECT_TRUE(flags & SDL_WINDOW_SHOWN);
    EXPECT_EQ(s.app().screen().width, kW);
    EXPECT_EQ(s.app().screen().height, kH);

    // The first frames show the splash.
    ASSERT_TRUE(s.frame(0.02));
    ASSERT_TRUE(s.frame(0.02));
    auto lobby = FindLobbyScene(s.app());
    ASSERT_NE(lobby.name, nullptr);
    ASSERT_NE(lobby.splashCanvas, nullptr);
    EXPECT_TRUE(lobby.splashCanvas->activeInHierarchy());
    EXPECT_FALSE(lobby.name->object().activeInHierarchy()) << "the form shows before the splash";
    expectShown(s, "play-splash.png");

    // The launch check downloads the sample content, then the form opens.
    ASSERT_TRUE(framesUntil(s, 300, [&] { return lobby.name->object().activeInHierarchy() && lobby.name->isInteractable(); }))
        << "the sign-up form never opened";
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(s.frame(0.02));  // its entrance settles

    // A click on the name field, in window pixels (y down), then typed text.
    auto corners = RectTransform::of(lobby.name->object())->worldCorners();
    int x = static_cast<int>((corners[0].x + corners[2].x) / 2);
    int y = kH - static_cast<int>((corners[0].y + corners[2].y) / 2);
    clickAt(s.window(), x, y);
    ASSERT_TRUE(s.frame(0.02));
    EXPECT_TRUE(lobby.name->isFocused());
    typeText(s.window(), "Zoe");
    ASSERT_TRUE(s.frame(0.02));
    EXPECT_EQ(lobby.name->text(), "Zoe");
    ASSERT_TRUE(s.frame(0.02));
    expectShown(s, "play-form.png");

    // Closing the window ends the session.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    EXPECT_FALSE(s.frame(0.02));
}

void clickOn(App& app, const SceneObject& o) {
    auto c = RectTransform::of(o)->worldCorners();
    app.service<Input>().click({(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2});
}

// One person alone with two simulated players: the person signs up and opens a room, the bots
// follow into it one after another, and the person stays its master (who starts the match).
TEST(PlayWindow, SimulatedPlayersJoinTheRoomThePersonOpened) {
    std::string error;
    auto settings = Settings::load(std::string(QB_SOURCE_DIR) + "/resources", "", "", &error);
    ASSERT_TRUE(settings) << error;
    settings->set("logLevel", "off");
    PlayOptions o;
    o.width = kW;
    o.height = kH;
    o.seed = 11;
    o.bots = 2;
    PlaySession s(o, *settings);
    ASSERT_TRUE(s.start(&error)) << error;
    App& app = s.app();
    auto lobby = FindLobbyScene(app);
    ASSERT_TRUE(framesUntil(s, 300, [&] { return lobby.name->object().activeInHierarchy() && lobby.name->isInteractable(); }));
    auto& room = app.service<RoomClient>();
    // A form sent before the content is stored only shows the missing-data alert.
    ASSERT_TRUE(framesUntil(s, 300, [&] { return s.contentReady(); })) << "the content never got ready";
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(s.frame(0.02));  // the entrance settles
    EXPECT_EQ(s.bots()->joined(), 0u) << "bots went ahead of the person";

    auto& input = app.service<Input>();
    clickOn(app, lobby.name->object());
    ASSERT_TRUE(s.frame(0.02));
    input.typeText("Zoe");
    input.tapKey(Key::Tab);
    ASSERT_TRUE(s.frame(0.02));
    input.typeText("zoe@example.org");
    input.tapKey(Key::Tab);
    ASSERT_TRUE(s.frame(0.02));
    input.typeText("Division A");
    ASSERT_TRUE(s.frame(0.02));
    if (!lobby.consentToggle->isOn()) clickOn(app, lobby.consentToggle->object());
    ASSERT_TRUE(framesUntil(s, 10, [&] { return lobby.submit->isInteractable(); }))
        << "name " << lobby.name->text() << ", consent " << lobby.consentToggle->isOn();
    clickOn(app, lobby.submit->object());
    ASSERT_TRUE(framesUntil(s, 30, [&] { return room.inRoom() && room.room(); }))
        << "the person got into no room (in the lobby: " << room.inLobby() << ", connected: " << room.isConnected() << ")";

    ASSERT_TRUE(framesUntil(s, 120, [&] { return s.bots()->joined() == 2 && room.room()->playerCount() == 3; }))
        << s.bots()->joined() << " bots joined";
    EXPECT_TRUE(room.isMasterClient());
}

}  // namespace
}  // namespace qb
