/*
 * Writes the sample character files to a temporary folder and loads them back through the engine's
 * own caches, so that writer and loader are tested against each other. A second test checks the
 * shade table by itself, with no files.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/anim_cache.h"
#include "engine/model_cache.h"
#include "support/temp_dir.h"
#include "tools/gamedata/model_commands.h"
#include "tools/gamedata/model_shapes.h"

namespace qv {
namespace {

TEST(SampleCharacters, EveryDescriptorLoadsAndVariantsShareTheirMesh) {
    qv::test::TempDir dir;
    ASSERT_TRUE(gamedata::WriteCharacterFiles((dir.path() / "CHR").string(), gamedata::SampleCharacterFiles()));
    // The caches get the folder above CHR, and only after the files are written.
    gamedata::StartCharacterCaches(dir.path());
    for (const char* base : {"pc0", "pc1", "pc2", "pc3", "pc4", "pc5", "villager", "elder"}) {
        MimEntry* first = nullptr;
        for (int v = 0; v < 16; ++v) {
            char name[32];
            std::snprintf(name, sizeof name, "%s%02x", base, v);
            MimEntry* m = MimLoad(name);
            ASSERT_NE(m, nullptr) << name;
            EXPECT_TRUE(HasKeyShapes(*m)) << name;
            EXPECT_LT(m->loopStart, m->loopEnd) << name;
            if (!first) first = m;
            // Compares pointers, not contents: sixteen descriptors that name one mesh must get the
            // same cached object.
            EXPECT_EQ(m->tmd, first->tmd) << name;
        }
        EXPECT_NE(first->tmd->attach[0].normal, 0xFFFF) << base;  // the hand's slot
    }
    for (const char* name : {"door", "box", "marker", "shadow", "well00", "WELL0F"})
        EXPECT_NE(MimLoad(name), nullptr) << name;
    MimEntry* shadow = MimLoad("shadow");
    EXPECT_FALSE(HasKeyShapes(*shadow));
    // The caches are global and outlive the temporary folder, so they are emptied here.
    // Descriptors go first because they point at meshes held by another cache.
    MimCacheFree();
    VdfCacheFree();
    NdfCacheFree();
    TimCacheFree();
    TmdCacheFree();
}

TEST(ModelTables, RampsDarkenWithTheLevelAndStayInTheirRamp) {
    auto shade = gamedata::ModelShadeTable();
    for (int ramp = 0; ramp < gamedata::kRampCount; ++ramp) {
        // The brightest shade of the ramp, the one with the most room to darken.
        int top = gamedata::kRampBase + ramp * gamedata::kRampShades + gamedata::kRampShades - 1;
        int previous = -1;
        for (int level = 0; level < 16; ++level) {
            // One row of 256 entries per light level, indexed by the unlit colour.
            int c = shade[size_t(level * 256 + top)];
            EXPECT_EQ((c - gamedata::kRampBase) / gamedata::kRampShades, ramp);
            EXPECT_GE(c, previous);
            previous = c;
        }
        // After the loop this is level 15, full light, which must leave the colour as it was.
        EXPECT_EQ(previous, top);
    }
    EXPECT_EQ(shade[5 * 256 + 40], 40);  // other colours are not shaded
    // Game colours stay inside the palette entries that models may use (below the picture slots).
    EXPECT_LE(gamedata::kRampBase + gamedata::kRampCount * gamedata::kRampShades + 10, 218);
}

}  // namespace
}  // namespace qv
