#include "host/crash/CrashReporting.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include "foundation/log/Log.h"
#include "host/crash/SignalSafeWriter.h"

namespace talvo::host {

namespace {

// A fixed application identifier the report service knows the program by.
constexpr const char* kApplicationId = "{6d1f0c3a-92b4-4e7a-8c15-3fa0b2d9e481}";
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMaxFrames = 128;
constexpr std::size_t kAltStackSize = 256 * 1024;  // room for the sanitizers' handler frames too

struct CrashState {
    std::mutex mutex;
    std::string oid, lid, sessionId;
    std::string folder;
    CrashTable parameters;
    CrashTable attachments;  // name and text
    std::string logName, logPath;
    bool installed = false;
    // Every published text stays alive: the handler may be reading an older one.
    std::vector<std::unique_ptr<std::string>> texts;
};

CrashState& State() {
    static CrashState* state = new CrashState();  // never destroyed: a crash may come during exit
    return *state;
}

// What the handler reads: no allocation, no lock, only these two atomics.
std::atomic<const std::string*> g_report_prefix{nullptr};  // "<folder>/talvo-crash-"
std::atomic<const std::string*> g_report_tables{nullptr};  // the parameters as text
std::atomic<const std::string*> g_report_attachments{nullptr};  // the attachments as written
std::atomic<const std::string*> g_log_header{nullptr};  // "attachment <name> "
std::atomic<const std::string*> g_log_path{nullptr};
std::atomic<int64_t> g_log_run_start{0};
std::atomic<bool> g_reporting{false};
std::atomic<bool> g_report_done{false};
void* g_frames[kMaxFrames];

std::string DefaultFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && tmp[0] == '/' ? std::string(tmp) : std::string("/tmp");
}

// Control characters in a value would break the report's lines.
std::string OneLine(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return out;
}

// An attachment's name is one word in the report.
std::string AttachmentName(const std::string& name) {
    std::string out = OneLine(name);
    for (char& c : out) {
        if (c == ' ') c = '_';
    }
    return out.empty() ? std::string("attachment") : out;
}

void SetParameter(CrashTable& table, const std::string& key, const std::string& value) {
    for (auto& [existing, old_value] : table) {
        if (existing == key) {
            old_value = value;
            return;
        }
    }
    table.emplace_back(key, value);
}

// Renders what the handler writes and publishes it; the caller holds the state's lock.
void PublishLocked(CrashState& state) {
    std::string folder = state.folder.empty() ? DefaultFolder() : state.folder;
    auto prefix = std::make_unique<std::string>(folder + "/talvo-crash-");
    auto tables = std::make_unique<std::string>("parameters:\n");
    for (const auto& [key, value] : state.parameters) *tables += "  " + OneLine(key) + ": " + OneLine(value) + "\n";
    auto attachments = std::make_unique<std::string>();
    for (const auto& [name, text] : state.attachments) {
        *attachments += "attachment " + AttachmentName(name) + " " + std::to_string(text.size()) + "\n" + text + "\n";
    }
    g_report_prefix.store(prefix.get());
    g_report_tables.store(tables.get());
    g_report_attachments.store(attachments.get());
    state.texts.push_back(std::move(prefix));
    state.texts.push_back(std::move(tables));
    state.texts.push_back(std::move(attachments));
    if (!state.logPath.empty()) {
        auto header = std::make_unique<std::string>("attachment " + AttachmentName(state.logName) + " ");
        auto path = std::make_unique<std::string>(state.logPath);
        g_log_header.store(header.get());
        g_log_path.store(path.get());
        state.texts.push_back(std::move(header));
        state.texts.push_back(std::move(path));
    }
}

const char* SignalName(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        default: return "signal";
    }
}

uintptr_t InstructionPointer(void* context) {
    if (context == nullptr) return 0;
    [[maybe_unused]] const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.pc);
#else
    return 0;
#endif
}

