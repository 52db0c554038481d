#pragma once
// A watched value: its owner sets it, and every connected observer is called with the new value in
// the order of connection. A signal owns its observers; a watcher keeps only the connection id,
// which comes from one process-wide counter (starting at 1, never reused). Main thread only.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/base/NonCopyable.h"

namespace talvo {

// Takes the next connection id.
int32_t NextObserverId();

template <class T>
class Observer {
public:
    virtual ~Observer() = default;
    virtual void OnNotify(const T& value) = 0;
};

// An observer that calls a callable with the value.
template <class T, class F>
class StaticObserver final : public Observer<T> {
public:
    explicit StaticObserver(F function) : function_(std::move(function)) {}
    void OnNotify(const T& value) override { function_(value); }

private:
    F function_;
};

template <class T, class F>
std::unique_ptr<Observer<T>> MakeObserver(F function) {
    return std::make_unique<StaticObserver<T, F>>(std::move(function));
}

template <class T>
class Signal : private NonCopyable {
public:
    Signal() = default;
    explicit Signal(T value) : value_(std::move(value)) {}
    virtual ~Signal() = default;

    // Takes the observer; with notifyNow it hears the current value before Connect returns.
    int32_t Connect(std::unique_ptr<Observer<T>> observer, bool notifyNow) {
        const int32_t id = NextObserverId();
        for (const Connection& c : connections_) {
            if (c.id == id) return id;  // cannot happen with a process-wide counter; the observer is dropped
        }
        connections_.push_back({id, std::move(observer)});
        if (notifyNow) connections_.back().observer->OnNotify(value_);
        return id;
    }

    // Unknown ids are ignored; the other observers keep their order.
    void Disconnect(int32_t id) {
        for (std::size_t i = 0; i < connections_.size(); ++i) {
            if (connections_[i].id != id || connections_[i].observer == nullptr) continue;
            if (notifying_ > 0) {
                // The observer may be the one running: retire it until the notification is over.
                retired_.push_back(std::move(connections_[i].observer));
            } else {
                connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
            }
            return;
        }
    }

    // Notifies only when the value changes (a NaN never equals, so it always notifies).
    void Set(const T& value) {
        if (Equal(value_, value)) return;
        Emit(value);
    }

    // Notifies always.
    void Emit(const T& value) {
        value_ = value;
        Notify();
    }

    const T& Get() const { return value_; }

private:
    struct Connection {
        int32_t id;
        std::unique_ptr<Observer<T>> observer;  // null once disconnected during a notification
    };

    static bool Equal(const T& a, const T& b) {
        if constexpr (std::is_floating_point_v<T>) {
            return !std::isnan(a) && a == b;
        } else {
            return a == b;
        }
    }

    // Observers connected while notifying wait for the next change; observers disconnected while
    // notifying are skipped and deleted once the outermost notification ends.
    void Notify() {
        ++notifying_;
        const std::size_t count = connections_.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (Observer<T>* o = connections_[i].observer.get()) o->OnNotify(value_);
        }
        if (--notifying_ == 0 && !retired_.empty()) {
            std::erase_if(connections_, [](const Connection& c) { return c.observer == nullptr; });
            retired_.clear();
        }
    }

    T value_{};
    std::vector<Connection> connections_;
    std::vector<std::unique_ptr<Observer<T>>> retired_;
    int notifying_ = 0;
};

// A signal of K that follows a source signal of V through a conversion. It hears the source
// without an immediate call and sets its own value, so its observers hear only real changes.
template <class K, class V>
class MappedSignal final : public Signal<K> {
public:
    using Convert = std::function<K(const V&)>;

    MappedSignal(Signal<V>& source, Convert convert)
        : Signal<K>(convert(source.Get())), source_(source), convert_(std::move(convert)) {
        connection_ = source_.Connect(MakeObserver<V>([this](const V& v) { this->Set(convert_(v)); }), false);
    }
    ~MappedSignal() override { source_.Disconnect(connection_); }

private:
    Signal<V>& source_;
    Convert convert_;
    int32_t connection_ = 0;
};

}  // namespace talvo
