/*
 * Installs a handler that logs each X error with its text and request codes and then returns, so
 * the process goes on.
 */
#include "platform/XErrors.h"

#include <X11/Xlib.h>

#include "foundation/log/Log.h"

namespace talvo::platform {
namespace {

int OnXError(Display* display, XErrorEvent* error) {
    char text[160] = {};
    // Passing one byte less than the buffer keeps the text terminated.
    XGetErrorText(display, error->error_code, text, sizeof(text) - 1);
    log::Warn("OnXError: an X request failed and is passed over: %s (request %s.%s)", text,
              static_cast<int>(error->request_code), static_cast<int>(error->minor_code));
    return 0;
}

}  // namespace

void KeepXErrorsNonFatal() { XSetErrorHandler(&OnXError); }

}  // namespace talvo::platform
