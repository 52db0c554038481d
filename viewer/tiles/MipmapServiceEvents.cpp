/*
 * Builds the three mipmap service metrics. Both failure events share SendUrlAndError, which sends
 * the URL, passed through UrlForLog, under the given field name beside an error_type field.
 */
#include "viewer/tiles/MipmapServiceEvents.h"

#include "foundation/metrics/Metrics.h"
#include "foundation/url/URLCoding.h"

namespace talvo::viewer {
namespace {

void SendUrlAndError(const char* event, const char* urlField, const std::string& url, const std::string& errorType) {
    // Both fields go in a single event, so a failure's URL and its type stay paired.
    SendMetric(event, "machine",
               {MetricField{.name = urlField, .value = UrlForLog(url)},
                MetricField{.name = "error_type", .value = errorType}});
}

}  // namespace

void SendMipmapServiceStats(int32_t cachedImages, int32_t cacheMisses) {
    SendMetric("mipmap_service_stats", "machine",
               {MetricField{.name = "num_cached_images", .value = cachedImages},
                MetricField{.name = "num_cache_misses", .value = cacheMisses}});
}

void SendMipmapPackageFailure(const std::string& packageUrl, const std::string& errorType) {
    SendUrlAndError("mipmap_package_failure", "package_url", packageUrl, errorType);
}

void SendMipmapCacheFailure(const std::string& serviceUrl, const std::string& errorType) {
    SendUrlAndError("mipmap_cache_failure", "service_url", serviceUrl, errorType);
}

}  // namespace talvo::viewer
