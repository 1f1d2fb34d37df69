#pragma once
// A room client of ours as the harness drives it: remote procedures on one view, the payload
// as the one text argument.
#include <memory>
#include <string_view>

#include "bench/realtime/Harness.h"
#include "platform/realtime/RoomClient.h"

namespace bench {

class OursClient : public FanClient {
public:
    OursClient(qb::RoomClient::LinkMaker link, int index, Sink& sink);
    qb::RoomClient& room() { return *client_; }
    void pump() override { client_->service(); }
    void queue(std::string_view payload) override;
    void queueToOthers(std::string_view payload) override;
    void flush() override { client_->flush(); }

private:
    std::unique_ptr<qb::RoomClient> client_;
    qb::Connection bound_;
};

// Connects every client, puts all in one room; false when that fails within the bound.
bool gatherInOneRoom(std::vector<std::unique_ptr<FanClient>>& clients, const std::function<void()>& between = {});

}  // namespace bench
