/*
 * Draws random folder names under the system's temporary folder until one can be created, and owns
 * that folder for the object's lifetime.
 */
#pragma once
// A fresh folder for one test, removed with everything in it afterwards.
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace qv::test {

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        auto base = std::filesystem::temp_directory_path();
        for (;;) {
            path_ = base / ("qv-test-" + std::to_string(rd()));
            std::error_code ec;
            // False for a folder that already exists, so a name in use leads to another draw.
            if (std::filesystem::create_directory(path_, ec)) break;
        }
    }
    ~TempDir() {
        // The error_code form keeps a failed removal from throwing out of a destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace qv::test
