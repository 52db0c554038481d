#include "foundation/fs/TempName.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace talvo {

std::string TempSiblingName(std::string_view path) {
    static std::atomic<uint64_t> counter{0};
    std::string name(path);
    name += ".tmp-";
    name += std::to_string(::getpid());
    name += '-';
    name += std::to_string(counter.fetch_add(1));
    return name;
}

}  // namespace talvo
