#pragma once
// SDL's OpenGL attributes for every window and for the engine's context. A window's pixel format
// is fixed when it is created, so they are set before any window exists; the context can only be
// made current on windows created with the same attributes.

namespace talvo::platform {

// `robust` asks for a context that reports a lost device (reset notification).
void ApplyGLAttributes(bool robust);

}  // namespace talvo::platform
