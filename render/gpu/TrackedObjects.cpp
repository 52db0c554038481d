/*
 * Links each object into an intrusive list and records it in a map from its handle to a serial and
 * pointer. Release, ForEach and GetSerial all go through that map. Destroy erases the map entry,
 * and the object's destructor unlinks it from the list.
 */
#include "render/gpu/TrackedObjects.h"

#include <utility>
#include <vector>

namespace talvo::render {

ObjectTracker::~ObjectTracker() {
    while (objects_.IsLinked()) {
        // Unlinks without deleting, so no object keeps pointing into this dying list.
        objects_.next->Unlink();
    }
}

TrackedObject* ObjectTracker::ObjectOf(IntrusiveListNode* node) {
    return static_cast<TrackedObject*>(static_cast<TrackedObjectLink*>(node));
}

void ObjectTracker::Link(TrackedObject& object, const void* handle) {
    object.handle_ = handle;
    static_cast<TrackedObjectLink&>(object).MoveBefore(&objects_);
    // Serials start at 1 and only grow, so 0 can mean not live, and a handle linked again at a
    // reused address gets a new serial.
    live_[handle] = Live{nextSerial_++, &object};
}

uint32_t ObjectTracker::GetSerial(const void* handle) const {
    auto it = live_.find(handle);
    return it == live_.end() ? 0 : it->second.serial;
}

void ObjectTracker::Release(const void* handle, uint32_t serial) {
    auto it = live_.find(handle);
    if (serial == 0 || it == live_.end() || it->second.serial != serial) {
        return;
    }
    Destroy(it->second.object);
}

void ObjectTracker::DestroyAll() {
    while (objects_.IsLinked()) {
        // Takes the first listed object each time, because a destructor may release others.
        Destroy(ObjectOf(objects_.next));
    }
}

void ObjectTracker::ForEach(const std::function<void(TrackedObject&)>& visit) {
    // A snapshot, so that objects released by a visit are skipped rather than reached.
    std::vector<std::pair<const void*, uint32_t>> order;
    order.reserve(live_.size());
    for (IntrusiveListNode* node = objects_.next; node != &objects_; node = node->next) {
        const void* handle = ObjectOf(node)->handle_;
        order.emplace_back(handle, live_.at(handle).serial);
    }
    for (const auto& [handle, serial] : order) {
        auto it = live_.find(handle);
        if (it != live_.end() && it->second.serial == serial) visit(*it->second.object);
    }
}

void ObjectTracker::Destroy(TrackedObject* object) {
    live_.erase(object->handle_);
    delete object;  // unlinks itself; may release further objects
}

}  // namespace talvo::render
