#pragma once
// Switches the quiz view between its portrait and landscape layout records whenever the screen
// turns (width against height, every frame); P and L pick one by hand, which holds only on a
// square screen. The layout records (question box, answers grid, character-progress grid) are
// scene data.
//
// Errors: a missing record for an orientation, or a progress cell without its "characterImg" or
// "questCounterTxt" child, is logged with "Exception at the orientation setting for WebGL!!! -> "
// and the layout keeps what was set before that point.
#include <string>
#include <vector>

#include "platform/runtime/Ref.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/RectTransform.h"

enum class webGLScreenOrientationTypes { None = 0, Portrait = 1, Landscape = 2 };

struct PaddingDetails {
    int left = 0, right = 0, top = 0, bottom = 0;
};

struct GridDetails {
    PaddingDetails padding;
    qb::Vec2 cellSize{};
    qb::Vec2 cellSpacing{};
    qb::GridCorner startCorner = qb::GridCorner::UpperLeft;
    qb::Axis startAxis = qb::Axis::Horizontal;
    int gridConstraintCount = 1;
};

struct CharacterProgressData {
    int charVisitCountTxtFontSize = 14;
    qb::Vec3 characterImgLocalScale{1, 1, 1};
    qb::Vec2 charVisitTxtboxWidthHeight{};
    GridDetails gridDetails;
    qb::Rect characterProgressHolderRect{};  // left, top, right, bottom insets as x, y, width, height
};

struct WebGLQuizScreenUIData {
    webGLScreenOrientationTypes orientationType = webGLScreenOrientationTypes::None;
    qb::Rect questionTxtboxRect{};
    GridDetails answersGridDetails;
    CharacterProgressData characterProgressGridDetails;
};

class CheckWebGLQuizUI : public qb::Component {
public:
    qb::Ref<qb::RectTransform> questionTextBoxHolder;
    qb::Ref<qb::GridLayout> answersGridHolder;
    qb::Ref<qb::GridLayout> characterProgressGridHolder;
    webGLScreenOrientationTypes currentWebGLQuizOrientation = webGLScreenOrientationTypes::None;
    std::vector<WebGLQuizScreenUIData> quizScreenSetting;

    void AutoCheckDeviceOrientationForQuizView(const std::string& changeOrientationTo);
    void SetQuizWebGLUI(webGLScreenOrientationTypes o);
    static void SetRectTransformSize(qb::RectTransform& t, const qb::Rect& rect, bool stretch);

protected:
    void onFrame() override;
};
