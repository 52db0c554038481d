/*
 * One process-wide registry whose mutex guards the factories, the weak instance references and the
 * id counter.
 */
#include "foundation/services/Services.h"

#include <utility>

namespace talvo {

ServicesImpl& ServicesImpl::Get() {
    static ServicesImpl registry;
    return registry;
}

void ServicesImpl::Register(int32_t id, Factory factory) {
    std::lock_guard<std::mutex> lock(mutex_);
    factories_[id] = std::move(factory);
}

std::shared_ptr<detail::Service> ServicesImpl::GetService(int32_t id) {
    Factory factory;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // operator[] creates an empty weak entry for an id never asked for, so lock() yields null
        // and the factory path runs.
        if (std::shared_ptr<detail::Service> live = instances_[id].lock()) return live;
        auto found = factories_.find(id);
        if (found == factories_.end()) return nullptr;
        factory = found->second;
    }
    // The factory runs unlocked so that it may itself ask for services.
    std::shared_ptr<detail::Service> made = factory();
    // If two threads miss at the same time, each runs the factory, and the instance stored last is
    // the one kept for later requests.
    std::lock_guard<std::mutex> lock(mutex_);
    instances_[id] = made;
    return made;
}

int32_t ServicesImpl::NewServiceId() {
    std::lock_guard<std::mutex> lock(mutex_);
    return nextId_++;
}

}  // namespace talvo
