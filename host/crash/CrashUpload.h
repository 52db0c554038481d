#pragma once
// Keeping and sending crash reports. The handler only writes its text report; the next start of the
// program sends the reports it finds in the crash-report folder to the crash service's upload
// address, each with the parameters and attachments written into it by the run that crashed, and
// removes each report the service took. Without an upload address nothing is sent and the reports
// stay where they are, the newest few of them.

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "host/crash/CrashReporting.h"
#include "host/net/HttpTransport.h"

namespace talvo::host {

inline constexpr size_t kCrashReportsKept = 5;

// "<data folder>/crash-reports": where the program keeps its crash reports.
std::string CrashReportFolder(const std::string& data_folder);

// Makes `folder` for its owner only and removes the oldest reports beyond `keep`.
void PrepareCrashReportFolder(const std::string& folder, size_t keep = kCrashReportsKept);

// The crash reports in `folder`, oldest first: regular files named "talvo-crash-*.txt", never a link.
std::vector<std::string> FindCrashReports(const std::string& folder);

// What one report holds: its parameters, its attachments (name and bytes) and the rest of it.
struct CrashReportContents {
    CrashTable parameters;
    CrashTable attachments;
    std::string body;
};
// False when the file cannot be read.
[[nodiscard]] bool ReadCrashReport(const std::string& path, CrashReportContents& contents);

// `upload_url` with the query key "sentry_key" set to `service_key`; empty when the address is not
// http(s) or the key is not made of letters and digits.
std::string CrashUploadAddress(const std::string& upload_url, const std::string& service_key);

// Sends every report of `folder` while `cancel` stays clear; the number the service took.
int UploadCrashReports(const std::string& folder, const std::string& upload_url, const std::string& service_key,
                       HttpTransport& transport, const std::atomic<bool>* cancel);

}  // namespace talvo::host
