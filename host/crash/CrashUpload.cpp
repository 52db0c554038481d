#include "host/crash/CrashUpload.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "foundation/log/Log.h"
#include "host/crash/CrashReporting.h"

namespace talvo::host {

std::vector<std::string> FindCrashReports(const std::string& folder) {
    std::vector<std::string> reports;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("talvo-crash-") || !name.ends_with(".txt")) continue;
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) continue;
        reports.push_back(entry.path().string());
    }
    std::sort(reports.begin(), reports.end());
    return reports;
}

std::string CrashUploadAddress(const std::string& upload_url, const std::string& service_key) {
    if (!IsHttpUrl(upload_url) || service_key.empty()) return {};
    for (const char c : service_key) {
        if (!std::isalnum(static_cast<unsigned char>(c))) return {};
    }
    if (upload_url.find('#') != std::string::npos) return {};
    return upload_url + (upload_url.find('?') == std::string::npos ? "?" : "&") + "sentry_key=" + service_key;
}

int UploadCrashReports(const std::string& folder, const std::string& upload_url, const std::string& service_key,
                       HttpTransport& transport, const std::atomic<bool>* cancel) {
    if (upload_url.empty()) return 0;
    const std::string address = CrashUploadAddress(upload_url, service_key);
    if (address.empty()) {
        log::Error("UploadCrashReports: the crash upload setting is not a usable address; reports stay on disk");
        return 0;
    }
    int taken = 0;
    for (const std::string& report : FindCrashReports(folder)) {
        if (cancel != nullptr && cancel->load()) break;
        HttpRequest request;
        request.url = address;
        request.timeout_ms = 30000;
        request.form_fields = GetCrashParameters();
        request.form_files.emplace_back("upload_file_minidump", report);
        for (const auto& [name, path] : GetCrashAttachments()) {
            if (std::filesystem::is_regular_file(path)) request.form_files.emplace_back(name, path);
        }
        const HttpReply reply = transport.Send(request, cancel);
        if (!reply.IsSuccess()) {
            log::Warn("UploadCrashReports: a crash report was not taken (%s); it is kept for the next start",
                      reply.received ? "status " + std::to_string(reply.status) : reply.error);
            break;
        }
        std::error_code error;
        std::filesystem::remove(report, error);
        ++taken;
    }
    if (taken > 0) log::Info("UploadCrashReports: %s crash reports sent", taken);
    return taken;
}

}  // namespace talvo::host
