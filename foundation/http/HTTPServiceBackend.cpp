/*
 * Holds the registered transport in one atomic pointer: Set only fills an empty slot, while Unset
 * and Swap exchange it outright.
 */
#include "foundation/http/HTTPServiceBackend.h"

#include <atomic>

#include "foundation/log/Log.h"

namespace talvo {
namespace {

// Read on transport threads too, so it is atomic.
std::atomic<IHTTPServiceBackend*> registeredBackend{nullptr};

}  // namespace

IHTTPServiceBackend* GetHTTPServiceBackend() {
    IHTTPServiceBackend* backend = registeredBackend.load();
    // Every lookup without a transport logs, including each HTTPService::IsOnline call.
    if (backend == nullptr) log::Error("GetHTTPServiceBackend: HTTP service backend is nullptr");
    return backend;
}

void SetHTTPServiceBackend(IHTTPServiceBackend* backend) {
    IHTTPServiceBackend* expected = nullptr;
    // Succeeds only when the slot is still null, so a second Set leaves the first transport in
    // place.
    if (!registeredBackend.compare_exchange_strong(expected, backend)) {
        log::Error("SetHTTPServiceBackend: trying to set http service backend multiple times. Set is omitted.");
    }
}

void UnsetHTTPServiceBackend() {
    if (registeredBackend.exchange(nullptr) == nullptr) {
        log::Error("UnsetHTTPServiceBackend: http service backend was already unset");
    }
}

IHTTPServiceBackend* SwapHTTPServiceBackend(IHTTPServiceBackend* backend) {
    // Unlike Set and Unset it logs nothing and accepts null or an already registered transport.
    return registeredBackend.exchange(backend);
}

}  // namespace talvo
