#pragma once
// Every data file of the game except saves and songs is read through here, by a relative
// path "FOLDER\member": from FOLDER.pak when that pack file exists, else from the plain file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace qv {

struct PakFile;  // one open member slot or the plain-file record
using PakHandle = PakFile*;

// Pack file layout: int32 entry count, then the entries, then the members' stored bytes.
inline constexpr size_t kPakEntrySize = 48;
inline constexpr size_t kPakNameSize = 32;  // scrambled, zero-terminated when shorter
inline constexpr size_t kPakEntryOffset = 32;
inline constexpr size_t kPakEntryStoredSize = 36;
inline constexpr size_t kPakEntryFullSize = 40;
inline constexpr size_t kPakEntryCompressed = 44;

inline constexpr int kPakSlotCount = 8;
inline constexpr int kPakArchiveCount = 16;
inline constexpr size_t kPakMaxPath = 31;

// LZSS window: a ring of 4096 bytes, zero at the start of every member, written from 4078.
inline constexpr size_t kLzssRingSize = 4096;
inline constexpr size_t kLzssRingStart = 4078;
inline constexpr size_t kLzssMinMatch = 3;
inline constexpr size_t kLzssMaxMatch = 18;

// The stored byte of name byte i of entry j; unscrambling subtracts the same.
inline uint8_t PakScrambleByte(uint8_t plain, size_t i, size_t j) {
    return uint8_t(plain + i + j);
}

void PakInit();
void PakFreeAll();
// mode "rb" or "rt"; null when the file is not there.
PakHandle PakOpen(std::string_view path, std::string_view mode);
void PakClose(PakHandle h);
// Returns the number of BYTES copied, not items.
size_t PakRead(void* dst, size_t itemSize, size_t itemCount, PakHandle h);
int PakSeek(PakHandle h, long offset, int whence);
long PakTell(PakHandle h);
// Stores up to n + 1 bytes and a terminator (buf holds n + 2): CR becomes LF, CR LF one LF
// followed by a zero; null at the end, so a last line without a line feed is never delivered.
char* PakGets(char* buf, int n, PakHandle h);
// The same line read over bytes in memory, from pos, which moves past what was read.
char* GetsFromBytes(char* buf, int n, std::span<const uint8_t> bytes, size_t& pos);
void PakRewind(PakHandle h);

// Opens, reads the whole file and closes it: the common case for loaders.
std::optional<std::vector<uint8_t>> PakReadWhole(std::string_view path);

// Decodes an LZSS stream into out, stopping at out's end or where the stream runs out
// (a reference cut short is dropped). Returns the bytes written.
size_t LzssDecode(std::span<const uint8_t> in, std::span<uint8_t> out);
// The most a stream of this many bytes can decode to: a larger full size is a corrupt entry.
uint64_t LzssMaxDecodedSize(uint64_t streamBytes);

}  // namespace qv
