#pragma once
// Sending crash reports. The handler only writes its text report; the next start of the program sends
// the reports it finds in the crash-report folder, with the report parameters and the attachments that
// exist, to the crash service's upload address, and removes each report the service took. Without an
// upload address nothing is sent and the reports stay where they are.

#include <atomic>
#include <string>
#include <vector>

#include "host/net/HttpTransport.h"

namespace talvo::host {

// The crash reports in `folder`, oldest name first: regular files named "talvo-crash-*.txt", never a link.
std::vector<std::string> FindCrashReports(const std::string& folder);

// `upload_url` with the query key "sentry_key" set to `service_key`; empty when the address is not
// http(s) or the key is not made of letters and digits.
std::string CrashUploadAddress(const std::string& upload_url, const std::string& service_key);

// Sends every report of `folder` while `cancel` stays clear; the number the service took.
int UploadCrashReports(const std::string& folder, const std::string& upload_url, const std::string& service_key,
                       HttpTransport& transport, const std::atomic<bool>* cancel);

}  // namespace talvo::host
