#include "host/crash/CrashReporting.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>

#include <execinfo.h>
#include <fcntl.h>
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
    std::string oid, lid, session_id;
    std::string folder;
    CrashTable parameters;
    CrashTable attachments;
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
std::atomic<const std::string*> g_report_tables{nullptr};  // parameters and attachments as text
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
    *tables += "attachments:\n";
    for (const auto& [name, path] : state.attachments) *tables += "  " + OneLine(name) + ": " + OneLine(path) + "\n";
    g_report_prefix.store(prefix.get());
    g_report_tables.store(tables.get());
    state.texts.push_back(std::move(prefix));
    state.texts.push_back(std::move(tables));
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
        log::Error("CrashReporting::InstallCrashHandler: no alternate signal stack");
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
            log::Error("CrashReporting::InstallCrashHandler: cannot handle signal %s", sig);
            return false;
        }
    }
    std::set_terminate(&OnTerminate);
    return true;
}

}  // namespace

bool InitCrashReporting(CrashProcessKind kind, const std::string& oid, const std::string& lid,
                        const std::string& session_id) {
    {
        CrashState& state = State();
        std::lock_guard lock(state.mutex);
        state.oid = oid;
        state.lid = lid;
        state.session_id = session_id;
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
        {"sessionid", state.session_id},
        {"channel", "stable"},
        {"ver", "1.0.0.0"},
    };
    for (const auto& [key, value] : rows) SetParameter(state.parameters, key, value);
    PublishLocked(state);
    if (state.installed) return true;
    state.installed = InstallSignalHandlers();
    return state.installed;
}

void AddCrashAttachment(const std::string& name, const std::string& path) {
    CrashState& state = State();
    std::lock_guard lock(state.mutex);
    for (const auto& [existing, ignored] : state.attachments) {
        if (existing == name) return;
    }
    state.attachments.emplace_back(name, path);
    PublishLocked(state);
}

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
