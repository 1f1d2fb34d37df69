/*
 * Opens an SDL window for the App, feeds its events in and copies the renderer's pictures out to
 * it. The constructor gives the App its screen size and attaches the window to the Renderer; after
 * that pumpEvents() drains the event queue and present() puts a frame on the window's surface. The
 * two share stale_: pumpEvents() sets it when the window may have lost its picture, and present()
 * then copies even an unchanged frame.
 */
#include "platform/render/Window.h"

#include <SDL.h>

#include <cstring>

#include "platform/render/Renderer.h"
#include "platform/render/WindowInput.h"
#include "platform/runtime/App.h"

namespace qb {

Window::Window(App& app, std::string title, int width, int height, bool resizable) : app_(app) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error_ = SDL_GetError();
        app.log().error("window: {}", error_);
        return;
    }
    videoStarted_ = true;
    Uint32 flags = SDL_WINDOW_SHOWN | (resizable ? SDL_WINDOW_RESIZABLE : 0);
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window_) {
        error_ = SDL_GetError();
        app.log().error("window: {}", error_);
        return;
    }
    // The system may grant another size than the one asked for, so the App's screen takes the real
    // one.
    int w = width, h = height;
    SDL_GetWindowSize(window_, &w, &h);
    app.screen().width = w;
    app.screen().height = h;
    app.screen().orientation = w > h ? Orientation::LandscapeLeft : Orientation::Portrait;
    input_ = std::make_unique<WindowInput>(app);
    SDL_StartTextInput();
    app.service<Renderer>().attachWindow(this);
}

Window::~Window() {
    if (window_) {
        // Another window may have been attached since; only this one's own attachment is undone.
        if (app_.service<Renderer>().window() == this) app_.service<Renderer>().attachWindow(nullptr);
        SDL_StopTextInput();
        SDL_DestroyWindow(window_);
    }
    // SDL counts subsystem starts, so this balances the constructor's even when no window could be
    // created.
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::pumpEvents() {
    if (!window_) return false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
            closed_ = true;
            app_.quit();
            continue;
        }
        // These events still go on to the input handler, which needs the size change too.
        if (e.type == SDL_WINDOWEVENT &&
            (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
             e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN))
            stale_ = true;
        input_->handle(e);
    }
    return !closed_;
}

void Window::present(const Texture& frame, bool unchanged) {
    if (!window_ || frame.empty()) return;
    if (unchanged && !stale_) return;
    stale_ = false;
    SDL_Surface* dst = SDL_GetWindowSurface(window_);
    if (!dst) return;
    // The surface borrows the frame's pixels without copying them, so the frame must outlive it;
    // the blit only reads them.
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(frame.data()), frame.width(), frame.height(), 32,
                                                          frame.width() * 4, SDL_PIXELFORMAT_RGBA32);
    if (!src) return;
    // Pixels replace what was there; with blending, translucent ones would mix with the old
    // picture.
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    if (src->w == dst->w && src->h == dst->h) SDL_BlitSurface(src, nullptr, dst, nullptr);
    else SDL_BlitScaled(src, nullptr, dst, nullptr);
    SDL_FreeSurface(src);
    SDL_UpdateWindowSurface(window_);
}

Texture Window::capture() const {
    if (!window_) return {};
    SDL_Surface* shown = SDL_GetWindowSurface(window_);
    if (!shown) return {};
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(shown, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return {};
    Texture t(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    // Copied row by row because the surface's pitch may be larger than width * 4, while the
    // texture's rows are packed.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(t.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->w) * 4,
                    static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->pitch),
                    static_cast<std::size_t>(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return t;
}

}  // namespace qb
