/*
 * Compares the screen's width and height on each frame and applies the matching layout record when
 * the result differs from the current orientation. onFrame passes the wish as a string to
 * AutoCheckDeviceOrientationForQuizView, which drops requests for the current orientation, and
 * SetQuizWebGLUI does the work. It lays out the progress grid first, then the question box, then
 * the answers grid, so a failure in the first keeps the others as they were.
 */
#include "presentation/CheckWebGLQuizUI.h"

#include "platform/runtime/App.h"
#include "platform/ui/Input.h"
#include "platform/ui/Label.h"
#include "presentation/RtlText.h"

namespace {

const char* NameOf(webGLScreenOrientationTypes o) {
    switch (o) {
        case webGLScreenOrientationTypes::Portrait: return "Portrait";
        case webGLScreenOrientationTypes::Landscape: return "Landscape";
        default: return "None";
    }
}

const char* NameOf(qb::Orientation o) {
    switch (o) {
        case qb::Orientation::Portrait: return "Portrait";
        case qb::Orientation::PortraitUpsideDown: return "PortraitUpsideDown";
        case qb::Orientation::LandscapeLeft: return "LandscapeLeft";
        // The remaining values share this name; it is used for the log and does not affect the
        // layout.
        default: return "LandscapeRight";
    }
}

// The constraint is left to the callers, because gridConstraintCount means rows in the progress
// grid and columns in the answers grid.
void ApplyGrid(qb::GridLayout& g, const GridDetails& d) {
    g.setPadding({d.padding.left, d.padding.right, d.padding.top, d.padding.bottom});
    g.setCellSize(d.cellSize);
    g.setSpacing(d.cellSpacing);
    g.setStartCorner(d.startCorner);
    g.setStartAxis(d.startAxis);
}

}  // namespace

void CheckWebGLQuizUI::onFrame() {
    const auto& s = app().screen();
    using O = webGLScreenOrientationTypes;
    // The comparison with the current orientation keeps this from logging and laying out on each
    // frame. A square screen, such as 600 by 600, matches neither branch and keeps its layout.
    if (s.width < s.height && currentWebGLQuizOrientation != O::Portrait)
        AutoCheckDeviceOrientationForQuizView("Portrait");
    else if (s.width > s.height && currentWebGLQuizOrientation != O::Landscape)
        AutoCheckDeviceOrientationForQuizView("Landscape");
    auto& input = app().service<qb::Input>();
    if (input.keyDown(qb::Key::P)) AutoCheckDeviceOrientationForQuizView("Portrait");
    if (input.keyDown(qb::Key::L)) AutoCheckDeviceOrientationForQuizView("Landscape");
}

// Accepts exactly "Landscape" and "Portrait"; another string is ignored. The device orientation
// goes to the log and has no part in the choice.
void CheckWebGLQuizUI::AutoCheckDeviceOrientationForQuizView(const std::string& changeOrientationTo) {
    using O = webGLScreenOrientationTypes;
    const char* device = NameOf(app().screen().orientation);
    if (changeOrientationTo == "Landscape") {
        app().log().error("Changing to Landscape View for non-mobile devices from : {}", device);
        if (currentWebGLQuizOrientation != O::Landscape) SetQuizWebGLUI(O::Landscape);
    } else if (changeOrientationTo == "Portrait") {
        if (currentWebGLQuizOrientation == O::Portrait) return;
        app().log().error("Changing to Portrait View for mobile devices from : {}", device);
        SetQuizWebGLUI(O::Portrait);
    }
}

void CheckWebGLQuizUI::SetQuizWebGLUI(webGLScreenOrientationTypes o) {
    // Set before the record is looked up: if the record is missing, the error is logged once and
    // onFrame does not try again on the next frame.
    currentWebGLQuizOrientation = o;
    const WebGLQuizScreenUIData* record = nullptr;
    // With several records for one orientation the first one counts.
    for (const auto& r : quizScreenSetting)
        if (r.orientationType == o) {
            record = &r;
            break;
        }
    auto fail = [&](const std::string& why) {
        app().log().error("Exception at the orientation setting for WebGL!!! -> {}", why);
    };
    if (!record) return fail(std::string("no layout record for ") + NameOf(o));
    const auto& p = record->characterProgressGridDetails;
    if (auto* grid = characterProgressGridHolder.get()) {
        if (auto* holder = qb::RectTransform::of(grid->object())) SetRectTransformSize(*holder, p.characterProgressHolderRect, true);
        ApplyGrid(*grid, p.gridDetails);
        grid->setChildAlignment(qb::TextAnchor::MiddleCenter);
        grid->setConstraint(qb::GridConstraint::FixedRowCount);
        grid->setConstraintCount(p.gridDetails.gridConstraintCount);
        const bool arabic = rtl::IsArabic(app());
        for (auto* cell : std::vector<qb::SceneObject*>(grid->object().children())) {
            auto* img = cell->findChild("characterImg");
            auto* counter = cell->findChild("questCounterTxt");
            // Leaves the whole method, not just this cell: earlier cells already have their new
            // size, while the question box and the answers grid are not reached.
            if (!img || !counter) return fail("a progress cell lacks characterImg or questCounterTxt");
            img->transform().localScale = p.characterImgLocalScale;
            auto size = [&](qb::SceneObject& o) {
                if (auto* rt = qb::RectTransform::of(o)) rt->setSizeDelta(p.charVisitTxtboxWidthHeight);
                if (auto* l = o.get<qb::Label>()) l->setFontSize(p.charVisitCountTxtFontSize);
            };
            size(*counter);
            // In Arabic the counter is shown by a display copy below it, which needs the same box
            // and font size as its source. The name is searched for as a part, so a longer name
            // containing it matches too.
            if (arabic)
                for (auto* c : counter->children())
                    if (c->name().find(std::string("questCounterTxt") + std::string(rtl::kCopyMark)) != std::string::npos)
                        size(*c);
        }
    }
    if (auto* box = questionTextBoxHolder.get()) SetRectTransformSize(*box, record->questionTxtboxRect, false);
    if (auto* answers = answersGridHolder.get()) {
        ApplyGrid(*answers, record->answersGridDetails);
        answers->setChildAlignment(qb::TextAnchor::UpperCenter);
        answers->setConstraint(qb::GridConstraint::FixedColumnCount);
        answers->setConstraintCount(record->answersGridDetails.gridConstraintCount);
    }
    app().log().info("New Orientation Set for : {}", NameOf(o));
}

// With stretch the rectangle holds insets from the parent's edges: x 10, y 20, width 30, height 40
// become offsetMin (10, 40) and offsetMax (-30, -20), which is left 10, bottom 40, right 30 and
// top 20. Otherwise it is a plain position and size.
void CheckWebGLQuizUI::SetRectTransformSize(qb::RectTransform& t, const qb::Rect& rect, bool stretch) {
    if (stretch) {
        t.setOffsetMin({rect.x, rect.height});
        t.setOffsetMax({-rect.width, -rect.y});
    } else {
        t.setAnchoredPosition({rect.x, rect.y});
        t.setSizeDelta({rect.width, rect.height});
    }
}
