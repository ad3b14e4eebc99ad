// The sample's battle pictures keep to the colours the battle view fades and tints, and give
// every model and pose the battle names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/lists.h"
#include "engine/memory.h"
#include "engine/model_cache.h"
#include "platform/bmp8.h"
#include "tools/gamedata/battle_art.h"
#include "tools/gamedata/game_build.h"

namespace qv::gamedata {
namespace {

// Builds the sample's lists and battle art in memory once for the whole suite; the tests then only
// read the finished files.
class SampleBattleArt : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        build_.source = std::filesystem::path(QV_SOURCE_DIR) / "sample";
        std::string error;
        // The lists come first, because BuildBattleArt reads user.lst, enemy.lst and item.lst out
        // of the same build.
        ASSERT_TRUE(BuildDataLists(build_, &error)) << error;
        ASSERT_TRUE(BuildBattleArt(build_, &error)) << error;
    }
    static const std::vector<uint8_t>* File(const std::string& folder, const std::string& name) {
        // Looks up with find, since operator[] would add an empty file and hide that it was
        // missing. The pointer points into build_ and null means no such file.
        auto f = build_.folders.find(folder);
        if (f == build_.folders.end()) return nullptr;
        auto n = f->second.find(name);
        return n == f->second.end() ? nullptr : &n->second;
    }
    // The highest texel of a texture file; -1 when it is not a texture.
    static int HighestTexel(const std::vector<uint8_t>& bytes) {
        TimEntry t;
        if (!ReadTim(bytes, t)) return -1;
        // The texels sit behind a memory handle, which has to be locked for reading, then unlocked
        // and freed here.
        const uint8_t* p = MemLock(t.pixels);
        int high = 0;
        for (size_t i = 0; i < MemSize(t.pixels); ++i) high = std::max<int>(high, p[i]);
        MemUnlock(t.pixels);
        MemFree(t.pixels);
        return high;
    }
    static std::vector<std::string> Names(const char* list) {
        std::vector<std::string> out;
        // The list must exist, as the result of File is used without a test for null.
        for (const ListEntry& e : ParseListFile(*File("data", list))) out.emplace_back(e.View());
        return out;
    }
    static GameBuild build_;
};
// Static, so that SetUpTestSuite can fill it before the first test object is made.
GameBuild SampleBattleArt::build_;

TEST_F(SampleBattleArt, TexturesAndPicturesUseBattleColoursOnly) {
    std::vector<std::string> textures = {"font0.TIM", "font1.TIM", "font2.TIM", "eq1201.TIM"};
    for (const char* list : {"top.lst", "side.lst"})
        for (const std::string& n : Names(list)) textures.push_back(n + ".TIM");
    // Party and enemy textures carry a "b" after the list name, the suffix AddBattleModel gives
    // the files its poses share.
    for (const std::string& n : Names("user.lst")) textures.push_back(n + "b.TIM");
    for (const std::string& n : Names("enemy.lst")) textures.push_back(n + "b.TIM");
    for (const std::string& t : textures) {
        const auto* bytes = File("CHR", t);
        ASSERT_NE(bytes, nullptr) << t;
        const int high = HighestTexel(*bytes);
        // Catches a texture that is blank throughout as well as one that could not be read, which
        // gives -1.
        EXPECT_GE(high, 1) << t;
        EXPECT_LT(high, kBattleColours) << t;
    }
    for (const char* list : {"back.lst", "fore.lst"})
        for (const std::string& path : Names(list)) {
            // Drops the folder in front of the backslash. Without a backslash find gives npos,
            // npos + 1 wraps to 0, and the whole name is kept.
            const std::string name = path.substr(path.find('\\') + 1);
            const auto* bytes = File("data", name);
            ASSERT_NE(bytes, nullptr) << path;
            auto bmp = platform::ReadBmp8(*bytes);
            ASSERT_TRUE(bmp) << path;
            EXPECT_TRUE(bmp->width == 640 || bmp->width == 320) << path;
            // ASSERT rather than EXPECT, so a bad picture reports one pixel and not thousands.
            for (uint8_t b : bmp->pixels) ASSERT_LT(b, kBattleColours) << path;
        }
}

TEST_F(SampleBattleArt, EveryBattlerHasEveryPoseWithItsStrikeMarked) {
    const int poses[] = {0x80, 0x81, 0x83, 0x84, 0x85, 0x86, 0x90, 0x9B, 0xA0, 0xA4};
    for (const char* list : {"user.lst", "enemy.lst"})
        for (const std::string& n : Names(list))
            for (int v : poses) {
                char name[48];
                // Two lower-case hex digits, as Hex2 writes them: pose 0x9B of a model "x" is
                // "x9b.MIM".
                std::snprintf(name, sizeof name, "%s%02x.MIM", n.c_str(), v);
                EXPECT_NE(File("CHR", name), nullptr) << name;
            }
    // The blow's and the cast's moment is the event the builders wait for (track 2).
    for (int v : {0x90, 0xA0}) {
        const MimDescriptor d = BattlePose(v, true);
        bool marked = false;
        for (bool e : d.events[2]) marked |= e;
        EXPECT_TRUE(marked) << v;
        // One weight curve for each of the three keys AddKeys stores.
        EXPECT_EQ(d.weights.size(), 3u);
    }
}

TEST_F(SampleBattleArt, GlobalPaletteStartsBlackAndCarriesTheBattleRamps) {
    const auto* pal = File("data", "global.pal");
    ASSERT_NE(pal, nullptr);
    // Three planes of 256 bytes, red, green and blue, so colour i is at i, 256 + i and 512 + i.
    ASSERT_EQ(pal->size(), 768u);
    EXPECT_EQ((*pal)[0] + (*pal)[256] + (*pal)[512], 0);
    // A battle ramp brightens shade by shade.
    const int grass = BattleColour(kGrass, 0);
    // The offset 256 picks the green plane, the strongest channel of the grass ramp.
    for (int s = 1; s < 8; ++s) EXPECT_GT((*pal)[size_t(256 + grass + s)], (*pal)[size_t(256 + grass + s - 1)]);
}

}  // namespace
}  // namespace qv::gamedata
