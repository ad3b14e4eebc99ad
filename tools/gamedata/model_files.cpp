#include "tools/gamedata/model_files.h"

#include <algorithm>
#include <fstream>

#include "platform/byte_reader.h"

namespace qv::gamedata {
namespace {

void U8(std::vector<uint8_t>& o, uint8_t v) { o.push_back(v); }
void U16(std::vector<uint8_t>& o, uint16_t v) {
    o.push_back(uint8_t(v));
    o.push_back(uint8_t(v >> 8));
}
void U32(std::vector<uint8_t>& o, uint32_t v) {
    for (int i = 0; i < 4; ++i) o.push_back(uint8_t(v >> (8 * i)));
}
void Vectors(std::vector<uint8_t>& o, const std::vector<ShortVector>& vs) {
    for (const auto& v : vs) {
        U16(o, uint16_t(v.x));
        U16(o, uint16_t(v.y));
        U16(o, uint16_t(v.z));
        U16(o, 0);
    }
}
void Name(std::vector<uint8_t>& o, const std::string& s) {
    for (size_t i = 0; i < 16; ++i) o.push_back(i < s.size() && i < 15 ? uint8_t(s[i]) : 0);
}

}  // namespace

std::vector<uint8_t> WriteTim(const TimImage& image) {
    std::vector<uint8_t> o;
    U32(o, 0x10);
    U32(o, 0x01 | (image.withColourTable ? 0x08 : 0));  // 8-bit pixels, colour table flag
    if (image.withColourTable) {
        U32(o, 12 + 512);
        U16(o, 0);
        U16(o, 480);
        U16(o, 256);
        U16(o, 1);
        for (int i = 0; i < 256; ++i) U16(o, uint16_t(i));
    }
    int w16 = (image.width + 1) / 2;
    U32(o, uint32_t(12 + w16 * 2 * image.height));
    U16(o, 0);
    U16(o, 0);
    U16(o, uint16_t(w16));
    U16(o, uint16_t(image.height));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < w16 * 2; ++x) {
            size_t i = size_t(y) * image.width + x;
            o.push_back(x < image.width && i < image.texels.size() ? image.texels[i] : 0);
        }
    return o;
}

std::vector<uint8_t> WriteTmd(const TmdModel& model) {
    std::vector<uint8_t> prims;
    for (const auto& p : model.prims) {
        uint32_t header = 0;
        switch (p.kind) {
        case TmdPrimKind::Marker: header = 0x20000304; break;
        case TmdPrimKind::Flat: header = 0x24000507; break;
        case TmdPrimKind::Gouraud: header = 0x34000609; break;
        case TmdPrimKind::Line: header = 0x40000201; break;
        }
        if (p.translucent) header |= 0x02000000;
        if (p.doubleSided) header |= 0x00020000;
        U32(prims, header);
        if (p.kind == TmdPrimKind::Marker) {
            U8(prims, p.rgb[0]);
            U8(prims, p.rgb[1]);
            U8(prims, p.rgb[2]);
            U8(prims, 0x20);
            U16(prims, p.normal[0]);
            for (auto v : p.vertex) U16(prims, v);
        } else if (p.kind == TmdPrimKind::Line) {
            U8(prims, p.rgb[0]);
            U8(prims, p.rgb[1]);
            U8(prims, p.rgb[2]);
            U8(prims, 0x40);
            U16(prims, p.vertex[0]);
            U16(prims, p.vertex[1]);
        } else {
            const uint16_t words[3] = {0, p.tsb, 0};
            for (int c = 0; c < 3; ++c) {
                U8(prims, p.u[c]);
                U8(prims, p.v[c]);
                U16(prims, words[c]);
            }
            if (p.kind == TmdPrimKind::Flat) {
                U16(prims, p.normal[0]);
                for (auto v : p.vertex) U16(prims, v);
            } else {
                for (int c = 0; c < 3; ++c) {
                    U16(prims, p.normal[c]);
                    U16(prims, p.vertex[c]);
                }
            }
        }
    }
    std::vector<uint8_t> o;
    U32(o, 0x41);
    U32(o, 0);
    U32(o, 1);
    uint32_t primOffset = 28;
    uint32_t vertexOffset = primOffset + uint32_t(prims.size());
    uint32_t normalOffset = vertexOffset + uint32_t(model.vertices.size() * 8);
    U32(o, vertexOffset);
    U32(o, uint32_t(model.vertices.size()));
    U32(o, normalOffset);
    U32(o, uint32_t(model.normals.size()));
    U32(o, primOffset);
    U32(o, uint32_t(model.prims.size()));
    U32(o, 0);
    o.insert(o.end(), prims.begin(), prims.end());
    Vectors(o, model.vertices);
    Vectors(o, model.normals);
    return o;
}

std::vector<uint8_t> WriteDiff(const std::vector<DiffBlock>& blocks) {
    std::vector<uint8_t> o;
    U32(o, uint32_t(std::count_if(blocks.begin(), blocks.end(), [](auto& b) { return b.object == 0; })));
    for (const auto& b : blocks) {
        U32(o, b.object);
        U32(o, b.start);
        U32(o, uint32_t(b.differences.size()));
        Vectors(o, b.differences);
    }
    return o;
}

std::vector<uint8_t> WriteMim(const MimDescriptor& mim) {
    std::vector<uint8_t> o;
    U32(o, uint32_t(mim.weights.size()));
    U32(o, mim.loopStart);
    U32(o, mim.loopEnd);
    U32(o, mim.speed);
    Name(o, mim.model);
    Name(o, mim.diff);
    Name(o, mim.texture);
    for (const auto& table : mim.weights)
        for (int16_t w : table) U16(o, uint16_t(w));
    Name(o, mim.sound1);
    Name(o, mim.sound2);
    for (const auto& track : mim.events)
        for (int byte = 0; byte < 32; ++byte) {
            uint8_t bits = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (track[byte * 8 + bit]) bits |= uint8_t(1 << bit);
            o.push_back(bits);
        }
    return o;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}

}  // namespace qv::gamedata
