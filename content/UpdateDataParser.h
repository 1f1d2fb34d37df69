#pragma once
// The loaded catalogue. This copy only holds it for the question loader and the store; reading
// and reloading the stored catalogue come with the content store. Nothing here fails.
#include <memory>

#include "content/CampaignsUpdateData.h"
#include "platform/runtime/Component.h"

class UpdateDataParser : public qb::Component {
public:
    static UpdateDataParser* Instance();

    std::shared_ptr<CampaignsUpdateData> campaignsUpdateData;  // none before a catalogue is loaded

protected:
    void onWake() override;
};
