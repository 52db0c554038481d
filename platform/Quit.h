#pragma once
// Ending the UI thread's loop.

namespace talvo::platform {

// Posts SDL's quit event; the application driver then returns `exitCode` from Run. Any thread.
void PostQuit(int exitCode);
// The code of the last PostQuit (0 when the quit came from elsewhere, such as SIGTERM).
int GetQuitCode();
void ResetQuitCode();

}  // namespace talvo::platform