// This run's end of the text log: "<header><count>\n", exactly count bytes, "\n".
void WriteLogTail(int fd) {
    const std::string* header = g_log_header.load();
    const std::string* path = g_log_path.load();
    if (header == nullptr || path == nullptr) return;
    const int log = ::open(path->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (log < 0) return;
    struct stat info {};
    if (::fstat(log, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(log);
        return;
    }
    const int64_t size = static_cast<int64_t>(info.st_size);
    int64_t start = g_log_run_start.load();
    if (start > size || start < 0) start = 0;  // the file was started again behind our back
    if (size - start > static_cast<int64_t>(kMaxCrashAttachmentBytes)) {
        start = size - static_cast<int64_t>(kMaxCrashAttachmentBytes);
    }
    if (::lseek(log, static_cast<off_t>(start), SEEK_SET) != static_cast<off_t>(start)) {
        ::close(log);
        return;
    }
    int64_t left = size - start;
    char line[64];
    SignalSafeWriter out(line, sizeof(line));
    out.AppendDecimal(left);
    out.Append("\n");
    WriteText(fd, header->c_str());
    out.Flush(fd);
    char chunk[4096];
    while (left > 0) {
        const ssize_t got = ::read(log, chunk, left < static_cast<int64_t>(sizeof(chunk)) ? static_cast<size_t>(left)
                                                                                           : sizeof(chunk));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        WriteBytes(fd, chunk, static_cast<size_t>(got));
        left -= got;
    }
    // A log cut short meanwhile still gives the count announced.
    for (; left > 0; --left) WriteText(fd, "\n");
    WriteText(fd, "\n");
    ::close(log);
}

// Writes the whole report. Signal context: only write(2), open(2) and the pre-warmed backtrace().
void WriteReport(const char* reason, int sig, const siginfo_t* info, void* context) {
    const std::string* prefix = g_report_prefix.load();
    if (prefix == nullptr) return;
    char path[4096];
    SignalSafeWriter name(path, sizeof(path));
    name.Append(prefix->c_str());
    name.AppendDecimal(static_cast<int64_t>(::getpid()));
    name.Append("-");
    name.AppendDecimal(static_cast<int64_t>(::time(nullptr)));
    name.Append(".txt");
    if (!name.Terminate()) return;
    // A fresh file only: in a shared temporary folder a name someone made beforehand (a link to
    // another file) is refused rather than written through.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;

    char line[512];
    SignalSafeWriter out(line, sizeof(line));
    WriteText(fd, "talvo crash report\nreason: ");
    WriteText(fd, reason);
    if (sig != 0) {
        out.Append(" ");
        out.AppendDecimal(sig);
        out.Append(" (");
        out.Append(SignalName(sig));
        out.Append(")");
    }
    out.Append("\npid: ");
    out.AppendDecimal(static_cast<int64_t>(::getpid()));
    if (info != nullptr) {
        out.Append("\ncode: ");
        out.AppendDecimal(info->si_code);
        out.Append("\naddress: ");
        out.AppendHex(reinterpret_cast<uintptr_t>(info->si_addr));
    }
    if (const uintptr_t pc = InstructionPointer(context); pc != 0) {
        out.Append("\ninstruction: ");
        out.AppendHex(pc);
    }
    out.Append("\n");
    out.Flush(fd);

    if (const std::string* tables = g_report_tables.load()) WriteText(fd, tables->c_str());

    WriteText(fd, "stack:\n");
    const int count = ::backtrace(g_frames, kMaxFrames);
    for (int i = 0; i < count; ++i) {
        out.Append("  #");
        out.AppendDecimal(i);
        out.Append(" ");
        out.AppendHex(reinterpret_cast<uintptr_t>(g_frames[i]));
        out.Append("\n");
        out.Flush(fd);
    }
    WriteText(fd, "maps:\n");
    if (const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC); maps >= 0) {
        CopyFile(maps, fd);
        ::close(maps);
    }
    if (const std::string* attachments = g_report_attachments.load()) {
        WriteBytes(fd, attachments->data(), attachments->size());
    }
    WriteLogTail(fd);
    WriteText(fd, "end of report\n");
    ::close(fd);
}

// A second thread that fails while the first writes its report gives it a few seconds to finish
// before ending the process.
void WaitForReport() {
    const timespec pause{0, 50'000'000};
    for (int i = 0; i < 100 && !g_report_done.load(); ++i) ::nanosleep(&pause, nullptr);
}

void ReportOnce(const char* reason, int sig, const siginfo_t* info, void* context) {
    if (g_reporting.exchange(true)) {
        WaitForReport();
        return;
    }
    WriteReport(reason, sig, info, context);
    g_report_done.store(true);
}

void OnFatalSignal(int sig, siginfo_t* info, void* context) {
    ReportOnce("signal", sig, info, context);
    // Back to the default action and again: the process ends as it would have without us (a core
    // file, the parent seeing the signal). The signal is blocked until the handler returns.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(sig, &fallback, nullptr);
    ::raise(sig);
}

void OnTerminate() {
    // abort() below raises SIGABRT, whose handler sees the report written and only ends the process.
    ReportOnce("terminate", 0, nullptr, nullptr);
    std::abort();
}

bool InstallSignalHandlers() {
    static char* alt_stack = new char[kAltStackSize];  // kept for the process's life
    stack_t stack{};
    stack.ss_sp = alt_stack;
    stack.ss_size = kAltStackSize;
    if (::sigaltstack(&stack, nullptr) != 0) {
        log::Error("InstallSignalHandlers: no alternate signal stack");
        return false;
    }
    // The first backtrace() loads the unwinder; doing it now keeps that out of the handler.
    void* warm[4];
    (void)::backtrace(warm, 4);

    struct sigaction action {};
    action.sa_sigaction = &OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : kFatalSignals) sigaddset(&action.sa_mask, sig);
    for (int sig : kFatalSignals) {
        if (::sigaction(sig, &action, nullptr) != 0) {
            log::Error("InstallSignalHandlers: cannot handle signal %s", sig);
            return false;
        }
    }
    std::set_terminate(&OnTerminate);
    return true;
}

}  // namespace

