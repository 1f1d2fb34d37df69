/*
 * Connects an OscServer to handlers keyed by address. Messages from receive() wait in pending_,
 * while those read from the socket in pump() go straight to apply(); both methods set the server's
 * sink first, since it decides which path a message takes.
 */
#include "platform/osc/OscReceiver.h"

#include "platform/runtime/App.h"

namespace qb {

OscServer& OscReceiver::server() {
    // Made on first use with the limits of that moment; later changes to limits do not reach it.
    if (!server_) {
        server_ = std::make_unique<OscServer>(limits);
        server_->setLogger(app().logger());
    }
    return *server_;
}

bool OscReceiver::setLocalPort(int port) {
    auto& s = server();
    // Checked before opening, so a bad sender setting cannot end up accepting everyone; a socket
    // opened earlier is closed too.
    if (!s.setAllowedSender(allowedSender)) {
        app().log().error("OSC receiver on {}: the allowed sender \"{}\" is not a numeric IPv4 address; not listening",
                          name(), allowedSender);
        s.close();
        return false;
    }
    std::string error;
    if (!s.open(port, bindAddress, &error)) {
        app().log().error("OSC receiver on {}: {}", name(), error);
        return false;
    }
    app().log().info("OSC receiver on {} listens on UDP port {}", name(), s.port());
    return true;
}

void OscReceiver::bind(const std::string& address, Handler handler) { handlers_[address] = std::move(handler); }

void OscReceiver::receive(std::span<const std::uint8_t> datagram) {
    auto& s = server();
    s.setSink([this](OscMessage&& m) { pending_.push_back(std::move(m)); });
    s.dispatch(datagram);
}

void OscReceiver::pump() {
    auto& s = server();
    // What came in since the last pump first, in its order; then the socket straight to the handlers.
    if (!pending_.empty()) {
        // Moved out first, so a handler that calls receive() adds to the next batch and not to the
        // list being walked.
        auto waiting = std::move(pending_);
        pending_.clear();
        for (auto& m : waiting) apply(std::move(m));
    }
    s.setSink([this](OscMessage&& m) { apply(std::move(m)); });
    s.poll();
}

void OscReceiver::apply(OscMessage&& m) {
    auto it = handlers_.find(m.address);
    if (it == handlers_.end()) {
        ++unbound_;
        return;
    }
    ++applied_;
    it->second(m);
}

OscStats OscReceiver::stats() const { return server_ ? server_->stats() : OscStats{}; }

void OscReceiver::onEnable() {
    // The check keeps a repeated enable from adding a second hook.
    if (hook_ < 0) hook_ = app().addHook(Phase::Pump, [this] { pump(); });
}

void OscReceiver::onDisable() {
    if (hook_ >= 0) app().removeHook(hook_);
    hook_ = -1;
}

void OscReceiver::onDestroy() {
    // The hook captures this, so it must go before the component does.
    onDisable();
    if (server_) server_->close();
}

}  // namespace qb
