#pragma once
// The job-system part of the engine's start parameters. Only number_of_workers is acted on here;
// the other members are carried for hosts that run workers elsewhere.

#include <cstdint>
#include <string>
#include <unordered_map>

namespace talvo {

struct JobSystemParams {
    int32_t number_of_workers = 1;
    std::string worker_name;
    bool allow_cors = false;
    std::unordered_map<std::string, int32_t> emscripten_module;
    std::string worker_url_prefix;
    std::unordered_map<std::string, std::string> file_to_url_map;
};

}  // namespace talvo
