/*
 * Builds pack files in memory and reads them back for the pack commands. A pack is a 32-bit member
 * count, a directory of fixed-size entries with scrambled names, then the member bodies in
 * directory order. The writer reserves the whole directory first and fills each entry as its body
 * is appended, so a body's offset is the buffer's size at that moment. Reading takes two steps:
 * the directory becomes a list of entries, then one entry and the same pack bytes give a member's
 * contents.
 */
#include "tools/gamedata/pak_writer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "engine/pak.h"
#include "platform/byte_reader.h"
#include "platform/sjis.h"
#include "tools/gamedata/files.h"
#include "tools/gamedata/lzss.h"

namespace qv::gamedata {
namespace {

// Returning nullopt_t lets a failing caller set the reason and return in one statement, whatever
// its optional holds. A null error drops the reason.
std::nullopt_t Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<uint8_t>> WritePak(const std::vector<PakMember>& members,
                                             std::string* error) {
    // The limit is the largest signed 32-bit value, because the reader takes offsets and sizes as
    // int32_t and refuses negative ones.
    constexpr uint64_t kMaxFile = 0x7FFFFFFF;
    uint64_t dirEnd = 4 + kPakEntrySize * uint64_t(members.size());
    if (dirEnd > kMaxFile) return Fail(error, "too many members");
    std::vector<uint8_t> out(size_t(dirEnd), 0);
    platform::PutU32(out.data(), uint32_t(members.size()));
    std::set<std::string> seen;
    for (size_t j = 0; j < members.size(); ++j) {
        const PakMember& m = members[j];
        // Lower-casing comes before the repeat check, so "A.BIN" and "a.bin" collide. The length
        // limit leaves at least one zero after the name, which is where the reader stops; a zero
        // inside the name would cut it short there.
        std::string name = platform::SjisLower(m.name);
        if (name.empty() || name.size() >= kPakNameSize || name.find('\0') != std::string::npos)
            return Fail(error, "member name must be 1 to 31 bytes: " + m.name);
        if (!seen.insert(name).second) return Fail(error, "member name repeats: " + name);

        std::vector<uint8_t> packed;
        bool compressed = m.store == PakStore::Compressed;
        // With Smaller, the packed form must be strictly smaller: 100 bytes that pack to 100 stay
        // stored. Compressed keeps the packed form even when it is larger, and Stored never runs
        // the encoder.
        if (m.store != PakStore::Stored) {
            packed = LzssEncode(m.bytes);
            compressed = compressed || packed.size() < m.bytes.size();
        }
        const std::vector<uint8_t>& body = compressed ? packed : m.bytes;
        // The full size is checked on its own because a member can pack small and still be too
        // long for its size field.
        if (out.size() + body.size() > kMaxFile || m.bytes.size() > kMaxFile)
            return Fail(error, "pack file too large");

        // This pointer is taken anew for each member, since appending a body may move the buffer.
        // The entry is also filled before the append, while out.size() is still the body's start.
        uint8_t* e = out.data() + 4 + kPakEntrySize * j;
        // Every one of the 32 name bytes is scrambled, the padding too.
        for (size_t i = 0; i < kPakNameSize; ++i)
            e[i] = PakScrambleByte(i < name.size() ? uint8_t(name[i]) : 0, i, j);
        platform::PutU32(e + kPakEntryOffset, uint32_t(out.size()));
        platform::PutU32(e + kPakEntryStoredSize, uint32_t(body.size()));
        platform::PutU32(e + kPakEntryFullSize, uint32_t(m.bytes.size()));
        platform::PutU32(e + kPakEntryCompressed, compressed ? 1 : 0);
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

std::optional<std::vector<PakListing>> ReadPakDirectory(const std::vector<uint8_t>& pak) {
    platform::ByteReader r(pak);
    int32_t count = r.I32();
    // Dividing the remaining bytes by the entry size bounds the count without a multiplication,
    // before any entry is read.
    if (!r.Ok() || count < 0 || uint64_t(count) > r.Remaining() / kPakEntrySize)
        return std::nullopt;
    std::vector<PakListing> list;
    for (size_t j = 0; j < size_t(count); ++j) {
        auto raw = r.View(kPakNameSize);
        std::string name;
        for (size_t i = 0; i < kPakNameSize; ++i) {
            // Undoes the scrambling by subtracting the byte's position and the entry's index,
            // modulo 256. In entry 1, a stored 0x64 at position 2 gives 0x61, 'a'.
            char c = char(uint8_t(raw[i] - i - j));
            if (c == 0) break;
            name += c;
        }
        // A braced list evaluates left to right, so the four reads take offset, stored size, full
        // size and flag in file order. Parentheses would not promise that order.
        PakListing e{name, r.I32(), r.I32(), r.I32(), r.I32() != 0};
        list.push_back(e);
    }
    return list;
}

std::optional<std::vector<uint8_t>> ExtractPakMember(const std::vector<uint8_t>& pak,
                                                     const PakListing& e) {
    if (e.offset < 0 || e.stored < 0 || e.full < 0) return std::nullopt;
    // A stored member's length is taken from its full size; the stored size counts only for a
    // compressed one. The sum below is 64-bit, so a large offset plus a large size cannot wrap
    // past the bounds check.
    uint64_t readSize = uint64_t(e.compressed ? e.stored : e.full);
    if (uint64_t(e.offset) + readSize > pak.size()) return std::nullopt;
    std::span<const uint8_t> bytes(pak.data() + e.offset, size_t(readSize));
    if (!e.compressed) return std::vector<uint8_t>(bytes.begin(), bytes.end());
    // Refuses a full size that this many packed bytes could not decode to, before that much memory
    // is allocated.
    if (uint64_t(e.full) > LzssMaxDecodedSize(readSize)) return std::nullopt;
    std::vector<uint8_t> out(size_t(e.full), 0);
    LzssDecode(bytes, out);
    return out;
}

int RunPackCreate(const Args& args) {
    std::vector<PakMember> members;
    // args[0] is the output and the rest are inputs. Members carry only the file name, so inputs
    // of the same name from two folders make WritePak fail.
    for (size_t k = 1; k < args.size(); ++k) {
        auto bytes = ReadFileBytes(args[k]);
        if (!bytes) {
            std::fprintf(stderr, "cannot read %s\n", args[k].c_str());
            return 1;
        }
        members.push_back({std::filesystem::path(args[k]).filename().string(), std::move(*bytes)});
    }
    std::string error;
    auto pak = WritePak(members, &error);
    if (!pak) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // The output is touched only once the whole pack has been built, so an unreadable input or a
    // bad name leaves an existing file as it was.
    if (!WriteFileBytes(args[0], *pak)) {
        std::fprintf(stderr, "cannot write %s\n", args[0].c_str());
        return 1;
    }
    return 0;
}

namespace {

// Hands the file's bytes back through pak because the listing holds only offsets into them. It
// prints the reason for a failure itself, so callers just return 1.
std::optional<std::vector<PakListing>> LoadListing(const std::string& path,
                                                   std::vector<uint8_t>& pak) {
    auto bytes = ReadFileBytes(path);
    if (!bytes) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return std::nullopt;
    }
    pak = std::move(*bytes);
    auto list = ReadPakDirectory(pak);
    if (!list) std::fprintf(stderr, "%s: not a pack file\n", path.c_str());
    return list;
}

}  // namespace

int RunPackList(const Args& args) {
    std::vector<uint8_t> pak;
    auto list = LoadListing(args[0], pak);
    if (!list) return 1;
    for (const auto& e : *list)
        std::printf("%-31s %10d %10d %10d %s\n", e.name.c_str(), e.offset, e.stored, e.full,
                    e.compressed ? "lzss" : "stored");
    return 0;
}

int RunPackExtract(const Args& args) {
    std::vector<uint8_t> pak;
    auto list = LoadListing(args[0], pak);
    if (!list) return 1;
    // Names are lower-cased when written, so the requested one is too, and then an exact
    // comparison is enough.
    std::string want = platform::SjisLower(args[1]);
    for (const auto& e : *list) {
        if (e.name != want) continue;
        auto bytes = ExtractPakMember(pak, e);
        if (!bytes) {
            std::fprintf(stderr, "%s: member %s lies outside the file\n", args[0].c_str(),
                         e.name.c_str());
            return 1;
        }
        std::fwrite(bytes->data(), 1, bytes->size(), stdout);
        // Flushing here lets a failure to write bytes still held in the buffer reach the exit
        // code.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    std::fprintf(stderr, "%s: no member %s\n", args[0].c_str(), args[1].c_str());
    return 1;
}

}  // namespace qv::gamedata
