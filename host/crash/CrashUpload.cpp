/*
 * Finds, trims, parses and sends the crash reports kept in one folder. ReportsIn lists the current
 * user's regular "talvo-crash-*.txt" files, oldest first by modification time.
 * PrepareCrashReportFolder uses that order to delete all but the newest `keep`, and
 * FindCrashReports hands the same order to UploadCrashReports. ReadCrashReport splits each report
 * into its parameter table, its attachments and the remaining body. These become the form fields
 * and file parts of one HTTP request to the address CrashUploadAddress builds. A report is removed
 * only after the service answers with success, and the first refusal stops the loop.
 */
#include "host/crash/CrashUpload.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "foundation/log/Log.h"

namespace talvo::host {

namespace {

// A report beyond this is not one the handler wrote.
constexpr std::uintmax_t kMaxReportBytes = 16u * 1024u * 1024u;

// A report path with its modification time in nanoseconds since the epoch, the key for the
// oldest-first order.
struct FoundReport {
    std::string path;
    int64_t modified = 0;
};

// A folder that cannot be opened sets the error code and gives an empty list instead of an
// exception.
std::vector<FoundReport> ReportsIn(const std::string& folder) {
    std::vector<FoundReport> reports;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("talvo-crash-") || !name.ends_with(".txt")) continue;
        struct stat info {};
        // lstat rather than stat, so a symbolic link is seen as a link and fails S_ISREG; files
        // owned by another user are skipped too.
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) continue;
        // Seconds scaled to nanoseconds plus the nanosecond part, for example 12 s and 5 ns give
        // 12000000005.
        reports.push_back({entry.path().string(),
                           static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec});
    }
    // Equal times fall back to the path, so the order, and with it which reports are trimmed, does
    // not depend on directory listing order.
    std::sort(reports.begin(), reports.end(), [](const FoundReport& a, const FoundReport& b) {
        return a.modified != b.modified ? a.modified < b.modified : a.path < b.path;
    });
    return reports;
}

// The "  key: value" rows after `heading`, up to the first line that is not one.
CrashTable ReadTable(const std::string& text, const std::string& heading) {
    CrashTable table;
    // The heading counts only as a whole line after a newline, so a heading on the very first line
    // of the text is not found.
    size_t at = text.find("\n" + heading + "\n");
    if (at == std::string::npos) return table;
    // Skips the newline, the heading and the newline after it: for "parameters:" (11 bytes) found
    // at p, the rows start at p + 13.
    at += heading.size() + 2;
    while (at < text.size() && text.compare(at, 2, "  ") == 0) {
        const size_t end = text.find('\n', at);
        // A last row with no newline after it is not read.
        if (end == std::string::npos) break;
        const std::string row = text.substr(at + 2, end - at - 2);
        const size_t colon = row.find(": ");
        // A row without ": " is skipped but does not end the table; the key stops at the first ":
        // ", so a value may itself contain ": ".
        if (colon != std::string::npos) table.emplace_back(row.substr(0, colon), row.substr(colon + 2));
        at = end + 1;
    }
    return table;
}

}  // namespace

std::string CrashReportFolder(const std::string& data_folder) { return data_folder + "/crash-reports"; }

void PrepareCrashReportFolder(const std::string& folder, size_t keep) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Failing to make or restrict the folder is only logged; trimming still runs.
    if (error || ::chmod(folder.c_str(), 0700) != 0) {
        log::Warn("PrepareCrashReportFolder: %s cannot be kept private", folder);
    }
    std::vector<FoundReport> reports = ReportsIn(folder);
    // Written as i + keep < size so the unsigned count cannot wrap; with 7 reports and keep 5,
    // indices 0 and 1 (the two oldest) go, and keep 0 removes all.
    for (size_t i = 0; i + keep < reports.size(); ++i) {
        std::filesystem::remove(reports[i].path, error);
    }
}

std::vector<std::string> FindCrashReports(const std::string& folder) {
    std::vector<std::string> paths;
    for (FoundReport& report : ReportsIn(folder)) paths.push_back(std::move(report.path));
    return paths;
}

