#pragma once
// Where usage and analytics events go. No service is built in: each address is a setting, and with
// none set the logger keeps and sends nothing.

#include <string>

namespace talvo::host {

struct UsageSettings {
    // Analytics batches (path "/log/json/" on the deployment's host).
    std::string batch_url;
    // The token endpoint (path "/api/token/log/json/"), whose reply names where structured batches go.
    std::string token_url;

    [[nodiscard]] bool SendsAnalytics() const { return !batch_url.empty(); }
    [[nodiscard]] bool SendsStructured() const { return !token_url.empty(); }
};

}  // namespace talvo::host
