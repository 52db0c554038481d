/*
 * Keeps one process-wide flag telling whether the foundation is up. Init sets up the byte-order
 * conversions and the file system before raising the flag. Shutdown only lowers it. A repeated
 * Init warns and a Shutdown without Init logs an error, and neither changes anything.
 */
#include "engine/Foundation.h"

#include "foundation/base/ByteOrder.h"
#include "foundation/log/Log.h"

namespace talvo {
namespace {

bool foundationInitialized = false;

}  // namespace

void Foundation::Init(const FoundationInitParams& params) {
    log::Info("======== Foundation init ========");
    if (foundationInitialized) {
        log::Warn("Foundation::Init: already initialized");
        return;
    }
    InitByteOrder();
    FileSystem::Get().Init(params);
    foundationInitialized = true;
    log::Info("Foundation initialized.");
}

void Foundation::Shutdown() {
    log::Info("======== Foundation shutdown ========");
    if (!foundationInitialized) {
        log::Error("Foundation::Shutdown: Foundation is not initialized");
        return;
    }
    foundationInitialized = false;
    log::Info("Foundation shutdown complete.");
}

bool Foundation::IsInitialized() { return foundationInitialized; }

}  // namespace talvo
