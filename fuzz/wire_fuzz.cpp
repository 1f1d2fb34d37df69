// The room/chat wire from both ends: the bytes are cut into packets that a peer, past a valid
// hello, sends to the server core, and every message of each packet is also read by every
// decoder a client has. Nothing may crash, leak or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include "platform/realtime/wire/Messages.h"
#include "platform/realtime/wire/PacketBuilder.h"
#include "services/realtime/ServerCore.h"

using namespace qb::wire;

namespace {

class Sink final : public PeerOutput {
public:
    void send(PeerId, std::vector<std::uint8_t> packet) override { readAll(packet); }
    void close(PeerId) override {}

    // What a client does with what the server sends back.
    static void readAll(std::span<const std::uint8_t> packet) {
        PacketReader packets(packet);
        std::span<const std::uint8_t> m;
        while (packets.next(m)) decodeEvery(m);
    }

    static void decodeEvery(std::span<const std::uint8_t> message) {
        if (message.empty()) return;
        const auto kind = static_cast<Msg>(message[0]);
        const auto body = message.subspan(1);
        auto one = [&](auto record, auto&&... extra) {
            WireReader r(body);
            (void)decode(r, record, extra...);
            (void)r.finish();
        };
        one(Hello{});
        one(Welcome{});
        one(Refused{});
        one(OpFailed{});
        one(NameRecord{});
        one(CreateRecord{});
        one(PlayerRecord{});
        one(RoomJoinedRecord{});
        one(RoomListRecord{});
        one(LobbyStatsRecord{});
        one(CodeRecord{});
        one(ActorRecord{});
        one(PlayerChangedRecord{});
        one(PropertiesRecord{});
        one(FlagsRecord{});
        one(NamesRecord{}, kMaxChannelsPerRequest, std::size_t{4096});
        one(RpcRecord{});
        one(RpcDeliveryRecord{});
        one(PublishRecord{});
        one(StatusRecord{}, kind);
        one(PrivateRecord{}, kind);
        one(SubscribedRecord{});
        one(MessagesRecord{});
        one(UserChannelRecord{});
    }
};

std::vector<std::uint8_t> packetOf(const Bytes& message) {
    PacketBuilder b;
    b.add(message);
    auto packets = b.take();
    return packets.empty() ? std::vector<std::uint8_t>{} : packets.front();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto log = std::make_shared<spdlog::logger>("fuzz", std::make_shared<spdlog::sinks::null_sink_mt>());
    qb::server::ServerConfig config;
    config.seed = 1;
    qb::server::ServerCore core(config, log);
    Sink out;

    // Peer 1 speaks the rooms service after a proper hello; peer 2 sends the bytes as they come.
    core.connected(1, "fuzz:1", "fuzz");
    core.connected(2, "fuzz:2", "fuzz");
    Hello hello;
    hello.appId = "quizbingo";
    hello.appVersion = "1";
    hello.name = "nick";
    core.received(1, packetOf(encode(hello)));
    core.received(1, packetOf(encode(Msg::JoinLobby)));
    core.flush(out);

    // The input: packets behind a two-byte length, each also sent raw by peer 2.
    std::span<const std::uint8_t> rest(data, size);
    double now = 0;
    while (rest.size() >= 2) {
        const std::size_t n = std::min<std::size_t>(rest.size() - 2, std::size_t{rest[0]} | std::size_t{rest[1]} << 8);
        const auto packet = rest.subspan(2, n);
        rest = rest.subspan(2 + n);
        Sink::readAll(packet);
        core.received(1, packet);
        core.received(2, packet);
        core.tick(now += 0.1);
        core.flush(out);
    }
    core.closed(1, CloseReason::RemoteClose);
    core.closed(2, CloseReason::Timeout);
    core.flush(out);
    return 0;
}
