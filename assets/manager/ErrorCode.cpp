/*
 * Gives each registry error code its enumerator name as text for logs, and reports this
 * component's version number.
 */
#include "assets/manager/ErrorCode.h"

namespace talvo::mam {

const char* ErrorCodeToString(ErrorCode code) {
    switch (code) {
        case kNoError: return "kNoError";
        case kDBOpenError: return "kDBOpenError";
        case kDBInvalidApplicationID: return "kDBInvalidApplicationID";
        case kDBInvalidVersion: return "kDBInvalidVersion";
        case kDBLocked: return "kDBLocked";
    }
    // A value not listed in the switch gets an empty name.
    return "";
}

int GetComponentVersion() {
    return 1;
}

}  // namespace talvo::mam
