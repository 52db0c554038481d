#pragma once
// The process-wide service registry. Code that needs something only the host application can
// provide asks for it by interface; the registry builds it through a registered factory and keeps
// only a weak reference, so a service lives while somebody holds it and the next request after
// the last holder let go builds a fresh one.
//
//   class HostInterface : public Service<HostInterface> { ... };
//   RegisterService<HostInterface>([] { return std::make_shared<LinuxHost>(); });
//   std::shared_ptr<HostInterface> host = GetService<HostInterface>();

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace talvo {
namespace detail {

// The base of every service.
class Service {
public:
    virtual ~Service() = default;
};

}  // namespace detail

class ServicesImpl {
public:
    using Factory = std::function<std::shared_ptr<detail::Service>()>;

    static ServicesImpl& Get();

    // Sets the factory of `id`, replacing an earlier one; services already handed out stay valid.
    void Register(int32_t id, Factory factory);
    // The live instance of `id`, else a new one from its factory; null when no factory is registered.
    std::shared_ptr<detail::Service> GetService(int32_t id);

    // A service id that no other interface has.
    int32_t NewServiceId();

private:
    std::mutex mutex_;
    std::map<int32_t, Factory> factories_;
    std::map<int32_t, std::weak_ptr<detail::Service>> instances_;
    int32_t nextId_ = 0;
};

// Carries the service id of `Interface`, fixed the first time it is needed.
template <class Interface, class Base, class Registry>
class StaticObjectId {
public:
    virtual ~StaticObjectId() = default;
    static int32_t GetServiceId() {
        static const int32_t id = Registry::Get().NewServiceId();
        return id;
    }
};

// Base of a service interface: `class IFoo : public Service<IFoo> {...}`.
template <class Interface, int Variant = 0>
class Service : public detail::Service, public StaticObjectId<Interface, detail::Service, ServicesImpl> {};

template <class Interface>
void RegisterService(std::function<std::shared_ptr<Interface>()> factory) {
    ServicesImpl::Get().Register(Interface::GetServiceId(),
                                 [factory = std::move(factory)]() -> std::shared_ptr<detail::Service> { return factory(); });
}

template <class Interface>
std::shared_ptr<Interface> GetService() {
    return std::dynamic_pointer_cast<Interface>(ServicesImpl::Get().GetService(Interface::GetServiceId()));
}

}  // namespace talvo
