#pragma once
// The bookkeeping shared by the managers of render models and image resources: every live object in
// one list in creation order, and the live objects known by their public handle and by a serial
// number that is never reused. Releases go through that table only, never through the handle's
// memory, so a handle released after DestroyAll (or released twice) is ignored instead of
// destroying a dead object, or a newer one made at the same address.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

#include "foundation/base/IntrusiveList.h"

namespace talvo::render {

class ObjectTracker;

// The owning half of a handle: (manager, serial). Manager::ReleaseOwned(handle, serial) destroys.
template <class Manager, class Handle>
struct TrackedDeleter {
    Manager* manager = nullptr;
    uint32_t serial = 0;

    void operator()(Handle* handle) const {
        if (manager != nullptr) manager->ReleaseOwned(handle, serial);
    }
};

class TrackedObjectLink : public IntrusiveListNode {};

// Base of the tracked objects; its destructor takes the object out of the list.
class TrackedObject : private TrackedObjectLink {
public:
    virtual ~TrackedObject() = default;

protected:
    TrackedObject() = default;

private:
    friend class ObjectTracker;
    const void* handle_ = nullptr;
};

class ObjectTracker {
public:
    ObjectTracker() = default;
    // Unlinks every object still listed without destroying it.
    ~ObjectTracker();
    ObjectTracker(const ObjectTracker&) = delete;
    ObjectTracker& operator=(const ObjectTracker&) = delete;

    // Makes an Impl, links it at the end of the list under its embedded handle (keyed as a Handle*)
    // and returns that handle. A constructor that throws leaves nothing behind.
    template <class Handle, class Impl, class... Args>
    typename Impl::HandleType* Make(Args&&... args) {
        Impl* impl = new Impl(std::forward<Args>(args)...);
        typename Impl::HandleType* handle = impl->GetHandle();
        Link(*impl, static_cast<Handle*>(handle));
        return handle;
    }

    // The owning form of a handle: empty for null or an object no longer listed.
    template <class Handle, class Manager, class Typed>
    std::unique_ptr<Typed, TrackedDeleter<Manager, Handle>> Own(Manager* manager, Typed* handle) const {
        const uint32_t serial = GetSerial(static_cast<Handle*>(handle));
        return std::unique_ptr<Typed, TrackedDeleter<Manager, Handle>>(serial == 0 ? nullptr : handle,
                                                                       TrackedDeleter<Manager, Handle>{manager, serial});
    }

    // Links the object at the end of the list under its public handle.
    void Link(TrackedObject& object, const void* handle);
    // 0 when the handle is not a live object.
    uint32_t GetSerial(const void* handle) const;
    // Destroys the object of `handle` when it is live and carries `serial`.
    void Release(const void* handle, uint32_t serial);
    // Destroys every object, also those that destructors release on the way.
    void DestroyAll();
    // In list order; `visit` may release the object it is given.
    void ForEach(const std::function<void(TrackedObject&)>& visit);
    size_t GetCount() const { return live_.size(); }

private:
    struct Live {
        uint32_t serial;
        TrackedObject* object;
    };

    void Destroy(TrackedObject* object);
    static TrackedObject* ObjectOf(IntrusiveListNode* node);

    TrackedObjectLink objects_;
    std::unordered_map<const void*, Live> live_;
    uint32_t nextSerial_ = 1;
};

}  // namespace talvo::render
