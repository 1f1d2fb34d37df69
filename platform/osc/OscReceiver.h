#pragma once
// An OSC receiver on a scene object: listens on a UDP port, and at the start of every frame (the
// network pump) hands each message that arrived since to the handler bound to its exact address,
// on the main thread. Messages to an address without a handler are counted and dropped.
//
//   auto& osc = object().add<qb::OscReceiver>();
//   osc.setLocalPort(8080);                       // starts listening
//   osc.bind("/HR", [this](const qb::OscMessage& m) { ... });
//
// Error policy: see OscServer; a port that cannot be opened is logged as an error and the
// receiver stays deaf (listening() false). Nothing throws.
#include <functional>
#include <string>
#include <unordered_map>

#include "platform/osc/OscServer.h"
#include "platform/runtime/Component.h"

namespace qb {

class OscReceiver : public Component {
public:
    using Handler = std::function<void(const OscMessage&)>;

    // The numeric IPv4 address to listen on (default: every interface, as the sender is another
    // device) and the only sender taken (default: any). Set before setLocalPort.
    std::string bindAddress = "0.0.0.0";
    std::string allowedSender;
    OscLimits limits;

    // Opens the socket on `port` (0: a free one); a later call re-opens it.
    bool setLocalPort(int port);
    int localPort() const { return server_ ? server_->port() : 0; }
    bool listening() const { return server_ && server_->isOpen(); }

    void bind(const std::string& address, Handler handler);
    void unbind(const std::string& address) { handlers_.erase(address); }

    // Decodes one datagram as if it had arrived now and applies it in the next pump.
    void receive(std::span<const std::uint8_t> datagram);
    // Reads the socket and applies what waits, as the frame's pump does.
    void pump();

    OscStats stats() const;
    std::uint64_t applied() const { return applied_; }
    std::uint64_t unbound() const { return unbound_; }

protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void apply(OscMessage&& m);
    OscServer& server();

    std::unique_ptr<OscServer> server_;
    std::unordered_map<std::string, Handler> handlers_;
    std::vector<OscMessage> pending_;  // received outside the pump (receive): applied at the next
    int hook_ = -1;
    std::uint64_t applied_ = 0;
    std::uint64_t unbound_ = 0;
};

}  // namespace qb
