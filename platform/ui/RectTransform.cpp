/*
 * Derives a rectangle's size from its anchors, sizeDelta and parent, and keeps the anchored
 * position and the object's Transform in agreement. shape() computes and caches the size; syncSelf
 * either adopts a local position written from outside or writes the one the anchors give. sync
 * does this from the topmost ancestor down to this element, and syncTree for a whole subtree.
 * Shape setters sync first, change their fields, then call reshaped to write the placement and
 * update the children. World-space queries sync first because they depend on every ancestor's
 * Transform.
 */
#include "platform/ui/RectTransform.h"

#include "platform/runtime/App.h"
#include "platform/ui/Canvas.h"

namespace qb {

namespace {

// A screen-space root canvas places its own rectangle; null for every other element.
const Canvas* drivingCanvas(const SceneObject& o) {
    const Canvas* c = o.get<Canvas>();
    if (!c || !c->enabled() || c->mode() != CanvasMode::ScreenSpace || !c->isRoot()) return nullptr;
    return c;
}

}  // namespace

void RectTransform::onWake() {
    // One rectangle per object: a second one would fight the first over the placement.
    for (auto* other : object().getAll<RectTransform>())
        if (other != this) {
            app().log().error("\"{}\" already has a RectTransform; the second one is removed", object().name());
            app().destroy(*this);
            return;
        }
}

Vec2 RectTransform::anchorReference(const Rect& p) const {
    // Finds the point in the parent's space that the anchored position is measured from. For a
    // parent spanning x -100..100, anchors 0 and 1 with pivot 0.5 give 0; when both anchors are 1
    // the result is 100 whatever the pivot.
    Vec2 amin = p.min() + p.size().scaled(anchorMin_);
    Vec2 amax = p.min() + p.size().scaled(anchorMax_);
    return amin + (amax - amin).scaled(pivot_);
}

Rect RectTransform::parentRect() const {
    SceneObject* p = object().parent();
    // Without a parent rectangle the result is all zero: anchors then have no effect, and the size
    // is sizeDelta alone.
    if (!p) return {};
    if (auto* prt = p->get<RectTransform>()) return prt->shape().rect;
    return {};
}

const RectTransform::Shape& RectTransform::shape() const {
    App& a = object().app();
    const Screen& s = a.screen();
    // The cache holds while the scene version and the screen size are unchanged, so an edit to the
    // anchors, pivot or sizeDelta must move the version on or the old rectangle is returned.
    if (shape_.version == a.sceneVersion() && shape_.screenWidth == s.width && shape_.screenHeight == s.height) return shape_;
    Shape sh;
    sh.version = a.sceneVersion();
    sh.screenWidth = s.width;
    sh.screenHeight = s.height;
    sh.driving = drivingCanvas(object());
    Vec2 size;
    if (sh.driving) {
        sh.scale = sh.driving->scaleFactor();
        size = sh.driving->canvasSize();
    } else {
        Rect p = parentRect();
        // A parent 200 wide with anchors 0 and 1 and sizeDelta -20 gives a width of 180; with
        // equal anchors the width is sizeDelta itself.
        size = (anchorMax_ - anchorMin_).scaled(p.size()) + sizeDelta_;
    }
    // The pivot is the origin of local space: size 100x40 with pivot (0.5, 0.5) starts at (-50,
    // -20).
    sh.rect = {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
    shape_ = sh;
    return shape_;
}

Rect RectTransform::rect() const { return shape().rect; }

void RectTransform::shapeChanged() { app().touchScene(); }

void RectTransform::syncSelf() const {
    Transform& t = object().transform();
    if (const Shape& sh = shape(); sh.driving) {
        Screen& s = object().app().screen();
        float k = sh.scale;
        // The canvas sits where its pivot falls on the screen: pivot.x 0.5 on a 1920-pixel width
        // gives 960. Position, scale and rotation written by others are overwritten here.
        t.localPosition = {pivot_.x * static_cast<float>(s.width), pivot_.y * static_cast<float>(s.height), 0};
        t.localScale = {k, k, k};
        t.localRotation = {};
        written_ = t.localPosition;
        hasWritten_ = true;
        return;
    }
    Vec2 ref = anchorReference(parentRect());
    // A placement written by someone else (setPosition, re-parenting that keeps the world
    // placement, a first sync after the component was added) becomes the anchored position.
    if (!hasWritten_ || !(t.localPosition == written_)) anchoredPosition_ = t.localPosition.xy() - ref;
    // Anchors work in x and y only, so z is carried through unchanged.
    t.localPosition = {ref.x + anchoredPosition_.x, ref.y + anchoredPosition_.y, t.localPosition.z};
    // Remembers the exact value stored, which lets the next sync tell an outside write from its
    // own by plain equality.
    written_ = t.localPosition;
    hasWritten_ = true;
}

void RectTransform::sync() const {
    // Ancestors first, from the top down, so every parent rectangle below is current.
    std::vector<const RectTransform*> chain;
    for (const SceneObject* o = &object(); o; o = o->parent())
        if (auto* rt = o->get<RectTransform>()) chain.push_back(rt);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->syncSelf();
}

void RectTransform::syncTree(SceneObject& root) {
    // Parents come before children. Objects without a RectTransform are still descended through.
    if (auto* rt = root.get<RectTransform>()) rt->syncSelf();
    for (auto* ch : root.children())
        if (!ch->destroyed()) syncTree(*ch);
}

Vec2 RectTransform::anchoredPosition() const {
    syncSelf();
    return anchoredPosition_;
}

void RectTransform::setAnchoredPosition(Vec2 v) {
    syncSelf();
    anchoredPosition_ = v;
    write();
}

void RectTransform::write() const {
    // Unlike syncSelf, the path below doesn't check for an outside placement and would overwrite
    // it, so callers sync before they change fields.
    if (shape().driving) return syncSelf();
    Transform& t = object().transform();
    Vec2 ref = anchorReference(parentRect());
    t.localPosition = {ref.x + anchoredPosition_.x, ref.y + anchoredPosition_.y, t.localPosition.z};
    written_ = t.localPosition;
    hasWritten_ = true;
}

// Changes of the rectangle's shape move the children whose anchors depend on it.
// A change of the rectangle's shape moves the children whose anchors depend on it.
void RectTransform::reshaped() {
    write();
    for (auto* ch : object().children())
        if (!ch->destroyed()) syncTree(*ch);
}

void RectTransform::setAnchorMin(Vec2 v) {
    // Must come before the anchors change: an outside placement has to be converted with the old
    // reference point, or the anchored position would be off by the shift in anchors.
    syncSelf();
    change(anchorMin_, v);
    reshaped();
}

void RectTransform::setAnchorMax(Vec2 v) {
    syncSelf();
    change(anchorMax_, v);
    reshaped();
}

void RectTransform::setAnchors(Vec2 mn, Vec2 mx) {
    syncSelf();
    // Both anchors change before the single reshaped call, so children are never placed for a
    // half-changed pair.
    change(anchorMin_, mn);
    change(anchorMax_, mx);
    reshaped();
}

void RectTransform::setPivot(Vec2 v) {
    syncSelf();
    change(pivot_, v);
    reshaped();
}

void RectTransform::setSizeDelta(Vec2 v) {
    syncSelf();
    change(sizeDelta_, v);
    reshaped();
}

Vec2 RectTransform::offsetMin() const {
    Vec2 ap = anchoredPosition();
    // With anchored x 10, sizeDelta 100 and pivot 0.5, the offsets are -40 here and 60 for
    // offsetMax.
    return ap - sizeDelta_.scaled(pivot_);
}

Vec2 RectTransform::offsetMax() const {
    Vec2 ap = anchoredPosition();
    return ap + sizeDelta_.scaled(Vec2{1, 1} - pivot_);
}

void RectTransform::setOffsetMin(Vec2 v) {
    // offsetMin() also syncs, so anchoredPosition_ is current when it is adjusted below. Moving
    // the minimum from -40 to -20 in the case above gives d = 20, sizeDelta 80 and anchored x 20,
    // which leaves the maximum at 60.
    Vec2 d = v - offsetMin();
    change(sizeDelta_, sizeDelta_ - d);
    anchoredPosition_ = anchoredPosition_ + d.scaled(Vec2{1, 1} - pivot_);
    reshaped();
}

void RectTransform::setOffsetMax(Vec2 v) {
    Vec2 d = v - offsetMax();
    change(sizeDelta_, sizeDelta_ + d);
    // Moving the pivot by its share of the growth holds the minimum still: raising the maximum
    // from 60 to 80 gives sizeDelta 120 and anchored x 20, so the minimum stays at -40.
    anchoredPosition_ = anchoredPosition_ + d.scaled(pivot_);
    reshaped();
}

void RectTransform::setSizeWithCurrentAnchors(Axis axis, float size) {
    Rect p = parentRect();
    Vec2 sd = sizeDelta_;
    // Takes off the part the anchors already span: a width of 150 in a parent 200 wide with
    // anchors 0 and 0.5 needs sizeDelta 50.
    if (axis == Axis::Horizontal) sd.x = size - p.width * (anchorMax_.x - anchorMin_.x);
    else sd.y = size - p.height * (anchorMax_.y - anchorMin_.y);
    setSizeDelta(sd);
}

Vec3 RectTransform::localScale() const { return object().transform().localScale; }
void RectTransform::setLocalScale(Vec3 s) { object().transform().localScale = s; }
Quat RectTransform::localRotation() const { return object().transform().localRotation; }
void RectTransform::setLocalRotation(Quat q) { object().transform().localRotation = q; }
Vec3 RectTransform::localEulerAngles() const { return object().transform().localRotation.euler(); }
void RectTransform::setLocalEulerAngles(Vec3 d) { object().transform().localRotation = Quat::fromEuler(d); }

Vec3 RectTransform::localPosition() const {
    syncSelf();
    return object().transform().localPosition;
}

void RectTransform::setLocalPosition(Vec3 local) {
    syncSelf();
    object().transform().localPosition = local;
    syncSelf();  // adopted
}

Vec3 RectTransform::position() const {
    sync();
    return object().position();
}

void RectTransform::setPosition(Vec3 world) {
    // Brings the ancestors up to date before the world position is converted to a local one; the
    // syncSelf afterwards adopts the result as the anchored position.
    sync();
    object().setPosition(world);
    syncSelf();
}

Vec3 RectTransform::localToWorld(Vec3 local) const {
    sync();
    return object().localToWorld(local);
}

Vec3 RectTransform::worldToLocal(Vec3 world) const {
    sync();
    return object().worldToLocal(world);
}

std::array<Vec3, 4> RectTransform::worldCorners() const {
    sync();
    Rect r = rect();
    // The corners run around the outline from (xMin, yMin) by way of (xMin, yMax). containsWorld
    // relies on neighbours in the array sharing an edge.
    return {object().localToWorld({r.xMin(), r.yMin(), 0}), object().localToWorld({r.xMin(), r.yMax(), 0}),
            object().localToWorld({r.xMax(), r.yMax(), 0}), object().localToWorld({r.xMax(), r.yMin(), 0})};
}

bool RectTransform::containsWorld(Vec2 p) const {
    auto c = worldCorners();
    // Inside a convex quad: the point is on the same side of all four edges. A degenerate quad
    // (a scale of 0 on some axis) contains nothing.
    float area = 0;
    for (int i = 0; i < 4; ++i) {
        Vec2 a = c[i].xy(), b = c[(i + 1) % 4].xy();
        // Sums to twice the signed area: corners (0,0), (0,1), (2,1), (2,0) give -4. The sign
        // tells the winding, which a mirrored scale reverses.
        area += a.x * b.y - b.x * a.y;
    }
    if (std::abs(area) < 1e-6f) return false;
    float sign = area > 0 ? 1.0f : -1.0f;
    for (int i = 0; i < 4; ++i) {
        Vec2 a = c[i].xy(), b = c[(i + 1) % 4].xy();
        float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        // A cross product of 0 passes, so points on an edge count as inside.
        if (cross * sign < 0) return false;
    }
    return true;
}

void RectTransform::setParent(SceneObject* parent, bool keepWorldPlacement) {
    // This chain and the new parent's are synced before the move, so a kept world placement is
    // computed from current Transforms.
    sync();
    if (parent)
        if (auto* prt = parent->get<RectTransform>()) prt->sync();
    object().setParent(parent, keepWorldPlacement);
    // A changed local position is adopted as a new anchored position; if it is unchanged, the
    // anchored position carries over and applies to the new parent.
    syncSelf();
    // Descendants may stretch with this rectangle, whose size can depend on the new parent.
    for (auto* ch : object().children())
        if (!ch->destroyed()) syncTree(*ch);
}

}  // namespace qb
