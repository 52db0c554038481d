#pragma once
// The online asset ids of the shared symbol library's SWFs.

#include <string>

namespace talvo::viewer {

// Reads the id's leading decimal digits (none read as 0) and looks the number up.
bool IsSymbolLibraryAsset(const std::string& onlineAssetId);

}  // namespace talvo::viewer
