/*
 * Reads the machine details for usage events, each from one source with a fixed fallback: uname,
 * the LANG variable, processor information leaf 0 and a random UUID.
 */
#include "host/usage/SystemIdentity.h"

#include <sys/utsname.h>
#include <uuid/uuid.h>

#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace talvo::host {

SystemIdentity SystemIdentity::Read() {
    SystemIdentity identity;
    identity.osVersion = ReadOsVersion();
    const char* lang = std::getenv("LANG");
    identity.osLanguage = LocaleLanguage(lang != nullptr ? lang : "");
    identity.deviceId = ReadDeviceId();
    return identity;
}

std::string ReadOsVersion() {
    utsname name{};
    if (::uname(&name) != 0) return "none";
    return std::string(name.release) + "-" + name.machine;
}

std::string LocaleLanguage(const std::string& locale) {
    // With neither '.' nor '@' the whole name is kept; "C.UTF-8" reduces to "C" and so to "none".
    std::string language = locale.substr(0, locale.find_first_of(".@"));
    if (language.empty() || language == "C" || language == "POSIX") return "none";
    for (char& c : language) {
        if (c == '-') c = '_';
    }
    return language;
}

std::string DeviceIdFromRegisters(uint32_t eax, uint32_t ebx, uint32_t ecx, uint32_t edx) {
    uint32_t sum = 0;
    // For example, eax 0x00010002 with the others zero gives 1 + 2 = 3, so "3"; the sum stays
    // under 2^20, so it cannot overflow.
    for (const uint32_t value : {eax, ebx, ecx, edx}) sum += (value & 0xFFFFu) + (value >> 16);
    return std::to_string(sum % 65536u);
}

std::string ReadDeviceId() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_count(0, 0, &eax, &ebx, &ecx, &edx) != 0) return DeviceIdFromRegisters(eax, ebx, ecx, edx);
#endif
    return "0";
}

std::string NewUuid() {
    uuid_t id;
    uuid_generate_random(id);
    // 36 characters plus the terminator; zero-filled so an unwritten buffer reads as empty.
    char text[37] = {};
    uuid_unparse_lower(id, text);
    return text[0] != '\0' ? std::string(text) : std::string("none");
}

}  // namespace talvo::host
