#pragma once
// Removes its object `lifetime` seconds of game time after start. Error policy: none.
#include "platform/runtime/Component.h"

class GetDestroyed : public qb::Component {
public:
    float lifetime = 1.0f;

protected:
    void onStart() override;
};
