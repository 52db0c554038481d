#pragma once
// GLib ends the process after any error-level message ("g_error"). WebKit sends one when a helper
// process it starts dies before it is up: the sandbox cannot write its notes on a full disk, or the
// helper is ended by a signal sent to the program's whole process group while it starts. Such an
// error on the browser thread is logged and gives up the browser (BrowserThread.h), so the viewer
// goes on without sounds and videos in pages; errors on other threads end the process as before.

namespace talvo::host {

// Installs the program's GLib log writer; later calls do nothing. Call before GTK starts.
void CatchBrowserFatalErrors();

}  // namespace talvo::host
