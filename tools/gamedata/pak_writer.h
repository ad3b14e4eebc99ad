#pragma once
// Pack files: the writer, and the directory reading that `qvdata pack list/extract` needs.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/gamedata/commands.h"

namespace qv::gamedata {

enum class PakStore {
    Smaller,  // LZSS when that is smaller than the bytes, else stored
    Stored,
    Compressed,
};

struct PakMember {
    std::string name;  // lower-cased when written; at most 31 bytes
    std::vector<uint8_t> bytes;
    PakStore store = PakStore::Smaller;
};

// The pack file's bytes, or nullopt (with a reason) when a name does not fit or repeats or
// the file would outgrow its 32-bit offsets.
std::optional<std::vector<uint8_t>> WritePak(const std::vector<PakMember>& members,
                                             std::string* error = nullptr);

struct PakListing {
    std::string name;
    int32_t offset, stored, full;
    bool compressed;
};

// nullopt when the directory does not fit the file.
std::optional<std::vector<PakListing>> ReadPakDirectory(const std::vector<uint8_t>& pak);
// nullopt when the member is missing or its bytes lie outside the file.
std::optional<std::vector<uint8_t>> ExtractPakMember(const std::vector<uint8_t>& pak,
                                                     const PakListing& entry);

int RunPackCreate(const Args& args);
int RunPackList(const Args& args);
int RunPackExtract(const Args& args);

}  // namespace qv::gamedata
