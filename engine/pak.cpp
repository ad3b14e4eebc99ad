#include "engine/pak.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "engine/memory.h"
#include "platform/byte_reader.h"
#include "platform/paths.h"
#include "platform/sjis.h"

namespace qv {
namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxFolder = 7;
constexpr size_t kLzssGroupBytes = 17;    // a flag byte and eight two-byte references
constexpr size_t kLzssGroupOutput = 144;  // eight references of the longest length

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct PakArchive {
    std::string folder;    // empty: record unused
    std::string packName;  // folder + ".pak"
    fs::path file;         // where the pack file was found
    int32_t count = 0;
    MemBlock directory;  // count entries, names already unscrambled
    FilePtr stream;      // held open while the directory is loaded
    uint64_t size = 0;
};

}  // namespace

struct PakFile {
    std::string name;  // lower-cased path; empty: slot free
    PakArchive* archive = nullptr;
    int32_t entry = -1;
    MemBlock member;
    size_t length = 0;
    size_t pos = 0;
    FilePtr stream;  // plain files only
    bool plain = false;
    bool inUse = false;  // the plain-file record
    bool text = false;   // "rt"; plain files are read as they are on disk all the same
};

namespace {

struct PakState {
    // The block table must outlive the blocks held here when the program ends.
    PakState() { platform::GlobalBlockCount(); }
    std::array<PakFile, kPakSlotCount> slots;
    PakFile plainFile;
    std::array<PakArchive, kPakArchiveCount> archives;
};

PakState& State() {
    static PakState state;
    return state;
}

bool IsOpen(PakHandle h) {
    if (!h) return false;
    auto& st = State();
    if (h == &st.plainFile) return st.plainFile.inUse;
    for (auto& s : st.slots)
        if (h == &s) return !s.name.empty();
    return false;
}

// The caller's path up to any zero byte, as a C string would end it.
std::string_view CPath(std::string_view path) {
    return path.substr(0, path.find('\0'));
}

std::string LowerPath(std::string_view path) {
    return platform::SjisLower(CPath(path));
}

PakFile* FindOpenSlot(const std::string& lower) {
    for (auto& s : State().slots)
        if (!s.name.empty() && s.name == lower) return &s;
    return nullptr;
}

void ResetSlot(PakFile& f) {
    f.name.clear();
    f.archive = nullptr;
    f.entry = -1;
    f.member.Reset();
    f.length = 0;
    f.pos = 0;
    f.stream.reset();
    f.plain = false;
    f.inUse = false;
    f.text = false;
}

std::optional<uint64_t> FileSize(std::FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return std::nullopt;
    long size = std::ftell(f);
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) return std::nullopt;
    return uint64_t(size);
}

FilePtr OpenForRead(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return nullptr;
    return FilePtr(std::fopen(p.c_str(), "rb"));
}

bool ReadExactly(std::FILE* f, uint8_t* dst, size_t n) {
    return n == 0 || std::fread(dst, 1, n, f) == n;
}

enum class ArchiveLoad { Loaded, NoPackFile, Refused };

// Reads the directory of folder.pak; a count the file cannot hold refuses the pack file.
ArchiveLoad LoadArchive(const std::string& folder, PakArchive*& out) {
    std::string packName = folder + ".pak";
    auto where = platform::ResolveGamePath(packName);
    if (!where) return ArchiveLoad::NoPackFile;
    FilePtr f = OpenForRead(*where);
    if (!f) return ArchiveLoad::NoPackFile;

    PakArchive* rec = nullptr;
    for (auto& a : State().archives) {
        if (a.folder.empty()) {
            rec = &a;
            break;
        }
    }
    if (!rec) return ArchiveLoad::Refused;

    auto size = FileSize(f.get());
    std::array<uint8_t, 4> head{};
    if (!size || *size < head.size() || !ReadExactly(f.get(), head.data(), head.size()))
        return ArchiveLoad::Refused;
    int32_t count = int32_t(platform::GetU32(head.data()));
    if (count < 0 || uint64_t(count) > (*size - head.size()) / kPakEntrySize)
        return ArchiveLoad::Refused;

    MemBlock dir{size_t(count) * kPakEntrySize};
    if (!ReadExactly(f.get(), dir.Data(), dir.Size())) return ArchiveLoad::Refused;
    for (size_t j = 0; j < size_t(count); ++j) {
        uint8_t* name = dir.Data() + j * kPakEntrySize;
        for (size_t i = 0; i < kPakNameSize; ++i) name[i] = uint8_t(name[i] - i - j);
    }

    rec->folder = folder;
    rec->packName = std::move(packName);
    rec->file = *where;
    rec->count = count;
    rec->directory = std::move(dir);
    rec->stream = std::move(f);
    rec->size = *size;
    out = rec;
    return ArchiveLoad::Loaded;
}

