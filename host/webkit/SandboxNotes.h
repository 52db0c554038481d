#pragma once
// WebKit's sandbox keeps a folder of notes per web process under the user's runtime folder, or the
// cache folder where the user has none. On a full cache disk no web process could start there.

#include <string>

namespace talvo::host {

// Before GTK starts: where the user has no runtime folder and the cache folder takes no file, makes
// `privateFolder` (mode 0700) the runtime folder of this run, so the notes go there. Does nothing
// otherwise, or when `privateFolder` is empty or cannot be made. A runtime folder that takes no
// file is logged: no page can start.
void KeepSandboxNotesWhereTheyFit(const std::string& privateFolder);

// Removes the notes in `runtimeFolder` of web processes that ended without removing them
// ("webkit-<pid>-<n>" of a process that is gone: a run that crashed or was killed leaves several).
void SweepEndedRunsSandboxNotes(const std::string& runtimeFolder);

// Removes the notes this process's web processes left ("webkit-<our pid>-<n>"), and their folder
// when nothing else is left in it.
void RemoveSandboxNotes();

}  // namespace talvo::host
