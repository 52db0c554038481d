#pragma once
// The outcome of reading a document or one value: the first error's message, whether an item
// unknown to this schema was met, and whether the read failed.

#include <string>

namespace talvo::tinyzdom2 {

class DeserializeResult {
public:
    static DeserializeResult Error(std::string message);

    bool Failed() const { return failed_; }
    bool HasUnknownItems() const { return unknownItem_; }
    const std::string& Message() const { return message_; }

    // Replaces the message and marks the result failed.
    void SetError(std::string message);
    void MarkUnknownItem() { unknownItem_ = true; }
    // Keeps this message when there is one, else takes the other's; joins both flags.
    void Merge(const DeserializeResult& other);

private:
    std::string message_;
    bool unknownItem_ = false;
    bool failed_ = false;
};

}  // namespace talvo::tinyzdom2
