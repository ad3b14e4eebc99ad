#pragma once
// The steps by which the game replaces or removes a file, each of which the file system can
// refuse. Every write path asks here before each step, so a test can make any one of them fail
// (or stop dead, as a crash would) and check that nothing is lost.
#include <cerrno>

namespace qv::platform {

enum class FileStep { Open, Write, Sync, Close, Chmod, Rename, Unlink, SyncFolder };

// Stops the write where it stands, leaving whatever it made behind, as a crash would.
inline constexpr int kFileCrash = -1;

// Counts the step; 0 lets it run, an errno value fails it, kFileCrash abandons the write.
int FileStepFault(FileStep step);

// Test seam: the n-th step from now (counting from 0) gives `result`; a negative n clears it.
void SetFileFault(int n, int result);
// Steps counted since the last SetFileFault.
int FileStepsCounted();

}  // namespace qv::platform
