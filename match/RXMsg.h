#pragma once
// One in-process bus message: who sent it, what it means, an optional payload and a free command
// text. The payload is the publisher's own object (shared, never copied), so a receiver that keeps
// it sees the publisher's later changes.
#include <any>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "match/MSG_ID.h"

namespace qb {
class Component;
}

// A payload: none, or a shared object of any type.
class RXPayload {
public:
    RXPayload() = default;
    template <class T>
    RXPayload(std::shared_ptr<T> object) {  // NOLINT: payloads are passed as they are
        if (object) value_ = std::shared_ptr<std::remove_const_t<T>>(std::move(object));
    }
    bool empty() const { return !value_.has_value(); }
    // The object when the payload holds one of type T, else null.
    template <class T> std::shared_ptr<T> as() const {
        if (auto* p = std::any_cast<std::shared_ptr<T>>(&value_)) return *p;
        return nullptr;
    }

private:
    std::any value_;
};

class RXMsg {
public:
    RXMsg() = default;
    RXMsg(qb::Component* sender, MSG_ID id, RXPayload data);
    RXMsg(qb::Component* sender, MSG_ID id, std::optional<std::string> command, RXPayload data);
    RXMsg(MSG_ID id, std::optional<std::string> command);
    explicit RXMsg(MSG_ID id);
    RXMsg(MSG_ID id, RXPayload data);
    RXMsg(qb::Component* sender, MSG_ID id);

    static std::shared_ptr<RXMsg> Create(qb::Component* sender, MSG_ID id, RXPayload data);
    static std::shared_ptr<RXMsg> Create(qb::Component* sender, MSG_ID id, std::optional<std::string> command,
                                         RXPayload data);
    static std::shared_ptr<RXMsg> Create(MSG_ID id, std::optional<std::string> command);
    static std::shared_ptr<RXMsg> Create(MSG_ID id);
    static std::shared_ptr<RXMsg> Create(MSG_ID id, RXPayload data);
    static std::shared_ptr<RXMsg> Create(qb::Component* sender, MSG_ID id);

    qb::Component* sender() const { return sender_; }
    void setSender(qb::Component* s) { sender_ = s; }
    MSG_ID msgID() const { return msgID_; }
    void setMsgID(MSG_ID id) { msgID_ = id; }
    const RXPayload& data() const { return data_; }
    void setData(RXPayload d) { data_ = std::move(d); }
    const std::optional<std::string>& command() const { return command_; }
    void setCommand(std::optional<std::string> c) { command_ = std::move(c); }

private:
    qb::Component* sender_ = nullptr;
    MSG_ID msgID_ = MSG_ID::ADD_NEW_USER;
    RXPayload data_;
    std::optional<std::string> command_;
};
