#pragma once
// WebKit's sandbox needs user namespaces; where they are not to be had (a CI container, say), a test
// alone runs its pages, and the programs it starts, without the sandbox. The program never does.

#include <stdlib.h>

#include <cstdlib>

namespace talvo::test {

inline void AllowNoSandboxWhereNamespacesAreMissing() {
    if (std::system("bwrap --ro-bind / / true >/dev/null 2>&1") != 0) {
        ::setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
    }
}

}  // namespace talvo::test
