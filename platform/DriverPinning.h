#pragma once

namespace talvo::platform {

// In sanitizer builds, keeps the OpenGL driver libraries mapped until the process ends. Mesa
// unloads its driver from an exit handler that runs before LeakSanitizer looks at the heap; the
// driver's own tables then vanish and everything they pointed to reads as leaked. Elsewhere it
// does nothing.
void KeepGraphicsDriversLoaded();

}  // namespace talvo::platform
