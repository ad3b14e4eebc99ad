/*
 * Each file operation goes through Step, which first asks FileStepFault whether to fail or abandon
 * it. WriteFileAtomically clears old temporaries, fills a new one, renames it over the target and
 * ends in SyncFolder; RemoveFileDurably unlinks and ends there too. The fault settings and the
 * counter are shared globals, so steps are numbered across calls until SetFileFault restarts the
 * count.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "platform/file_faults.h"

namespace qv::platform {

namespace {

// -1 matches no step, since gSteps counts up from 0.
int gFaultAt = -1;
int gFaultResult = 0;
int gSteps = 0;

constexpr std::string_view kTempMark = ".qvtmp-";

// Runs one step unless a fault is injected there: true when it succeeded. A crash sets
// `crashed`, so the caller leaves everything as it is.
template <typename F>
bool Step(FileStep step, bool& crashed, F&& run) {
    // Steps after a crash are neither run nor counted.
    if (crashed) return false;
    const int fault = FileStepFault(step);
    if (fault == kFileCrash) {
        crashed = true;
        return false;
    }
    if (fault != 0) {
        errno = fault;
        return false;
    }
    return run();
}

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    // A short write moves `done` on and the loop sends the rest; a signal before any byte went out
    // just repeats the call.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// The mode a new file gets: the usual one under the umask, as an editor would give it.
mode_t NewFileMode() {
    // The mask can only be read by setting it, so it is put straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A mask of 022 gives 0644.
    return 0666 & ~mask;
}

// Temporaries of `file` that an earlier write left behind when it was cut off.
void RemoveLeftovers(const std::filesystem::path& folder, const std::string& name) {
    std::error_code ec;
    const std::string prefix = name + std::string(kTempMark);
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string other = it->path().filename().string();
        // mkstemp fills in six characters, so for "save" the name "save.qvtmp-a1B2c3" matches and
        // a longer one is left alone.
        if (other.size() == prefix.size() + 6 && other.starts_with(prefix)) {
            std::error_code removeEc;
            std::filesystem::remove(it->path(), removeEc);
        }
    }
}

}  // namespace

int FileStepFault(FileStep) {
    const int n = gSteps++;
    return n == gFaultAt ? gFaultResult : 0;
}

// A write that succeeds counts Open 0, Write 1, Chmod 2, Sync 3, Close 4, Rename 5 and SyncFolder
// 6, so n = 5 hits the rename. After a failed Write, Close is step 2.
void SetFileFault(int n, int result) {
    gFaultAt = n;
    gFaultResult = result;
    gSteps = 0;
}

int FileStepsCounted() { return gSteps; }

bool SyncFolder(const std::filesystem::path& folder) {
    bool crashed = false;
    return Step(FileStep::SyncFolder, crashed, [&] {
        const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (dir < 0) return false;
        const bool ok = ::fsync(dir) == 0;
        ::close(dir);
        return ok;
    });
}

bool WriteFileAtomically(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    const std::string name = file.filename().string();
    RemoveLeftovers(folder, name);

    struct stat old {};
    // mkstemp creates the file readable by its owner alone, so the mode is worked out here and set
    // by fchmod. The mask 07777 drops the file type bits.
    const mode_t mode = ::stat(file.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
    std::string tmp = (folder / (name + std::string(kTempMark) + "XXXXXX")).string();
    bool crashed = false;
    int fd = -1;
    if (!Step(FileStep::Open, crashed, [&] { return (fd = ::mkstemp(tmp.data())) >= 0; })) return false;
    // The data must reach the disk before the rename, or a power cut could leave the new name on
    // incomplete contents.
    bool ok = Step(FileStep::Write, crashed, [&] { return WriteAll(fd, bytes); }) &&
              Step(FileStep::Chmod, crashed, [&] { return ::fchmod(fd, mode) == 0; }) &&
              Step(FileStep::Sync, crashed, [&] { return ::fsync(fd) == 0; });
    if (crashed) return false;  // the descriptor and the temporary stay, as after a crash
    bool ran = false;
    // Runs even when an earlier step failed, so the descriptor is released; `ran` tells a real
    // close from an injected failure.
    const bool closed = Step(FileStep::Close, crashed, [&] {
        ran = true;
        return ::close(fd) == 0;
    });
    if (crashed) return false;
    if (!ran) ::close(fd);  // an injected failure still lets the descriptor go
    // A close can report a late write error, so its failure also blocks the rename.
    ok = ok && closed && Step(FileStep::Rename, crashed, [&] { return ::rename(tmp.c_str(), file.c_str()) == 0; });
    if (crashed) return false;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // The new file is already in place here; false means only that the rename may not survive a
    // power cut.
    return SyncFolder(folder);
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view text) {
    return WriteFileAtomically(file, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool RemoveFileDurably(const std::filesystem::path& file) {
    bool crashed = false;
    // A file that does not exist fails the unlink, giving false without a folder flush.
    if (!Step(FileStep::Unlink, crashed, [&] { return ::unlink(file.c_str()) == 0; })) return false;
    return SyncFolder(file.parent_path());
}

}  // namespace qv::platform
