#pragma once
// Mesa keeps compiled shaders in a disk cache whose index it maps into memory. It makes that index
// file at its full size without writing it, so on a full disk the first shader it stores faults
// (SIGBUS) in the middle of drawing; under a file-size limit the resize alone ends the process.
// Before OpenGL loads, the program gives the index its blocks itself; when it cannot (a full disk,
// a file-size limit, a folder it cannot make) it turns the cache off for this run instead. The
// driver takes both through the environment and prints nothing about them; a choice the user made
// there ("MESA_SHADER_CACHE_DISABLE") is kept.

#include <string>

namespace talvo::platform {

inline constexpr const char* kShaderCacheDisableVariable = "MESA_SHADER_CACHE_DISABLE";

enum class ShaderCacheDecision {
    LeftToUser,  // the environment already says whether to cache
    Ready,       // the index has all its blocks: storing shaders cannot fault
    TurnedOff,   // the cache cannot grow; it is off for this run
};

// The folder Mesa keeps its shader cache in, as the environment and the user's home folder say;
// empty when the driver would make none.
std::string DriverShaderCacheFolder();

// Call before OpenGL is loaded.
ShaderCacheDecision PrepareDriverShaderCache();

}  // namespace talvo::platform
