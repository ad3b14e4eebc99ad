#pragma once
// LZSS encoder for pack members: the stream the pack-file layer decodes (4096-byte ring that
// starts zeroed, written from 4078; references of 3 to 18 bytes).
#include <cstdint>
#include <span>
#include <vector>

namespace qv::gamedata {

std::vector<uint8_t> LzssEncode(std::span<const uint8_t> data);

}  // namespace qv::gamedata
