/*
 * Installs a GLib structured log writer that turns an error-level message on the browser thread
 * into a logged give-up of that thread; other messages go to GLib's default writer.
 */
#include "host/webkit/BrowserFatalErrors.h"

#include <glib.h>

#include <mutex>

#include "foundation/log/Log.h"
#include "host/webkit/BrowserThread.h"

namespace talvo::host {

namespace {

const char* MessageOf(const GLogField* fields, gsize count) {
    for (gsize i = 0; i < count; ++i) {
        // GLib marks a NUL-terminated string field with a negative length; other fields are
        // skipped.
        if (g_strcmp0(fields[i].key, "MESSAGE") == 0 && fields[i].length < 0) {
            return static_cast<const char*>(fields[i].value);
        }
    }
    return "";
}

GLogWriterOutput WriteGLibLog(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
    if ((level & G_LOG_LEVEL_ERROR) != 0 && OnBrowserThread()) {
        log::Error("WebKitPageHost: the browser stopped on an error of its own (%s); sounds and videos in pages "
                   "will not play",
                   MessageOf(fields, count));
        // Never returns, so the default writer below, which would end the process, is not reached.
        GiveUpBrowserThread();
    }
    return g_log_writer_default(level, fields, count, data);
}

}  // namespace

void CatchBrowserFatalErrors() {
    static std::once_flag installed;
    std::call_once(installed, [] { g_log_set_writer_func(&WriteGLibLog, nullptr, nullptr); });
}

}  // namespace talvo::host
