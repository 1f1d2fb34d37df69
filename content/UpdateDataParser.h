#pragma once
// The loaded catalogue. This copy only holds it for the question loader and the store; reading
// and reloading the stored catalogue come with the content store. Nothing here fails.
#include <memory>

#include "content/CampaignsUpdateData.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Events.h"

class UpdateDataParser : public qb::Component {
public:
    static UpdateDataParser* Instance();

    std::shared_ptr<CampaignsUpdateData> campaignsUpdateData;  // none before a catalogue is loaded

    // Raised when a catalogue update ends: whether it succeeded, and the catalogue text.
    static inline qb::StaticEvent<struct UpdateFinishedTag, bool, std::string> onUpdateFinished;

protected:
    void onWake() override;
};
