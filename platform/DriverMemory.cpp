/*
 * Does nothing but call UseProgramMalloc from the foundation layer.
 */
#include "platform/DriverMemory.h"

#include "foundation/base/ProgramMalloc.h"

namespace talvo::platform {

void KeepFrameMemoryMapped() { UseProgramMalloc(); }

}  // namespace talvo::platform
