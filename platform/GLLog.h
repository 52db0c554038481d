#pragma once
// The log line of a failed graphics step: "<operation>:<line> GL error 0x<code>: <message>" at
// ERROR, or "<operation>:<line> GL error 0x<code>: Device Removed: <message>" at WARN when the
// code says the context was lost. The code is glGetError's (0 when the failure is not a GL error).

#include <cstdint>
#include <string>

namespace talvo::platform {

void LogGLFailure(const char* operation, int line, uint32_t code, const std::string& message);

// glGetError's first pending code, draining the rest so the next check starts clean.
uint32_t TakeGLError();

}  // namespace talvo::platform