PakArchive* FindArchive(const std::string& folder) {
    for (auto& a : State().archives)
        if (!a.folder.empty() && a.folder == folder) return &a;
    return nullptr;
}

// A name fills all 32 bytes when it has no terminator.
std::string_view EntryName(const uint8_t* entry) {
    const char* s = reinterpret_cast<const char*>(entry);
    return {s, ::strnlen(s, kPakNameSize)};
}

int32_t FindEntry(const PakArchive& a, std::string_view member) {
    for (int32_t j = 0; j < a.count; ++j)
        if (EntryName(a.directory.Data() + size_t(j) * kPakEntrySize) == member) return j;
    return -1;
}

// Where entry j's bytes lie and how it decodes; nullopt when the entry does not fit the pack file.
struct MemberPlace {
    int32_t offset, stored, full;
    bool compressed;
};

std::optional<MemberPlace> PlaceOf(const PakArchive& a, int32_t j) {
    platform::ByteReader r(
        std::span<const uint8_t>(a.directory.Data() + size_t(j) * kPakEntrySize, kPakEntrySize));
    r.Skip(kPakEntryOffset);
    MemberPlace m{r.I32(), r.I32(), r.I32(), r.I32() != 0};
    if (m.offset < 0 || m.stored < 0 || m.full < 0 || !a.stream) return std::nullopt;
    uint64_t readSize = m.compressed ? uint64_t(m.stored) : uint64_t(m.full);
    if (uint64_t(m.offset) + readSize > a.size) return std::nullopt;
    if (m.compressed && uint64_t(m.full) > LzssMaxDecodedSize(uint64_t(m.stored))) return std::nullopt;
    return m;
}

// Reads and decodes the member into out, which holds its full size: a stored member straight
// from the pack file, a packed one through one buffer of its stored bytes.
bool ReadMember(PakArchive& a, const MemberPlace& m, std::span<uint8_t> out) {
    std::FILE* f = a.stream.get();
    if (std::fseek(f, long(m.offset), SEEK_SET) != 0) return false;
    if (!m.compressed) return ReadExactly(f, out.data(), out.size());
    static std::vector<uint8_t> packed;  // one member is read at a time; kept for the next
    packed.resize(size_t(m.stored));
    if (!ReadExactly(f, packed.data(), packed.size())) return false;
    LzssDecode(packed, out);
    return true;
}

// Reads and decodes entry j into the slot; false when the entry does not fit the pack file.
bool LoadMember(PakArchive& a, int32_t j, PakFile& slot) {
    auto place = PlaceOf(a, j);
    if (!place) return false;
    MemBlock member{size_t(place->full)};
    if (!ReadMember(a, *place, member.Span())) return false;
    slot.archive = &a;
    slot.entry = j;
    slot.member = std::move(member);
    slot.length = size_t(place->full);
    slot.pos = 0;
    return true;
}

