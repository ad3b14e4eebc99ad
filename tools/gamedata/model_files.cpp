/*
 * Lays out textures, models, vertex differences and animation descriptors as the bytes of their
 * files, and returns them without touching the disk. Fields are appended in file order, so the
 * order of the writer calls is the format. Lengths and offsets stand before the data they
 * describe: WriteTim works them out from the image size, while WriteTmd first builds its
 * primitives in a separate writer to learn their size.
 */
#include "tools/gamedata/model_files.h"

#include <algorithm>
#include <fstream>

#include "platform/byte_writer.h"

namespace qv::gamedata {
namespace {

// Each vector fills 8 bytes, the last two of them zero; the offsets in WriteTmd count on that
// size.
void Vectors(platform::ByteWriter& o, const std::vector<ShortVector>& vs) {
    for (const auto& v : vs) o.I16(v.x).I16(v.y).I16(v.z).U16(0);
}
// A 16-byte name field; the last byte always ends the name.
void Name(platform::ByteWriter& o, const std::string& s) { o.FixedText(std::string_view(s).substr(0, 15), 16); }

}  // namespace

std::vector<uint8_t> WriteTim(const TimImage& image) {
    platform::ByteWriter o;
    o.U32(0x10);
    o.U32(0x01 | (image.withColourTable ? 0x08 : 0));  // 8-bit pixels, colour table flag
    if (image.withColourTable) {
        // A block's length includes its own 12-byte header; the 512 bytes are 256 two-byte
        // entries.
        o.U32(12 + 512);
        o.U16(0);
        o.U16(480);
        o.U16(256);
        o.U16(1);
        // Entry i simply holds i, so the table passes texel values through unchanged.
        for (int i = 0; i < 256; ++i) o.U16(uint16_t(i));
    }
    // Widths are counted in 16-bit units of two texels, rounded up. An image 5 wide and 4 high
    // gives 3 units, rows of 6 bytes and a block length of 36.
    int w16 = (image.width + 1) / 2;
    o.U32(uint32_t(12 + w16 * 2 * image.height));
    o.U16(0);
    o.U16(0);
    o.U16(uint16_t(w16));
    o.U16(uint16_t(image.height));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < w16 * 2; ++x) {
            size_t i = size_t(y) * image.width + x;
            // The padding column of an odd width, and texels beyond the end of the data, are
            // written as 0.
            o.U8(x < image.width && i < image.texels.size() ? image.texels[i] : 0);
        }
    return o.Take();
}

std::vector<uint8_t> WriteTmd(const TmdModel& model) {
    platform::ByteWriter prims;
    for (const auto& p : model.prims) {
        uint32_t header = 0;
        // The second lowest header byte counts the 32-bit words that follow: 3 for a marker, 5 for
        // flat, 6 for gouraud and 2 for a line. A change to the fields written below must change
        // it too, or a reader loses its place at the next primitive.
        switch (p.kind) {
        case TmdPrimKind::Marker: header = 0x20000304; break;
        case TmdPrimKind::Flat: header = 0x24000507; break;
        case TmdPrimKind::Gouraud: header = 0x34000609; break;
        case TmdPrimKind::Line: header = 0x40000201; break;
        }
        if (p.translucent) header |= 0x02000000;
        if (p.doubleSided) header |= 0x00020000;
        prims.U32(header);
        if (p.kind == TmdPrimKind::Marker) {
            prims.U8(p.rgb[0]);
            prims.U8(p.rgb[1]);
            prims.U8(p.rgb[2]);
            prims.U8(0x20);
            prims.U16(p.normal[0]);
            for (auto v : p.vertex) prims.U16(v);
        } else if (p.kind == TmdPrimKind::Line) {
            prims.U8(p.rgb[0]);
            prims.U8(p.rgb[1]);
            prims.U8(p.rgb[2]);
            prims.U8(0x40);
            prims.U16(p.vertex[0]);
            prims.U16(p.vertex[1]);
        } else {
            // The word after each texture coordinate pair differs by corner: the second carries
            // tsb, the other two are zero.
            const uint16_t words[3] = {0, p.tsb, 0};
            for (int c = 0; c < 3; ++c) {
                prims.U8(p.u[c]);
                prims.U8(p.v[c]);
                prims.U16(words[c]);
            }
            if (p.kind == TmdPrimKind::Flat) {
                prims.U16(p.normal[0]);
                for (auto v : p.vertex) prims.U16(v);
            } else {
                // Here every corner has its own normal, written just before its vertex; a flat
                // face has one normal for all three.
                for (int c = 0; c < 3; ++c) {
                    prims.U16(p.normal[c]);
                    prims.U16(p.vertex[c]);
                }
            }
        }
    }
    platform::ByteWriter o;
    o.U32(0x41);
    o.U32(0);
    o.U32(1);
    // Offsets count from the start of the object record, which follows the first 12 bytes and is
    // 28 bytes long. Two flat primitives take 48 bytes, so the vertices start at 76, and with four
    // vertices the normals start at 108.
    uint32_t primOffset = 28;
    uint32_t vertexOffset = primOffset + uint32_t(prims.Size());
    uint32_t normalOffset = vertexOffset + uint32_t(model.vertices.size() * 8);
    o.U32(vertexOffset);
    o.U32(uint32_t(model.vertices.size()));
    o.U32(normalOffset);
    o.U32(uint32_t(model.normals.size()));
    o.U32(primOffset);
    o.U32(uint32_t(model.prims.size()));
    o.U32(0);
    o.Raw(prims.Data());
    Vectors(o, model.vertices);
    Vectors(o, model.normals);
    return o.Take();
}

std::vector<uint8_t> WriteDiff(const std::vector<DiffBlock>& blocks) {
    platform::ByteWriter o;
    o.U32(uint32_t(std::count_if(blocks.begin(), blocks.end(), [](auto& b) { return b.object == 0; })));
    // Each block is three words and then its vectors, so one with two differences takes 28 bytes.
    for (const auto& b : blocks) {
        o.U32(b.object);
        o.U32(b.start);
        o.U32(uint32_t(b.differences.size()));
        Vectors(o, b.differences);
    }
    return o.Take();
}

std::vector<uint8_t> WriteMim(const MimDescriptor& mim) {
    platform::ByteWriter o;
    o.U32(uint32_t(mim.weights.size()));
    o.U32(mim.loopStart);
    o.U32(mim.loopEnd);
    o.U32(mim.speed);
    Name(o, mim.model);
    Name(o, mim.diff);
    Name(o, mim.texture);
    // The tables follow one another with no lengths between them; only their number is stored, at
    // the top of the file.
    for (const auto& table : mim.weights)
        for (int16_t w : table) o.U16(uint16_t(w));
    Name(o, mim.sound1);
    Name(o, mim.sound2);
    // Each track packs 256 flags into 32 bytes, lowest bit first: flag 10 is bit 2 of byte 1.
    for (const auto& track : mim.events)
        for (int byte = 0; byte < 32; ++byte) {
            uint8_t bits = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (track[byte * 8 + bit]) bits |= uint8_t(1 << bit);
            o.U8(bits);
        }
    return o.Take();
}

}  // namespace qv::gamedata
