#pragma once
// Shared ownership of an immutable value through an intrusive, non-atomic reference count: one
// thread only. A value put into shared storage is never modified in place; edits build a new one.

#include <cstdint>
#include <type_traits>
#include <utility>

namespace talvo {
namespace detail {

class SharedStorageBase {
public:
    virtual ~SharedStorageBase() = default;
    int32_t refCount = 0;
};

template <class T>
class SharedStorage final : public SharedStorageBase {
public:
    template <class... Args>
    explicit SharedStorage(Args&&... args) : value(std::forward<Args>(args)...) {}
    T value;
};

}  // namespace detail

template <class T>
class SharedPtr {
public:
    SharedPtr() = default;
    SharedPtr(const SharedPtr& other) : storage_(other.storage_), value_(other.value_) { AddRef(); }
    SharedPtr(SharedPtr&& other) noexcept
        : storage_(std::exchange(other.storage_, nullptr)), value_(std::exchange(other.value_, nullptr)) {}
    // A shared pointer to a value converts to one to the constant value: same storage, same count.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SharedPtr(const SharedPtr<U>& other) : storage_(other.storage_), value_(other.value_) {
        AddRef();
    }
    SharedPtr& operator=(SharedPtr other) noexcept {
        std::swap(storage_, other.storage_);
        std::swap(value_, other.value_);
        return *this;
    }
    ~SharedPtr() { Reset(); }

    void Reset() {
        if (storage_ != nullptr && --storage_->refCount == 0) delete storage_;
        storage_ = nullptr;
        value_ = nullptr;
    }

    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }
    T* Get() const { return value_; }
    explicit operator bool() const { return value_ != nullptr; }
    int32_t GetRefCount() const { return storage_ != nullptr ? storage_->refCount : 0; }

    bool operator==(const SharedPtr& other) const { return value_ == other.value_; }

    template <class U, class... Args>
    friend SharedPtr<U> MakeShared(Args&&... args);

private:
    template <class U>
    friend class SharedPtr;

    void AddRef() {
        if (storage_ != nullptr) ++storage_->refCount;
    }

    detail::SharedStorageBase* storage_ = nullptr;
    T* value_ = nullptr;
};

// A new value in its own shared storage, counted once.
template <class T, class... Args>
SharedPtr<T> MakeShared(Args&&... args) {
    auto* storage = new detail::SharedStorage<T>(std::forward<Args>(args)...);
    SharedPtr<T> pointer;
    pointer.storage_ = storage;
    pointer.value_ = &storage->value;
    pointer.AddRef();
    return pointer;
}

}  // namespace talvo
