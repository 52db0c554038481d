#include <cstring>
#include <fstream>
#include <iterator>

#include "foundation/base/Strings.h"
#include "foundation/log/Log.h"

namespace talvo::string {

// The kernel keeps the process's argv as NUL-terminated strings in /proc/self/cmdline; reading it
// there serves every caller without the program's entry function having to hand argv around.
void GetCommandLineArguments(int32_t& count, char**& arguments) {
    count = 0;
    arguments = nullptr;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    if (!in) {
        log::Error("string::GetCommandLineArguments: cannot read /proc/self/cmdline");
        return;
    }
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> parts = Split(all, '\0');
    if (!parts.empty() && parts.back().empty()) parts.pop_back();  // after the last terminator
    arguments = new char*[parts.size()];
    for (const std::string& part : parts) {
        char* copy = new char[part.size() + 1];
        std::memcpy(copy, part.c_str(), part.size() + 1);
        arguments[count++] = copy;
    }
}

void FreeCommandLineArguments(int32_t count, char** arguments) {
    if (arguments == nullptr) return;
    for (int32_t i = 0; i < count; ++i) delete[] arguments[i];
    delete[] arguments;
}

}  // namespace talvo::string
