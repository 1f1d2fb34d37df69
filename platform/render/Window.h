#pragma once
// A desktop window for an App (quizbingo play): it sets the App's screen size, shows each
// frame the renderer draws, and turns the window's mouse, touch, keyboard and text events into
// the App's Input (WindowInput). The App's main loop calls pumpEvents() once a frame before
// stepping; a close request asks the App to quit. Headless Apps never make one.
#include <memory>
#include <string>

#include "platform/ui/Texture.h"

struct SDL_Window;
union SDL_Event;

namespace qb {

class App;
class WindowInput;

class Window {
public:
    Window(App& app, std::string title, int width, int height, bool resizable = true);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool ok() const { return window_ != nullptr; }
    const std::string& error() const { return error_; }

    // Handles every waiting event; false once the window was closed.
    bool pumpEvents();
    // Shows the frame; an unchanged frame is shown again only when the window lost its picture
    // (exposed, resized, restored).
    void present(const Texture& frame, bool unchanged = false);
    // What the window shows now, read back from its surface (empty when there is none).
    Texture capture() const;
    SDL_Window* handle() const { return window_; }

private:
    App& app_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<WindowInput> input_;
    std::string error_;
    bool videoStarted_ = false;
    bool closed_ = false;
    bool stale_ = true;
};

}  // namespace qb