bool InitCrashReporting(CrashProcessKind kind, const std::string& oid, const std::string& lid,
                        const std::string& sessionId) {
    {
        CrashState& state = State();
        std::lock_guard lock(state.mutex);
        state.oid = oid;
        state.lid = lid;
        state.sessionId = sessionId;
    }
    return InstallCrashHandler(kind == CrashProcessKind::Main ? kCrashCategoryMain : kCrashCategoryBrowserProcess);
}

bool InstallCrashHandler(const std::string& category) {
    CrashState& state = State();
    std::lock_guard lock(state.mutex);
    const CrashTable rows = {
        {"appid", kApplicationId},
        {"application", "portable"},
        {"sentry[tags][configuration]", "release"},
        {"sentry[release]", "1.0.0.0"},
        {"platform", "x86"},
        {"debug", "false"},
        {"category", category},
        {"oid", state.oid},
        {"lid", state.lid},
        {"sessionid", state.sessionId},
        {"channel", "stable"},
        {"ver", "1.0.0.0"},
    };
    for (const auto& [key, value] : rows) SetParameter(state.parameters, key, value);
    PublishLocked(state);
    if (state.installed) return true;
    state.installed = InstallSignalHandlers();
    return state.installed;
}

void AddCrashAttachment(const std::string& name, const std::string& text) {
    CrashState& state = State();
    std::lock_guard lock(state.mutex);
    for (const auto& [existing, ignored] : state.attachments) {
        if (existing == name) return;
    }
    state.attachments.emplace_back(name, text.substr(0, kMaxCrashAttachmentBytes));
    PublishLocked(state);
}

void SetCrashLog(const std::string& name, const std::string& path) {
    CrashState& state = State();
    std::lock_guard lock(state.mutex);
    state.logName = name;
    state.logPath = path;
    PublishLocked(state);
}

void SetCrashLogRunStart(int64_t offset) { g_log_run_start.store(offset); }

void SetCrashReportFolder(const std::string& folder) {
    CrashState& state = State();
    std::lock_guard lock(state.mutex);
    state.folder = folder;
    PublishLocked(state);
}

std::string GetCrashReportFolder() {
    CrashState& state = State();
    std::lock_guard lock(state.mutex);
    return state.folder.empty() ? DefaultFolder() : state.folder;
}

CrashTable GetCrashParameters() {
    CrashState& state = State();
    std::lock_guard lock(state.mutex);
    return state.parameters;
}

CrashTable GetCrashAttachments() {
    CrashState& state = State();
    std::lock_guard lock(state.mutex);
    return state.attachments;
}

}  // namespace talvo::host
