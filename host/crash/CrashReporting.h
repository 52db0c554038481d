#pragma once
// The crash handler every process of the program installs at start-up. On a fatal signal (SEGV,
// BUS, FPE, ILL, ABRT) or std::terminate it writes a text report into the crash-report folder:
// the reason, the faulting address and instruction, the stack's program counters, the process's
// memory map (to turn the counters into module offsets later), the parameters a report is sent
// with and the attachments' texts, each "attachment <name> <byte count>" and then its bytes. Then
// the process ends the way it would have without the handler.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace talvo::host {

enum class CrashProcessKind { Main, BrowserProcess };

inline constexpr const char* kCrashCategoryMain = "talvo_windows_portable";
inline constexpr const char* kCrashCategoryBrowserProcess = "talvo_windows_portable_cefprocess";
inline constexpr const char* kCrashCategoryGraphicsCheck = "talvo_windows_portable_dxdiag";

using CrashTable = std::vector<std::pair<std::string, std::string>>;

// Keeps the presentation's oid and lid and the session id and installs the handler with the
// process kind's category.
[[nodiscard]] bool InitCrashReporting(CrashProcessKind kind, const std::string& oid, const std::string& lid,
                                      const std::string& sessionId);

// Installs the handler (once; a later call changes the category) and sets the parameters.
// False, logged, when a signal handler or the alternate stack could not be set.
[[nodiscard]] bool InstallCrashHandler(const std::string& category);

// Text a report carries, taken now (the most of it is kept: kMaxCrashAttachmentBytes from its
// start): a report is sent with what its own run knew, never with what a later run finds on disk. A
// name already present keeps its first text.
inline constexpr size_t kMaxCrashAttachmentBytes = 64 * 1024;
void AddCrashAttachment(const std::string& name, const std::string& text);

// The text log whose end goes with a report under `name`: the lines this run wrote from
// `SetCrashLogRunStart`'s offset on, at most kMaxCrashAttachmentBytes of them (the last ones).
void SetCrashLog(const std::string& name, const std::string& path);
// Where this run's lines begin in the log file: its size when the run opened it, 0 after the log
// started a new file. Safe from any thread.
void SetCrashLogRunStart(int64_t offset);

// Where reports go: the user's temporary folder ($TMPDIR, else /tmp) unless set. Set it, the
// parameters and the attachments at start-up, before other threads run.
void SetCrashReportFolder(const std::string& folder);
std::string GetCrashReportFolder();

// What a report carries, in order: the parameters and the attachments' names with their texts.
CrashTable GetCrashParameters();
CrashTable GetCrashAttachments();

}  // namespace talvo::host
