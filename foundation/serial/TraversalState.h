#pragma once
// What a writer and a reader share while they walk a graph: the first failure (code and
// message) and the stack of places they are in, which names the place of a failure.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/serial/ErrorCode.h"

namespace talvo::serial::detail {

class TraversalState {
public:
    // Pushes a step without index; the key must outlive its time on the stack.
    void PushLocation(std::string_view key) { locations_.push_back({key, -1}); }
    // Sets the array index of the top step.
    void SetLocationIndex(int32_t index);
    size_t GetLocationDepth() const { return locations_.size(); }
    // Cuts the stack back to `depth`, or fills it up to `depth` with steps without key.
    void RestoreLocationDepth(size_t depth) { locations_.resize(depth); }
    void ClearLocations() { locations_.clear(); }

    // "{id:Type}.field[2].inner" from the current stack.
    std::string FormatLocation() const;

    // Records the failure. The first "{loc}" in `message` becomes the current location.
    ErrorCode Fail(ErrorCode code, std::string_view message);
    bool HasError() const { return code_ != ErrorCode::NoError; }
    ErrorCode GetErrorCode() const { return code_; }
    const std::string& GetErrorMessage() const { return message_; }

protected:
    void ClearError() {
        code_ = ErrorCode::NoError;
        message_.clear();
    }

private:
    struct Step {
        std::string_view key;
        int32_t index = -1;
    };

    ErrorCode code_ = ErrorCode::NoError;
    std::string message_;
    std::vector<Step> locations_;
};

}  // namespace talvo::serial::detail
