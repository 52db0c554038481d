#include "platform/Window.h"

namespace talvo::platform {

DefaultDelegate& DefaultDelegate::Get() {
    static DefaultDelegate instance;
    return instance;
}

// A null delegate maps to the shared default, so DispatchEvent always has a delegate to call.
void Window::SetDelegate(WindowDelegate* delegate) {
    delegate_ = delegate != nullptr ? delegate : &DefaultDelegate::Get();
}

}  // namespace talvo::platform
