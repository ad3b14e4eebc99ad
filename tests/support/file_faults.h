#pragma once
// Fails every file step of one write in turn, with EIO, with ENOSPC and as a crash, and checks
// that nothing is lost: the file is the old one byte for byte or the new one whole, a failure
// is reported whenever the old one stays, and nothing is left behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/file_faults.h"

namespace qv::test {

inline std::vector<uint8_t> FileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::set<std::string> FolderNames(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

struct FileFaultCase {
    std::filesystem::path file;
    std::vector<uint8_t> oldBytes;
    std::function<bool()> write;                                  // true when it reports success
    std::function<bool(const std::vector<uint8_t>&)> isNew;       // the new file, whole
};

inline void ExpectNothingLostAtAnyFault(const FileFaultCase& c) {
    using platform::SetFileFault;
    auto restore = [&] {
        std::ofstream(c.file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.oldBytes.data()), std::streamsize(c.oldBytes.size()));
    };
    restore();
    const auto before = FolderNames(c.file.parent_path());
    SetFileFault(-1, 0);
    ASSERT_TRUE(c.write());
    const int steps = platform::FileStepsCounted();
    ASSERT_GT(steps, 0);
    ASSERT_TRUE(c.isNew(FileBytes(c.file)));

    for (int i = 0; i < steps; ++i) {
        for (int result : {EIO, ENOSPC, platform::kFileCrash}) {
            const std::string at = "step " + std::to_string(i) + " result " + std::to_string(result);
            restore();
            SetFileFault(i, result);
            const bool reported = c.write();
            SetFileFault(-1, 0);
            const auto now = FileBytes(c.file);
            const bool old = now == c.oldBytes;
            EXPECT_TRUE(old || c.isNew(now)) << at;
            if (old) {
                EXPECT_FALSE(reported) << at;
            }
            if (result != platform::kFileCrash) {
                EXPECT_EQ(FolderNames(c.file.parent_path()), before) << at << ": something left behind";
            } else {
                // What the crash left is cleared by the next write of the same file.
                restore();
                EXPECT_TRUE(c.write()) << at;
                EXPECT_TRUE(c.isNew(FileBytes(c.file))) << at;
                EXPECT_EQ(FolderNames(c.file.parent_path()), before) << at << ": a crash's leftover stayed";
            }
        }
    }
}

}  // namespace qv::test
