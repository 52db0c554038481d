#pragma once
// Object names belong to the context that made them; once the device made a new context they mean
// nothing, or another object. Resources remember the context generation they were made in and only
// hand their names back to that one.

#include <cstdint>

#include "platform/GLDevice.h"

namespace talvo::render {

class GLGeneration {
public:
    GLGeneration() : value_(platform::GLDevice::Get().GetGeneration()) {}
    bool IsCurrent() const {
        const auto& device = platform::GLDevice::Get();
        return device.IsInitialized() && device.GetGeneration() == value_;
    }

private:
    uint64_t value_;
};

}  // namespace talvo::render
