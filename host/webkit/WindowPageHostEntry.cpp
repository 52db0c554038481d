// The entry the program finds when it loads the browser's module.
#include "host/webkit/WebKitPageHost.h"

extern "C" __attribute__((visibility("default"))) talvo::host::WindowPageHost* talvo_make_window_page_host(
    const talvo::host::PageHostSettings* settings, std::function<void(bool started)>* started) {
    static_assert(std::is_same_v<decltype(&talvo_make_window_page_host), talvo::host::MakeWindowPageHostFunction>);
    return new talvo::host::WebKitPageHost(*settings, std::move(*started));
}
