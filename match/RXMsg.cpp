/*
 * Builds bus messages. The Create overloads each forward to the constructor with the same
 * parameters, moving payload and command text along, and return the message under shared
 * ownership, so it lives as long as somebody holds it.
 */
#include "match/RXMsg.h"

// The sender is kept as a plain pointer: a message does not keep its component alive.
RXMsg::RXMsg(qb::Component* sender, MSG_ID id, RXPayload data)
    : sender_(sender), msgID_(id), data_(std::move(data)) {}
RXMsg::RXMsg(qb::Component* sender, MSG_ID id, std::optional<std::string> command, RXPayload data)
    : sender_(sender), msgID_(id), data_(std::move(data)), command_(std::move(command)) {}
// The forms without a sender leave sender() null; parts not passed stay an empty payload and no
// command.
RXMsg::RXMsg(MSG_ID id, std::optional<std::string> command) : msgID_(id), command_(std::move(command)) {}
RXMsg::RXMsg(MSG_ID id) : msgID_(id) {}
RXMsg::RXMsg(MSG_ID id, RXPayload data) : msgID_(id), data_(std::move(data)) {}
RXMsg::RXMsg(qb::Component* sender, MSG_ID id) : sender_(sender), msgID_(id) {}

std::shared_ptr<RXMsg> RXMsg::Create(qb::Component* sender, MSG_ID id, RXPayload data) {
    return std::make_shared<RXMsg>(sender, id, std::move(data));
}
std::shared_ptr<RXMsg> RXMsg::Create(qb::Component* sender, MSG_ID id, std::optional<std::string> command,
                                     RXPayload data) {
    return std::make_shared<RXMsg>(sender, id, std::move(command), std::move(data));
}
std::shared_ptr<RXMsg> RXMsg::Create(MSG_ID id, std::optional<std::string> command) {
    return std::make_shared<RXMsg>(id, std::move(command));
}
std::shared_ptr<RXMsg> RXMsg::Create(MSG_ID id) { return std::make_shared<RXMsg>(id); }
std::shared_ptr<RXMsg> RXMsg::Create(MSG_ID id, RXPayload data) { return std::make_shared<RXMsg>(id, std::move(data)); }
std::shared_ptr<RXMsg> RXMsg::Create(qb::Component* sender, MSG_ID id) { return std::make_shared<RXMsg>(sender, id); }
