#pragma once
// The App's message broker: publish a message of any type; subscribers of exactly that type
// receive it synchronously, before publish returns, in the order they subscribed. There is no
// queue and no replay: a message nobody subscribes to is lost. A subscriber may publish (or
// subscribe, or unsubscribe) while it is called.
#include <cstddef>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

#include "platform/runtime/App.h"
#include "platform/rx/Stream.h"

namespace qb {

class MessageBroker {
public:
    explicit MessageBroker(App&) {}
    MessageBroker(const MessageBroker&) = delete;
    MessageBroker& operator=(const MessageBroker&) = delete;

    template <class T> void publish(const T& message) {
        if (auto* s = find<T>()) s->emit(message);
    }

    template <class T> Connection subscribe(std::function<void(const T&)> fn) {
        return stream<T>().subscribe(std::move(fn));
    }
    // Ends with the owner: no longer called once it (or its object) is marked for destruction.
    template <class T> Connection subscribe(Component& owner, std::function<void(const T&)> fn) {
        return stream<T>().subscribe(owner, std::move(fn));
    }
    template <class T> Connection subscribeWhileEnabled(Component& owner, std::function<void(const T&)> fn) {
        return stream<T>().subscribeWhileEnabled(owner, std::move(fn));
    }

    template <class T> std::size_t subscriberCount() const {
        auto it = channels_.find(std::type_index(typeid(T)));
        return it == channels_.end() ? 0 : static_cast<const Channel<T>&>(*it->second).stream.count();
    }

private:
    struct ChannelBase {
        virtual ~ChannelBase() = default;
    };
    template <class T> struct Channel : ChannelBase {
        Stream<T> stream;
    };

    template <class T> Stream<T>* find() {
        auto it = channels_.find(std::type_index(typeid(T)));
        return it == channels_.end() ? nullptr : &static_cast<Channel<T>&>(*it->second).stream;
    }
    template <class T> Stream<T>& stream() {
        auto& slot = channels_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_unique<Channel<T>>();
        return static_cast<Channel<T>&>(*slot).stream;
    }

    std::unordered_map<std::type_index, std::unique_ptr<ChannelBase>> channels_;
};

}  // namespace qb
