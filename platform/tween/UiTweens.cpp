/*
 * Starts tweens that drive properties of UI components. Each public function picks a getter/setter
 * pair (an Access constant) for one property and passes it with the goal values to startOn, which
 * builds the tween object and hands it to the App's TweenManager. The component reaches the
 * accessors as an untyped pointer, so the pair chosen has to fit the component type the function
 * takes. The functions return the manager's handle at once.
 */
#include "platform/tween/UiTweens.h"

#include <memory>

#include "platform/tween/TweenKinds.h"

namespace qb::tween {

using namespace tweenkind;

namespace {

// Unchecked cast: p has to point at a T, so an accessor pair used with another component type
// would read foreign memory.
template <class T> T& as(void* p) { return *static_cast<T*>(p); }

constexpr Access<Vec2> kAnchored{
    [](void* p) { return as<RectTransform>(p).anchoredPosition(); },
    [](void* p, const Vec2& v) { as<RectTransform>(p).setAnchoredPosition(v); }};
constexpr Access<float> kGroupAlpha{
    [](void* p) { return as<CanvasGroup>(p).alpha(); },
    [](void* p, const float& a) { as<CanvasGroup>(p).setAlpha(a); }};
// A fade writes into a freshly read colour, so red, green and blue set elsewhere while it runs are
// kept. colorTo writes the whole Color, alpha included, so it competes with a fade on the same
// graphic.
constexpr Access<float> kGraphicAlpha{
    [](void* p) { return as<Graphic>(p).color().a; },
    [](void* p, const float& a) {
        Color c = as<Graphic>(p).color();
        c.a = a;
        as<Graphic>(p).setColor(c);
    }};
constexpr Access<Color> kGraphicColor{
    [](void* p) { return as<Graphic>(p).color(); },
    [](void* p, const Color& c) { as<Graphic>(p).setColor(c); }};
constexpr Access<float> kFill{
    [](void* p) { return as<Image>(p).fillAmount(); },
    [](void* p, const float& v) { as<Image>(p).setFillAmount(v); }};

// The manager's target for c goes in front of the other arguments, so args must follow the order
// of K's constructor after its target.
template <class K, class... A> TweenHandle startOn(Component& c, A&&... args) {
    auto& m = c.app().service<TweenManager>();
    return m.start(std::make_shared<K>(m.targetOf(c), std::forward<A>(args)...));
}

}  // namespace

TweenHandle anchorPosTo(RectTransform& r, Vec2 to, float duration, bool snapping) {
    return startOn<ToTween<Vec2>>(r, kAnchored, to, duration, snapping);
}

TweenHandle jumpAnchored(RectTransform& r, Vec2 end, float power, int jumps, float duration, bool snapping) {
    return startOn<JumpTween<Vec2>>(r, kAnchored, end, power, jumps, duration, snapping);
}

TweenHandle shakeAnchorPos(RectTransform& r, float duration, Vec2 strength, int vibrato, float randomness,
                           bool snapping, bool fadeOut) {
    return startOn<ShakeTween<Vec2>>(r, kAnchored, duration, strength, vibrato, randomness, snapping, fadeOut);
}

TweenHandle shakeAnchorPos(RectTransform& r, float duration, float strength, int vibrato, float randomness,
                           bool snapping, bool fadeOut) {
    // One strength serves both axes: 100 becomes (100, 100).
    return shakeAnchorPos(r, duration, Vec2{strength, strength}, vibrato, randomness, snapping, fadeOut);
}

TweenHandle fade(CanvasGroup& g, float alpha, float duration) {
    return startOn<ToTween<float>>(g, kGroupAlpha, alpha, duration);
}

TweenHandle fade(Graphic& g, float alpha, float duration) {
    return startOn<ToTween<float>>(g, kGraphicAlpha, alpha, duration);
}

TweenHandle colorTo(Graphic& g, Color to, float duration) {
    return startOn<ToTween<Color>>(g, kGraphicColor, to, duration);
}

TweenHandle fillTo(Image& image, float amount, float duration) {
    return startOn<ToTween<float>>(image, kFill, amount, duration);
}

}  // namespace qb::tween
