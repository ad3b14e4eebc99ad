/*
 * Copies single files into place, and vets and creates the install folder. A copy goes through a
 * temporary file beside its target and takes the real name only after its bytes and mode are
 * written out; a failure up to the rename removes the temporary file. A full disk is told apart
 * from other failures so the caller can say which it was. Creating folders also moves the shared
 * CurrentFolder.
 */
#include "installer/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "installer/install_state.h"
#include "platform/atomic_file.h"

namespace qv::installer {
namespace fs = std::filesystem;
namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    // Gives up ownership, so the destructor can't close the same number again after it may have
    // been reused.
    int Release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_;
};

// An exhausted user quota counts as a full disk.
bool IsFull(int err) { return err == ENOSPC || err == EDQUOT; }

}  // namespace

CopyOutcome InstallOneFile(const fs::path& source, const fs::path& destination) {
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) return CopyOutcome::Failed;
    struct stat st {};
    if (::fstat(in.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return CopyOutcome::Failed;

    // The temporary file sits in the destination's own folder because rename cannot cross file
    // systems.
    std::string tmpl = (destination.parent_path() /
                        ("." + destination.filename().string() + ".XXXXXX"))
                           .string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    Fd out(::mkostemp(name.data(), O_CLOEXEC));
    if (out.Get() < 0) return IsFull(errno) ? CopyOutcome::OutOfSpace : CopyOutcome::Failed;
    fs::path tmp(name.data());

    // err comes in by value, since close and unlink may overwrite errno before it is judged.
    auto fail = [&](int err) {
        ::close(out.Release());
        ::unlink(tmp.c_str());
        return IsFull(err) ? CopyOutcome::OutOfSpace : CopyOutcome::Failed;
    };
    std::vector<char> buf(1 << 16);
    for (;;) {
        ssize_t n = ::read(in.Get(), buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            // write may take fewer bytes than offered: after 40000 of 65536, the next call offers
            // the remaining 25536.
            ssize_t w = ::write(out.Get(), buf.data() + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return fail(errno);
            }
            done += w;
        }
    }
    // The game's program must stay a program.
    if (::fchmod(out.Get(), st.st_mode & 0777) != 0) return fail(errno);
    // Without this flush the new name could reach the disk before the contents do.
    if (::fsync(out.Get()) != 0) return fail(errno);
    // Some file systems report a delayed write error only here, so the copy doesn't count until
    // close succeeds.
    if (::close(out.Release()) != 0) return fail(errno);
    if (::rename(tmp.c_str(), destination.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return IsFull(err) ? CopyOutcome::OutOfSpace : CopyOutcome::Failed;
    }
    // The rename lives in the folder: flush it, or a power cut can take the copy back.
    if (!platform::SyncFolder(destination.parent_path())) return IsFull(errno) ? CopyOutcome::OutOfSpace : CopyOutcome::Failed;
    return CopyOutcome::Copied;
}

PathProblem CheckInstallPath(std::string_view path) {
    // A drive is a root folder: every path from "/" lies on one, and nothing else names one.
    if (path.empty()) return PathProblem::NoDrive;
    if (path[0] != '/') return PathProblem::NotFromRoot;
    // The folder may not exist yet, so the nearest existing level above it is tested for being a
    // writable folder.
    fs::path at = NearestExistingFolder(fs::path(std::string(path)));
    std::error_code ec;
    if (!fs::is_directory(at, ec) || ::access(at.c_str(), W_OK | X_OK) != 0)
        return PathProblem::DriveUnusable;
    for (char c : path.substr(1)) {
        // The cast keeps UTF-8 bytes of 0x80 and up acceptable; as signed char they would be
        // negative and so below 0x20.
        if (std::string_view(".:;<>?|*\\\"").find(c) != std::string_view::npos ||
            (unsigned char)c < 0x20 || c == 0x7F)
            return PathProblem::BadCharacter;
    }
    return PathProblem::None;
}

fs::path NearestExistingFolder(const fs::path& path) {
    std::error_code ec;
    fs::path at = path;
    while (!fs::exists(at, ec) && at.has_relative_path()) at = at.parent_path();
    return at;
}

bool MakeFolderLevels(std::string_view path) {
    auto level = [](const std::string& p) {
        std::error_code ec;
        if (!fs::is_directory(p, ec) && !fs::create_directory(p, ec)) return false;
        CurrentFolder = p;
        return true;
    };
    // Index 0 is the root slash and 1 lies in the first name. For /a/b/c the loop makes /a and
    // /a/b, and the call after it makes /a/b/c.
    for (size_t i = 2; i < path.size(); ++i)
        if (path[i] == '/' && !level(std::string(path.substr(0, i)))) return false;
    return level(std::string(path));
}

}  // namespace qv::installer
