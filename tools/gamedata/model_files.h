#pragma once
// Writers of the character files: TIM textures, TMD models, VDF/NDF key differences and MIM
// descriptors, in the byte layouts the game reads.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/model_cache.h"
#include "tools/gamedata/files.h"

namespace qv::gamedata {

struct TimImage {
    int width = 256;  // texels (one byte each)
    int height = 0;
    std::vector<uint8_t> texels;  // width x height, row after row
    bool withColourTable = false;  // a 256-entry table the game skips
};
std::vector<uint8_t> WriteTim(const TimImage& image);

enum class TmdPrimKind { Flat, Gouraud, Marker, Line };

struct TmdWritePrim {
    TmdPrimKind kind = TmdPrimKind::Gouraud;
    std::array<uint16_t, 3> vertex{};
    std::array<uint16_t, 3> normal{};  // Flat and Marker use normal[0]
    std::array<uint8_t, 3> u{}, v{};
    bool translucent = false;
    bool doubleSided = false;
    uint16_t tsb = 0;
    std::array<uint8_t, 3> rgb{};  // a marker's colour picks its slot
};

struct TmdModel {
    std::vector<ShortVector> vertices;
    std::vector<ShortVector> normals;
    std::vector<TmdWritePrim> prims;
};
std::vector<uint8_t> WriteTmd(const TmdModel& model);

struct DiffBlock {
    uint32_t object = 0;
    uint32_t start = 0;
    std::vector<ShortVector> differences;
};
// The key count written is the number of blocks of object 0.
std::vector<uint8_t> WriteDiff(const std::vector<DiffBlock>& blocks);

struct MimDescriptor {
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    uint32_t speed = 100;
    std::string model, diff, texture;
    std::vector<std::array<int16_t, 256>> weights;  // one table per key
    std::string sound1, sound2;
    std::array<std::array<bool, 256>, 5> events{};
};
std::vector<uint8_t> WriteMim(const MimDescriptor& mim);

}  // namespace qv::gamedata