bool ReadCrashReport(const std::string& path, CrashReportContents& contents) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // A size that cannot be read, or one over 16 MiB, refuses the report before any byte is read.
    if (error || size > kMaxReportBytes) return false;
    std::ifstream file(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Reading to the end sets eof together with failbit, so only a failure without eof counts as a
    // read error.
    if (!file && !file.eof()) return false;
    contents = {};
    contents.parameters = ReadTable(text, "parameters:");
    // The attachments follow the memory map, each "attachment <name> <count>\n<bytes>\n"; no line
    // of the map starts that way.
    const size_t maps = text.find("\nmaps:\n");
    // The search starts at the memory map, so an "attachment" line in an earlier section is not
    // taken; without a map it covers the whole text.
    size_t at = text.find("\nattachment ", maps == std::string::npos ? 0 : maps);
    if (at == std::string::npos) {
        contents.body = std::move(text);
        return true;
    }
    // `at` now points at "attachment", and the body keeps everything up to and including the
    // newline before it.
    ++at;
    contents.body = text.substr(0, at);
    while (text.compare(at, 11, "attachment ") == 0) {
        const size_t end = text.find('\n', at);
        // The name runs to the last space of the header line, so it may contain spaces:
        // "attachment log.txt 5\nhello\n" gives name "log.txt" and the 5 bytes "hello".
        const size_t space = text.rfind(' ', end);
        if (end == std::string::npos || space <= at + 11) break;
        const std::string name = text.substr(at + 11, space - at - 11);
        size_t count = 0;
        try {
            // A count that is no number or out of range throws, which ends the attachment list.
            count = std::stoul(text.substr(space + 1, end - space - 1));
        } catch (...) {
            break;
        }
        // A count reaching past the end of the text stops parsing; the unparsed rest goes into the
        // body below.
        if (end + 1 + count > text.size()) break;
        contents.attachments.emplace_back(name, text.substr(end + 1, count));
        // Skips the attachment's bytes and the newline written after them.
        at = end + 1 + count + 1;
    }
    // Whatever follows the last attachment that parsed is kept as part of the body.
    if (at < text.size()) contents.body += text.substr(at);
    return true;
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
    // No upload address configured: nothing is sent, nothing logged, and the reports stay.
    if (upload_url.empty()) return 0;
    const std::string address = CrashUploadAddress(upload_url, service_key);
    if (address.empty()) {
        log::Error("UploadCrashReports: the crash upload setting is not a usable address; reports stay on disk");
        return 0;
    }
    int taken = 0;
    for (const std::string& report : FindCrashReports(folder)) {
        // Checked before each report; a send already under way gets the same flag from the
        // transport.
        if (cancel != nullptr && cancel->load()) break;
        CrashReportContents contents;
        // An unreadable report stays on disk and the loop moves on to the next one.
        if (!ReadCrashReport(report, contents)) {
            log::Warn("UploadCrashReports: a crash report could not be read; it is kept");
            continue;
        }
        HttpRequest request;
        request.url = address;
        request.timeoutMs = 30000;
        // What the crashed run knew, never what this one does.
        request.formFields = std::move(contents.parameters);
        const std::string fileName = std::filesystem::path(report).filename().string();
        // The report's text goes up as the file part "upload_file_minidump", named after the
        // report's file.
        request.formBytes.push_back({"upload_file_minidump", fileName, std::move(contents.body)});
        // Each attachment uses its own name as both the form field and the file name.
        for (auto& [name, bytes] : contents.attachments) request.formBytes.push_back({name, name, std::move(bytes)});
        const HttpReply reply = transport.Send(request, cancel);
        if (!reply.IsSuccess()) {
            log::Warn("UploadCrashReports: a crash report was not taken (%s); it is kept for the next start",
                      reply.received ? "status " + std::to_string(reply.status) : reply.error);
            // The first refusal ends the run, so this report and all newer ones wait for a later
            // start.
            break;
        }
        std::error_code error;
        // A failed removal is ignored and the report still counts as taken.
        std::filesystem::remove(report, error);
        ++taken;
    }
    if (taken > 0) log::Info("UploadCrashReports: %s crash reports sent", taken);
    return taken;
}

}  // namespace talvo::host