PakHandle OpenPlainFile(std::string_view path, std::string_view mode) {
    PakFile& p = State().plainFile;
    if (p.inUse) return nullptr;
    auto where = platform::ResolveGamePath(CPath(path));
    if (!where) return nullptr;
    FilePtr f = OpenForRead(*where);  // the layer only ever reads
    if (!f) return nullptr;
    auto size = FileSize(f.get());
    if (!size) return nullptr;
    ResetSlot(p);
    p.stream = std::move(f);
    p.length = size_t(*size);
    p.plain = true;
    p.inUse = true;
    p.text = mode.size() > 1 && mode[1] == 't';
    return &p;
}

// The byte just before the position, -1 at the start.
int PrevByte(PakFile& h) {
    if (h.pos == 0) return -1;
    if (!h.plain) return h.member.Data()[h.pos - 1];
    std::fseek(h.stream.get(), long(h.pos - 1), SEEK_SET);
    return std::fgetc(h.stream.get());  // leaves the stream at the position again
}

int NextByte(PakFile& h) {
    if (h.pos >= h.length) return -1;
    int c = h.plain ? std::fgetc(h.stream.get()) : h.member.Data()[h.pos];
    if (c >= 0) ++h.pos;
    return c;
}

}  // namespace

namespace {

// Copies a reference of len bytes that starts dist bytes back, in the careful form: only as much
// as the output holds, bytes in front of the output read as the window's zero start, and a
// reference may read what it has just written.
size_t CopyReference(uint8_t* out, size_t op, size_t cap, size_t dist, size_t len) {
    size_t n = std::min(len, cap - op);
    for (size_t k = 0; k < n; ++k) out[op + k] = op + k >= dist ? out[op + k - dist] : 0;
    return op + n;
}

// How far back a reference to ring position p reaches when the next byte goes to output
// position op: the ring position of output byte i is (start + i) mod size, and a distance of 0
// is the byte the ring is about to overwrite, a whole ring back.
size_t ReferenceDistance(size_t op, size_t p) {
    size_t d = (kLzssRingStart + op - p) & (kLzssRingSize - 1);
    return d ? d : kLzssRingSize;
}

}  // namespace

// The output is the window: a reference reads the bytes it names straight from what was already
// decoded, and positions before the first byte hold the ring's starting zeros.
size_t LzssDecode(std::span<const uint8_t> in, std::span<uint8_t> out) {
    const uint8_t* src = in.data();
    const size_t size = in.size();
    uint8_t* dst = out.data();
    const size_t cap = out.size();
    size_t ip = 0, op = 0;
    // With three whole groups of input and their output's room ahead, a group is decoded
    // without bounds checks, runs of literals are copied 8 bytes at a time and references 18.
    // The bytes a wide copy writes past its end (at most 15) are always overwritten by the next
    // two groups, which write at least 16 bytes, so the output is the same as byte by byte.
    constexpr size_t kAhead = 3;
    while (op < cap && ip < size) {
        if (size - ip >= kAhead * kLzssGroupBytes && cap - op >= kAhead * kLzssGroupOutput) {
            unsigned flags = src[ip++];
            int bits = 8;
            while (bits > 0) {
                // A run of literals goes over 8 bytes at a time; what lands past the run is
                // written again by what follows, as for the wide copies.
                int run = std::countr_one(flags);
                if (run) {
                    std::memcpy(dst + op, src + ip, 8);
                    op += size_t(run);
                    ip += size_t(run);
                    flags >>= run;
                    bits -= run;
                    if (bits == 0) break;
                }
                uint8_t b0 = src[ip], b1 = src[ip + 1];
                ip += 2;
                flags >>= 1;
                --bits;
                size_t len = (b1 & 0x0F) + kLzssMinMatch;
                size_t dist = ReferenceDistance(op, b0 + (size_t(b1 & 0xF0) << 4));
                if (op >= dist) {
                    uint8_t* to = dst + op;
                    const uint8_t* from = to - dist;
                    if (dist >= 16) {
                        std::memcpy(to, from, 16);
                        std::memcpy(to + 16, from + 16, 2);
                    } else if (dist >= 8) {
                        std::memcpy(to, from, 8);
                        std::memcpy(to + 8, from + 8, 8);
                        std::memcpy(to + 16, from + 16, 2);
                    } else if (dist == 1) {
                        std::memset(to, *from, 18);
                    } else {
                        for (size_t k = 0; k < len; ++k) to[k] = from[k];
                    }
                    op += len;
                } else {
                    op = CopyReference(dst, op, cap, dist, len);
                }
            }
            continue;
        }
        unsigned flags = src[ip++];
        for (int bit = 0; bit < 8 && op < cap; ++bit, flags >>= 1) {
            if (flags & 1) {
                if (ip >= size) return op;
                dst[op++] = src[ip++];
                continue;
            }
            if (ip + 1 >= size) return op;
            uint8_t b0 = src[ip], b1 = src[ip + 1];
            ip += 2;
            size_t len = (b1 & 0x0F) + kLzssMinMatch;
            op = CopyReference(dst, op, cap, ReferenceDistance(op, b0 + (size_t(b1 & 0xF0) << 4)), len);
        }
    }
    return op;
}

