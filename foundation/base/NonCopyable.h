#pragma once

namespace talvo {

// Base for classes whose objects own something that must not be duplicated or moved implicitly.
class NonCopyable {
public:
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;

protected:
    NonCopyable() = default;
    ~NonCopyable() = default;
};

}  // namespace talvo
