#pragma once
// The result of opening the media asset manager and its asset registry.

#include <cstdint>

namespace talvo::mam {

enum class ErrorCode : int32_t {
    kNoError = 0,
    kDBOpenError = 1,
    kDBInvalidApplicationID = 2,
    kDBInvalidVersion = 3,
    kDBLocked = 4,  // another process held the registry longer than the wait
};

// "kNoError" .. "kDBLocked"; an empty string for any other value.
const char* ErrorCodeToString(ErrorCode code);

// The version of the media asset management component, logged when a manager starts.
int GetComponentVersion();

}  // namespace talvo::mam
