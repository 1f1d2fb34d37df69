/*
 * Keeps a list of options with one chosen index, and builds a temporary popup to choose from.
 * show() finds the item inside the template, puts a full-screen blocker on the topmost canvas,
 * clones the template above it and clones the item once per option. Clicking an item sets the
 * value and then calls hide(), which the blocker's click and disabling the dropdown also reach.
 * The popup objects can vanish independently, so their stored pointers are looked up in the scene
 * tree before they are used.
 */
#include "platform/ui/Dropdown.h"

#include <algorithm>

#include "platform/runtime/App.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Toggle.h"

namespace qb {

namespace {

// Child indexes leading from an ancestor down to o (empty when o is not under it).
bool pathTo(const SceneObject& ancestor, const SceneObject* o, std::vector<int>& path) {
    // Indexes are gathered from o upwards and then reversed. The return value tells whether o was
    // found: true with an empty path means o is the ancestor itself. Such a path can be replayed
    // by follow() on a clone, whose children stand in the same order.
    path.clear();
    for (; o && o != &ancestor; o = o->parent()) path.push_back(o->siblingIndex());
    if (o != &ancestor) return false;
    std::reverse(path.begin(), path.end());
    return true;
}

SceneObject* follow(SceneObject* from, const std::vector<int>& path) {
    for (int i : path) {
        if (!from) return nullptr;
        from = from->child(static_cast<std::size_t>(i));
    }
    return from;
}

// Compares addresses only and never reads through o, so it can be asked about an object that may
// no longer exist.
bool under(const SceneObject& root, const SceneObject* o) {
    for (auto* c : root.children())
        if (c == o || under(*c, o)) return true;
    return false;
}

}  // namespace

std::unique_ptr<Component> Dropdown::cloneComponent() const {
    auto c = std::make_unique<Dropdown>(*this);
    // The popup belongs to the original; a copy that kept these pointers would report itself
    // expanded and close the other's list.
    c->list_ = nullptr;
    c->blocker_ = nullptr;
    return c;
}

void Dropdown::setOptions(std::vector<DropdownOption> o) {
    options_ = std::move(o);
    // Keeps the choice in range without raising onValueChanged: value 4 with three new options
    // becomes 2. The inner max keeps the upper bound at 0 for an empty list, as std::clamp needs
    // low <= high.
    value_ = std::clamp(value_, 0, std::max(0, static_cast<int>(options_.size()) - 1));
    refreshShownValue();
}

void Dropdown::addOptions(const std::vector<std::string>& texts) {
    for (const auto& t : texts) options_.push_back({t, nullptr});
    refreshShownValue();
}

void Dropdown::clearOptions() {
    options_.clear();
    value_ = 0;
    refreshShownValue();
}

void Dropdown::setValueWithoutNotify(int v) {
    value_ = options_.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options_.size()) - 1);
    refreshShownValue();
}

void Dropdown::setValue(int v) {
    int old = value_;
    setValueWithoutNotify(v);
    // Compared after clamping, so asking for 9 while the last of three options is already chosen
    // raises nothing.
    if (value_ != old) onValueChanged.raise(value_);
}

void Dropdown::setListTemplate(SceneObject* t) {
    template_ = t;
    if (t) t->setActive(false);
}

void Dropdown::refreshShownValue() {
    // With no valid option the caption is emptied and its image switched off, as it also is for an
    // option without a sprite.
    const DropdownOption* o = value_ >= 0 && value_ < static_cast<int>(options_.size()) ? &options_[static_cast<std::size_t>(value_)] : nullptr;
    if (captionText_) captionText_->setText(o ? o->text : "");
    if (captionImage_) {
        captionImage_->setSprite(o ? o->image : nullptr);
        captionImage_->setEnabled(o && o->image);
    }
}

SceneObject* Dropdown::list() const {
    // list_ may point at an object destroyed along with its canvas, so it is read only after the
    // search has met its address in the tree.
    if (!list_ || destroyed()) return nullptr;
    // The list lives on the root canvas; anything else means it is gone.
    for (auto* r : app().roots())
        if (r == list_ || under(*r, list_)) return list_->destroyed() ? nullptr : list_;
    return nullptr;
}

bool Dropdown::isExpanded() const { return list() != nullptr; }

