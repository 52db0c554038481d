#pragma once
// X errors are logged and passed over, never the end of the program. Xlib's own handler ends the
// process at the first error, and SDL puts back whatever handler it found when its video starts,
// both in its own handler's fallback and when its video ends: a request the page host's GTK thread
// makes while it takes its windows down (a GLX window whose X window has gone, say) would then end a
// run that has already saved its state.

namespace talvo::platform {

// Makes the program's handler the one in place; before SDL opens its display, so that SDL keeps it
// as the handler it falls back on and puts back.
void KeepXErrorsNonFatal();

}  // namespace talvo::platform
