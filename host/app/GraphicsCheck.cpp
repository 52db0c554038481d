/*
 * Runs the start-up drawing check. It saves whatever OpenGL context is current, makes a hidden 16
 * x 16 window with a context on it, and reads the driver's version numbers and strings. It then
 * destroys both and makes the saved context current again. Every report ends with the uname line,
 * so even a failed check names the system.
 */
#include "host/app/GraphicsCheck.h"

#include <SDL2/SDL.h>
#include <sys/utsname.h>

#include "platform/GL.h"

namespace talvo::host {

namespace {

std::string UnameText() {
    utsname name{};
    // Even when uname fails, the report still ends with a uname line, so every report has the same
    // layout.
    if (::uname(&name) != 0) return "uname: unknown\n";
    return std::string("uname: ") + name.sysname + " " + name.release + " " + name.version + " " + name.machine + "\n";
}

std::string GLText(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    // glGetString can return null, and building a std::string from a null pointer is undefined, so
    // null becomes "unknown".
    return text != nullptr ? std::string(text) : std::string("unknown");
}

}  // namespace

GraphicsCheckResult CheckGraphicsSupport() {
    GraphicsCheckResult result;
    // The engine's context may be current already: it is current again afterwards.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    SDL_Window* window = SDL_CreateWindow("talvo graphics check", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        result.report = std::string("no OpenGL window: ") + SDL_GetError() + "\n" + UnameText();
        return result;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        result.report = std::string("no OpenGL 3.3 core context: ") + SDL_GetError() + "\n" + UnameText();
        SDL_DestroyWindow(window);
        return result;
    }
    int major = 0;
    int minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // 4.0 passes on the major number alone, 3.3 passes on the minor, and 3.2 fails.
    result.supported = major > 3 || (major == 3 && minor >= 3);
    result.report = "GL vendor: " + GLText(GL_VENDOR) + "\nGL renderer: " + GLText(GL_RENDERER) +
                    "\nGL version: " + GLText(GL_VERSION) + "\n" + UnameText();
    // The check's context is released from the window before it is deleted. The saved context is
    // made current again only if there was one.
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    if (previousContext != nullptr) SDL_GL_MakeCurrent(previousWindow, previousContext);
    return result;
}

}  // namespace talvo::host
