/*
 * Turns each ErrorCode into its enumerator's name for logging, with an empty string for any other
 * value, and reports the component version a manager logs when it starts.
 */
#include "mam/manager/ErrorCode.h"

namespace talvo::mam {

const char* ErrorCodeToString(ErrorCode code) {
    switch (code) {
        case ErrorCode::kNoError: return "kNoError";
        case ErrorCode::kDBOpenError: return "kDBOpenError";
        case ErrorCode::kDBInvalidApplicationID: return "kDBInvalidApplicationID";
        case ErrorCode::kDBInvalidVersion: return "kDBInvalidVersion";
        case ErrorCode::kDBLocked: return "kDBLocked";
    }
    return "";
}

int GetComponentVersion() {
    return 1;
}

}  // namespace talvo::mam
