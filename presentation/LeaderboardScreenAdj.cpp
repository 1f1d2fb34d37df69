/*
 * Works out the view once at wake and stores its size and centre for the header's accessors; a
 * later change of aspect or camera position shows only after another ComputeResolution.
 */
#include "presentation/LeaderboardScreenAdj.h"

#include "platform/runtime/App.h"

LeaderboardScreenAdj* LeaderboardScreenAdj::Instance() { return qb::instanceOf<LeaderboardScreenAdj>(); }

void LeaderboardScreenAdj::onWake() {
    camera_ = get<qb::Camera>();
    qb::claimInstance(*this, qb::InstancePolicy::NewestWins);
    ComputeResolution();
}

void LeaderboardScreenAdj::ComputeResolution() {
    app().log().info("kkk");
    auto* cam = camera_.get();
    if (!cam) return;
    const float aspect = cam->aspect();
    // With UnitsSize 10 and aspect 2, Landscape gives 2.5, so height_ is 5 and width_ is 10.
    const float size = constraint == Constraint::Portrait ? UnitsSize * 0.5f
                                                          : (aspect > 0 ? UnitsSize / aspect * 0.5f : 0);
    cam->setOrthographicSize(size);
    height_ = 2 * size;
    width_ = height_ * aspect;
    centre_ = cam->object().position();
}
