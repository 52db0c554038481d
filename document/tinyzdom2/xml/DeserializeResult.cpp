/*
 * Builds and combines read outcomes: Error makes a failed result, and Merge folds a sub-read into
 * this one so that the first message set survives and either flag carries over.
 */
#include "document/tinyzdom2/xml/DeserializeResult.h"

#include <utility>

namespace talvo::tinyzdom2 {

DeserializeResult DeserializeResult::Error(std::string message) {
    DeserializeResult result;
    result.SetError(std::move(message));
    return result;
}

void DeserializeResult::SetError(std::string message) {
    message_ = std::move(message);
    failed_ = true;
}

void DeserializeResult::Merge(const DeserializeResult& other) {
    if (message_.empty()) {
        message_ = other.message_;
    }
    unknownItem_ = unknownItem_ || other.unknownItem_;
    failed_ = failed_ || other.failed_;
}

}  // namespace talvo::tinyzdom2