uint64_t LzssMaxDecodedSize(uint64_t streamBytes) {
    return (streamBytes / kLzssGroupBytes + 1) * kLzssGroupOutput;
}

void PakInit() {
    auto& st = State();
    for (auto& s : st.slots) ResetSlot(s);
    ResetSlot(st.plainFile);
    for (auto& a : st.archives) a = PakArchive{};
}

void PakFreeAll() {
    for (auto& a : State().archives) a = PakArchive{};
}

namespace {

PakFile* FreeSlot() {
    for (auto& s : State().slots)
        if (s.name.empty()) return &s;
    return nullptr;
}

enum class Lookup { Member, Plain, Missing };

// Which pack member a lower-cased path names, or that it is read as a plain file.
Lookup LookUp(const std::string& lower, PakArchive*& archive, int32_t& entry) {
    // A folder name longer than a pack file can be named after goes to the plain file.
    size_t sep = platform::SjisFind(lower, '\\');
    if (sep == std::string::npos || sep == 0 || sep > kMaxFolder) return Lookup::Plain;
    std::string folder = lower.substr(0, sep);
    archive = FindArchive(folder);
    if (!archive) {
        switch (LoadArchive(folder, archive)) {
            case ArchiveLoad::Loaded:
                break;
            case ArchiveLoad::NoPackFile:
                return Lookup::Plain;
            case ArchiveLoad::Refused:
                return Lookup::Missing;
        }
    }
    entry = FindEntry(*archive, std::string_view(lower).substr(sep + 1));
    return entry < 0 ? Lookup::Missing : Lookup::Member;
}

}  // namespace

PakHandle PakOpen(std::string_view path, std::string_view mode) {
    std::string lower = LowerPath(path);
    if (lower.empty() || lower.size() > kPakMaxPath) return nullptr;
    if (PakFile* open = FindOpenSlot(lower)) return open;

    PakFile* slot = FreeSlot();
    if (!slot) return nullptr;
    PakArchive* archive = nullptr;
    int32_t j = -1;
    switch (LookUp(lower, archive, j)) {
        case Lookup::Plain:
            return OpenPlainFile(path, mode);
        case Lookup::Missing:
            return nullptr;
        case Lookup::Member:
            break;
    }
    if (!LoadMember(*archive, j, *slot)) {
        ResetSlot(*slot);
        return nullptr;
    }
    slot->name = std::move(lower);
    slot->text = mode.size() > 1 && mode[1] == 't';
    return slot;
}

void PakClose(PakHandle h) {
    if (IsOpen(h)) ResetSlot(*h);
}

size_t PakRead(void* dst, size_t itemSize, size_t itemCount, PakHandle h) {
    if (!IsOpen(h) || h->pos >= h->length) return 0;
    size_t left = h->length - h->pos;
    size_t n = 0;
    if (__builtin_mul_overflow(itemSize, itemCount, &n) || n > left) n = left;
    if (n == 0 || !dst) return 0;
    if (h->plain) {
        size_t got = std::fread(dst, 1, n, h->stream.get());
        h->pos += got;
        return got;
    }
    std::memcpy(dst, h->member.Data() + h->pos, n);
    h->pos += n;
    return n;
}