void Dropdown::show() {
    if (isExpanded() || !template_ || !isInteractable()) return;
    Canvas* canvas = nullptr;
    // No break here: the last enabled canvas met is the topmost one, and the popup has to lie
    // above everything under it.
    for (SceneObject* o = &object(); o; o = o->parent())
        if (auto* c = o->get<Canvas>(); c && c->enabled()) canvas = c;
    if (!canvas) return;
    SceneObject& root = canvas->object();

    // The item: the control holding the item label inside the template, else the label's object.
    SceneObject* item = itemText_ ? &itemText_->object() : nullptr;
    // Climbs from the label to the nearest Toggle or Button below the template, so the whole row
    // is copied, not just its text. Without one, the label's object is the row.
    for (SceneObject* o = item; o && o != template_; o = o->parent())
        if (o->get<Toggle>() || o->get<Button>()) {
            item = o;
            break;
        }
    std::vector<int> itemPath, labelPath, imagePath;
    if (!item || !pathTo(*template_, item, itemPath)) {
        app().log().error("dropdown \"{}\": the item label is not inside the template", object().name());
        return;
    }
    // When the label's object is the item itself, labelPath is empty and follow() returns the
    // copy.
    pathTo(*item, itemText_ ? &itemText_->object() : nullptr, labelPath);
    bool hasImage = itemImage_ && pathTo(*item, &itemImage_->object(), imagePath);

    // Blocker: a clear full-screen target under the list that closes it.
    SceneObject& blocker = app().createObject("Blocker", &root);
    auto& brt = blocker.add<RectTransform>();
    brt.setAnchors({0, 0}, {1, 1});
    brt.setSizeDelta({0, 0});
    brt.setAnchoredPosition({0, 0});
    // Hit tests look for graphics, so the blocker needs an image to catch clicks, even a clear
    // one.
    auto& bimg = blocker.add<Image>();
    bimg.setColor(Color::clear());
    auto& bbtn = blocker.add<Button>();
    bbtn.setTransition(Transition::None);
    bbtn.onClick.add([this] { hide(); });
    blocker_ = &blocker;

    // The list: a copy of the template where it stands, moved onto the root canvas on top.
    auto* trt = template_->get<RectTransform>();
    // Cloned beside the template first, so that it starts under the same parent scale before it
    // moves to the root canvas.
    SceneObject& list = template_->clone(template_->parent());
    list.setName("Dropdown List");
    list.setActive(true);
    if (auto* lrt = list.get<RectTransform>(); lrt && trt) {
        // Size, scale and position are taken from the template before the move, because the new
        // parent may have another scale.
        Vec2 size = trt->rect().size();
        Vec3 before = trt->object().lossyScale();
        Vec3 where = trt->position();
        lrt->setParent(&root, true);
        Vec3 after = list.lossyScale();
        lrt->setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        // Keeps the size seen on screen: a width of 200 at scale 2 becomes 400 under scale 1. An
        // axis with zero scale keeps its plain size, avoiding a division by zero.
        lrt->setSizeDelta({after.x != 0 ? size.x * before.x / after.x : size.x, after.y != 0 ? size.y * before.y / after.y : size.y});
        lrt->setPosition(where);
    } else {
        list.setParent(&root, true);
    }
    // Later siblings are hit first, so the list must come after the blocker or the blocker would
    // take the clicks on its items.
    list.setAsLastSibling();
    list_ = &list;

    SceneObject* proto = follow(&list, itemPath);
    if (!proto) return;
    SceneObject* holder = proto->parent();
    // A layout group on the holder places the rows; otherwise they are stacked by hand below.
    bool laidOut = holder && holder->get<LayoutGroup>();
    auto* prt = proto->get<RectTransform>();
    Vec2 protoPos = prt ? prt->anchoredPosition() : Vec2{};
    float step = prt ? prt->rect().height : 0;
    for (std::size_t i = 0; i < options_.size(); ++i) {
        SceneObject& copy = proto->clone(holder);
        copy.setName("Item " + std::to_string(i) + ": " + options_[i].text);
        copy.setActive(true);
        if (auto* l = follow(&copy, labelPath)) {
            if (auto* t = l->get<TextGraphic>()) t->setText(options_[i].text);
        }
        if (hasImage)
            if (auto* im = follow(&copy, imagePath))
                if (auto* img = im->get<Image>()) {
                    img->setSprite(options_[i].image);
                    img->setEnabled(options_[i].image != nullptr);
                }
        // Set without notifying, so building the list does not look like a choice by the user.
        if (auto* tg = copy.get<Toggle>()) tg->setIsOnWithoutNotify(static_cast<int>(i) == value_);
        Button* b = copy.get<Button>();
        if (!b) b = &copy.add<Button>();
        int index = static_cast<int>(i);
        // index is captured by value, giving each row its own number. The value is set before the
        // list closes, so onValueChanged listeners run while it is still open.
        b->onClick.add([this, index] {
            setValue(index);
            hide();
        });
        // Rows go downwards, as y points up: with the prototype at y -10 and a height of 30, row 2
        // lands at -70.
        if (!laidOut)
            if (auto* crt = copy.get<RectTransform>()) crt->setAnchoredPosition({protoPos.x, protoPos.y - step * static_cast<float>(i)});
    }
    // The prototype is hidden rather than removed, and only after the loop has finished cloning
    // it.
    proto->setActive(false);
}

void Dropdown::hide() {
    if (SceneObject* l = list()) app().destroy(*l);
    if (blocker_) {
        // The blocker is searched for by address before it is read, for the same reason as the
        // list. Calling hide() with nothing open does no harm.
        for (auto* r : app().roots())
            if (r == blocker_ || under(*r, blocker_)) {
                if (!blocker_->destroyed()) app().destroy(*blocker_);
                break;
            }
    }
    list_ = nullptr;
    blocker_ = nullptr;
}

void Dropdown::onDisable() {
    Selectable::onDisable();
    // The popup sits on the root canvas, outside this object, so it would stay on screen if it
    // were not closed here.
    hide();
}

void Dropdown::onPointerClick(PointerEvent& e) {
    if (e.button != 0 || !isInteractable()) return;
    if (isExpanded()) hide();
    else show();
}

void Dropdown::remapReferences(const CloneMap& m) {
    Selectable::remapReferences(m);
    // References into a cloned tree are passed through the map. list_ and blocker_ are left out
    // because cloneComponent has already cleared them.
    captionText_ = m.map(captionText_);
    captionImage_ = m.map(captionImage_);
    itemText_ = m.map(itemText_);
    itemImage_ = m.map(itemImage_);
    template_ = m.map(template_);
}

}  // namespace qb
