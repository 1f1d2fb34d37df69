/*
 * Runs one client connection over a replaceable link, from the greeting to the final closed
 * callback. start() only records how to make the link; the first service() creates it, then polls
 * its events, greets the server once connected and passes each received message to the owner's
 * handler. send() merely queues, and the queue leaves through flush(), which service() also calls
 * at its end. The session can be started again once the link has closed or been abandoned.
 */
#include "platform/realtime/wire/ClientSession.h"

#include "platform/realtime/wire/WireText.h"

namespace qb::wire {

ClientSession::ClientSession(std::shared_ptr<spdlog::logger> log, std::string what)
    : log_(std::move(log)), what_(std::move(what)) {}

// Dropping a session says nothing to the server, as when a process ends: the link decides
// what its transport does (the loopback goes silent, ENet sends its disconnect datagram).
ClientSession::~ClientSession() = default;

// The hello is kept as a function and called when the link connects, so it reflects settings
// changed after this call.
bool ClientSession::start(LinkMaker make, std::function<Hello()> hello) {
    if (started_) return false;
    make_ = std::move(make);
    hello_ = std::move(hello);
    started_ = true;
    up_ = false;
    closing_ = false;
    faults_ = 0;
    return true;
}

bool ClientSession::send(const Bytes& message) {
    if (!up_ || closing_) {
        log_->error("{}: not connected, message dropped", what_);
        return false;
    }
    if (message.empty()) {
        log_->error("{}: message breaks a size limit, not sent", what_);
        return false;
    }
    if (!out_.add(message)) {
        log_->error("{}: message of {} bytes is over the limit of {}, not sent", what_, message.size(), kMaxMessage);
        return false;
    }
    ++messagesSent_;
    return true;
}

void ClientSession::flush() {
    if (!link_ || out_.empty()) return;
    for (auto& packet : out_.take()) {
        ++packetsSent_;
        link_->send(std::move(packet));
    }
    link_->flush();
}

// What is queued goes out first. The link stays until service() polls its Closed event, so start()
// still refuses until then.
void ClientSession::close() {
    if (!link_ || closing_) return;
    flush();
    closing_ = true;
    link_->close();
    link_->flush();
}

// Unlike finish(), this raises no closed callback.
void ClientSession::abandon() {
    link_.reset();
    out_.take();
    started_ = up_ = closing_ = false;
}

// Kept for links made later; 0 leaves the link's timeout as it is.
void ClientSession::setTimeout(std::uint32_t ms) {
    timeoutMs_ = ms;
    if (link_ && ms > 0) link_->setTimeout(ms);
}

void ClientSession::fault(const char* reason) {
    ++faults_;
    log_->error("{}: bad message from the server dropped ({}), fault {} of {}", what_, reason, faults_, kMaxFaults);
    if (faults_ >= kMaxFaults && !closing_) {
        log_->error("{}: too many bad messages, disconnecting", what_);
        close();
    }
}

// State is reset before the callback so that the handler can call start() at once. Nothing may
// touch members after it, since the handler may destroy the session.
void ClientSession::finish(const Handlers& handlers, CloseReason why) {
    link_.reset();
    out_.take();
    started_ = up_ = closing_ = false;
    if (handlers.closed) handlers.closed(why);
}

void ClientSession::service(const Handlers& handlers) {
    if (!started_) return;
    // A handler may destroy the session.
    LifeGuard::Scope alive(life_);
    if (!link_) {
        link_ = make_ ? make_() : nullptr;
        if (!link_) {
            finish(handlers, CloseReason::ConnectFailed);
            return;
        }
        if (timeoutMs_ > 0) link_->setTimeout(timeoutMs_);
    }
    ClientLink* link = link_.get();
    while (link_.get() == link) {
        std::optional<LinkEvent> ev = link->poll();
        if (!ev) break;
        switch (ev->kind) {
            case LinkEvent::Kind::Connected: {
                up_ = true;
                Bytes hello = hello_ ? encode(hello_()) : Bytes{};
                if (hello.empty()) {
                    log_->error("{}: the connect settings break a size limit", what_);
                    close();
                    break;
                }
                // Added directly, so messagesSent_ does not count it. It is the first message out,
                // as send() refuses until up_ is set.
                out_.add(hello);
                flush();
                break;
            }
            case LinkEvent::Kind::Closed:
                finish(handlers, ev->reason);
                return;
            case LinkEvent::Kind::Data: {
                PacketReader packets(ev->bytes());
                std::span<const std::uint8_t> msg;
                while (packets.next(msg)) {
                    ++messagesReceived_;
                    // Byte 0 is the kind, so a 5-byte message leaves the reader 4.
                    WireReader r(msg.subspan(1));
                    bool ok = handlers.message(static_cast<Msg>(msg[0]), r);
                    // gone() must be tested first: link_ is itself a member of the session that
                    // may have been destroyed.
                    if (alive.gone() || link_.get() != link) return;
                    if (!ok) fault(r.failed() ? r.reason() : "unexpected message");
                    if (closing_) break;
                }
                if (packets.failed() && !closing_) fault(packets.reason());
                break;
            }
        }
    }
    if (link_.get() == link) flush();
}

}  // namespace qb::wire