int PakSeek(PakHandle h, long offset, int whence) {
    if (!IsOpen(h)) return 0;
    long base = 0, target = 0;
    bool over = false;
    switch (whence) {
        case 0:
            target = offset;
            break;
        case 1:
            base = long(h->pos);
            over = __builtin_add_overflow(base, offset, &target);
            break;
        case 2:
            base = long(h->length);
            over = __builtin_sub_overflow(base, offset, &target);
            break;
        default:
            return 0;
    }
    if (over) target = (whence == 1) == (offset > 0) ? long(h->length) : 0;
    if (target < 0) target = 0;
    if (size_t(target) > h->length) target = long(h->length);
    h->pos = size_t(target);
    if (h->plain) std::fseek(h->stream.get(), target, SEEK_SET);
    return 0;
}

long PakTell(PakHandle h) {
    return IsOpen(h) ? long(h->pos) : 0;
}

namespace {

// The text-mode line read both the handles and in-memory bytes share; next() gives -1 at the end.
template <class Next>
char* GetsLine(char* buf, int n, int prev, Next next) {
    if (n < 0) {
        buf[0] = 0;
        return buf;
    }
    long i = 0;
    while (i <= long(n)) {
        int c = next();
        if (c < 0) return nullptr;
        if (c == '\r') {
            buf[i++] = '\n';
        } else if (c == '\n') {
            buf[i++] = prev == '\r' ? 0 : '\n';
            break;
        } else {
            buf[i++] = char(c);
        }
        prev = c;
    }
    buf[i] = 0;
    return buf;
}

}  // namespace

char* PakGets(char* buf, int n, PakHandle h) {
    if (!IsOpen(h) || !buf) return nullptr;
    return GetsLine(buf, n, PrevByte(*h), [h] { return NextByte(*h); });
}

char* GetsFromBytes(char* buf, int n, std::span<const uint8_t> bytes, size_t& pos) {
    if (!buf) return nullptr;
    if (pos > bytes.size()) pos = bytes.size();
    int prev = pos > 0 ? bytes[pos - 1] : -1;
    return GetsLine(buf, n, prev, [&] { return pos < bytes.size() ? int(bytes[pos++]) : -1; });
}

void PakRewind(PakHandle h) {
    if (!IsOpen(h)) return;
    h->pos = 0;
    if (h->plain) std::rewind(h->stream.get());
}

std::optional<std::vector<uint8_t>> PakReadWhole(std::string_view path) {
    // A file the caller already holds open is read without disturbing its position.
    std::string lower = LowerPath(path);
    PakFile* held = FindOpenSlot(lower);
    if (!held && !lower.empty() && lower.size() <= kPakMaxPath && FreeSlot()) {
        // A pack member goes straight from the pack file into the bytes returned.
        PakArchive* archive = nullptr;
        int32_t j = -1;
        switch (LookUp(lower, archive, j)) {
            case Lookup::Missing:
                return std::nullopt;
            case Lookup::Member: {
                auto place = PlaceOf(*archive, j);
                if (!place) return std::nullopt;
                std::vector<uint8_t> bytes(size_t(place->full));
                if (!ReadMember(*archive, *place, bytes)) return std::nullopt;
                return bytes;
            }
            case Lookup::Plain:
                break;
        }
    }
    PakHandle h = held ? held : PakOpen(path, "rb");
    if (!h) return std::nullopt;
    size_t keep = h->pos;
    std::vector<uint8_t> bytes(h->length);
    PakRewind(h);
    size_t got = PakRead(bytes.data(), 1, bytes.size(), h);
    bytes.resize(got);
    if (held) {
        PakSeek(h, long(keep), 0);
    } else {
        PakClose(h);
    }
    return bytes;
}

}  // namespace qv
