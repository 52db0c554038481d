#pragma once
// What usage events say of the machine: the system's version, the user's language and a short device
// number. Each reads the system once; "none" where it cannot tell.

#include <cstdint>
#include <string>

namespace talvo::host {

struct SystemIdentity {
    std::string osVersion = "none";
    std::string osLanguage = "none";
    std::string deviceId = "0";

    // Reads the running system.
    static SystemIdentity Read();
};

// The kernel's release and machine from uname ("6.1.0-18-amd64-x86_64"); "none" when uname fails.
std::string ReadOsVersion();

// The language part of a locale name: "en_US.UTF-8" gives "en_US", "de-DE@euro" gives "de_DE"
// ("-" becomes "_"); empty, "C" and "POSIX" give "none".
std::string LocaleLanguage(const std::string& locale);

// The sum of the low and high 16 bits of the four registers of processor information leaf 0, modulo
// 65536, in decimal. "0" off x86.
std::string ReadDeviceId();
std::string DeviceIdFromRegisters(uint32_t eax, uint32_t ebx, uint32_t ecx, uint32_t edx);

// A fresh random UUID in lower case with hyphens; "none" when none could be made.
std::string NewUuid();

}  // namespace talvo::host
