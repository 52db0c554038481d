#pragma once
// The usage events of the mipmap cache service road, sent through SendMetric (category
// "machine"). URLs go out without their query strings, which may carry signed tokens.

#include <cstdint>
#include <string>

namespace talvo::viewer {

// Once per service answer: how many images it served and how many it did not.
void SendMipmapServiceStats(int32_t cachedImages, int32_t cacheMisses);
// A level package that failed; `errorType` "download" or "unzip".
void SendMipmapPackageFailure(const std::string& packageUrl, const std::string& errorType);
// A service request that failed; `errorType` "http", "parse_json" or "protocol".
void SendMipmapCacheFailure(const std::string& serviceUrl, const std::string& errorType);

}  // namespace talvo::viewer
