#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it at the end.

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace talvo::test {

class TempFolder {
public:
    TempFolder() : TempFolder(std::filesystem::temp_directory_path().string()) {}
    // Below `base` instead; Path() is empty when the folder cannot be made there.
    explicit TempFolder(const std::string& base) {
        std::string pattern = base + "/talvo-test-XXXXXX";
        path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

    // Creates missing folders of `name` first.
    std::string WriteFile(const std::string& name, const std::string& content) const {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(File(name)).parent_path(), ignored);
        std::ofstream(File(name), std::ios::binary) << content;
        return File(name);
    }
    std::string ReadFile(const std::string& name) const {
        std::ifstream in(File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string path_;
};

}  // namespace talvo::test
