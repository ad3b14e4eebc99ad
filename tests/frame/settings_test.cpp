/*
 * Follows the game settings from profile text to ConfigValues, into the running modules and back
 * to text. ReadConfig replaces unusable values with defaults, ApplyModuleConfig hands the values
 * to the modules, and CaptureConfig gathers them again together with the values the window side
 * passes in. Some conversions lose detail on the way, and the tests fix what comes back. Window
 * layouts are kept in the same profile, as a count and numbered data keys per section.
 */
#include "frame/settings.h"

#include <gtest/gtest.h>

#include "engine/music.h"
#include "engine/render_state.h"
#include "engine/sound.h"
#include "field/battle_port.h"
#include "field/state.h"

namespace qv {
namespace {

platform::Profile Parsed(std::string_view text) {
    platform::Profile p;
    p.Parse(text);
    return p;
}

TEST(SettingsTest, FirstStartGivesTheDefaults) {
    ConfigValues v = ReadConfig(Parsed(""));
    // Reading an empty profile must equal a default-constructed ConfigValues, which the other
    // tests use as their idea of the defaults.
    EXPECT_EQ(v, ConfigValues{});
    EXPECT_EQ(v.speed, 100);
    EXPECT_EQ(MovieZoomForSetting(v.movie), 200);
    EXPECT_EQ(BackBitmapForSetting(v.back), 158);
    EXPECT_EQ(v.music, 1);
    EXPECT_EQ(v.sound, 1);
    EXPECT_EQ(v.smooth, 1);
    EXPECT_EQ(v.camera, 0);
    EXPECT_EQ(v.hireso, 0);
}

TEST(SettingsTest, ValuesThatCannotWorkTakeTheirDefault) {
    // A case names only the field it expects to differ. The movie limit comes from the width:
    // setting 6710885 gives 320 * 6710886 = 2147483520, which still fits a signed 32-bit integer,
    // while one more gives 2147483840 and does not.
    struct Case {
        const char* line;
        ConfigValues want;
    } cases[] = {
        {"Speed=150", {.speed = 150}},
        {"Speed=300", {.speed = 300}},
        {"Speed=5000", {.speed = 5000}},
        {"Speed=1", {.speed = 1}},
        {"Speed=0", {}},
        {"Speed=-50", {}},
        {"Movie=0", {.movie = 0}},
        {"Movie=5", {.movie = 5}},
        {"Movie=6710885", {.movie = 6710885}},  // 671088600 %: 2147483520 pixels across
        {"Movie=6710886", {}},
        {"Movie=-1", {}},
        {"Hireso=7", {.hireso = 7}},
        {"Hireso=-1", {.hireso = -1}},
        {"Back=3", {.back = 3}},
        {"Back=7", {}},
        {"Music=0", {.music = 0}},
        {"Sound=2", {}},
        {"Camera=5", {.camera = 5}},
        {"Camera=6", {}},
        {"Hireso=1", {.hireso = 1}},
        {"Smooth=x", {}},
    };
    // The profile holds a single key, and comparing the whole struct also shows that no other
    // setting changed with it.
    for (const auto& c : cases)
        EXPECT_EQ(ReadConfig(Parsed(std::string("[Config]\n") + c.line + "\n")), c.want) << c.line;
}

TEST(SettingsTest, ConversionsOfTheWindowSideValues) {
    EXPECT_EQ(MovieZoomForSetting(0), 100);
    // Saving keeps less than loading accepts: 600 percent is stored as 1, and that reads back as
    // 200.
    EXPECT_EQ(MovieSettingForZoom(600), 1);
    EXPECT_EQ(MovieSettingForZoom(100), 0);
    EXPECT_EQ(MovieSettingForZoom(50), 0);
    EXPECT_EQ(MovieZoomForSetting(5), 600);  // and saved back as 1
    struct Back {
        int32_t setting;
        int bitmap;
        int32_t saved;
    } backs[] = {{0, 158, 0}, {1, 241, 1}, {2, 242, 2}, {3, 243, 3},
                 {4, 158, 0}, {7, 158, 0}, {-1, 158, 0}};
    for (auto b : backs) {
        EXPECT_EQ(BackBitmapForSetting(b.setting), b.bitmap) << b.setting;
        // Settings without a bitmap of their own, such as 4 or -1, show bitmap 158 and are
        // therefore saved as 0.
        EXPECT_EQ(BackSettingForBitmap(BackBitmapForSetting(b.setting)), b.saved) << b.setting;
    }
    EXPECT_EQ(BackSettingForBitmap(223), 0);  // any other bitmap
}

TEST(SettingsTest, SpeedsAsTheClockHoldsThem) {
    // The clock keeps 1/256 steps and a save truncates: 120 comes back as 119.
    struct Case {
        // 1.20 * 256 = 307.2 is held as 307, and 307 / 256 * 100 = 119.9 is saved as 119. Speed 1
        // becomes 2 steps, or 0.78 percent, and is saved as 0.
        int32_t speed, saved;
    } cases[] = {{120, 119}, {150, 150}, {300, 300}, {1, 0}};
    for (auto c : cases) {
        SetGameSpeed(c.speed * 0.01);
        EXPECT_EQ(SpeedSettingForFactor(GetGameSpeed()), c.saved) << c.speed;
    }
    // Steps of 25 percent are multiples of 64/256, so they come back exact.
    for (int32_t speed = 25; speed <= 200; speed += 25) {  // the settings dialog's values
        SetGameSpeed(speed * 0.01);
        EXPECT_EQ(SpeedSettingForFactor(GetGameSpeed()), speed);
    }
    SetGameSpeed(3.0);
    EXPECT_EQ(GetGameSpeed(), 3.0);
    // The speed is global, so it is put back to normal for later tests.
    SetGameSpeed(1.0);
}

TEST(SettingsTest, SaveAndLoadThroughTheModules) {
    // The camera mode lives behind the battle port.
    struct Camera : BattlePort {
        // The empty methods exist only to satisfy the interface; the test uses the camera pair.
        void BeginBattle(int) override {}
        void SetEscapeForbidden(int) override {}
        void ClearRememberedCommands() override {}
        int Step() override { return 1; }
        void SetCameraMode(int m) override { mode = m; }
        int32_t CameraMode() const override { return mode; }
        int32_t mode = 0;
    } camera;
    // The port is global and the stub is a local, so the earlier port has to be back in place
    // before the function returns.
    BattlePort* previous = GetBattlePort();
    SetBattlePort(&camera);
    // All eight values differ from their defaults, so a field that was skipped on the way would
    // show.
    ConfigValues v{.speed = 125,
                   .movie = 0,
                   .back = 2,
                   .music = 0,
                   .sound = 0,
                   .smooth = 0,
                   .camera = 4,
                   .hireso = 1};
    ApplyModuleConfig(v);
    EXPECT_EQ(RasterGetSmooth(), 0);
    EXPECT_EQ(SoundGetEnable(), 0);
    // Movie zoom, back bitmap and hireso come from the caller: 100 turns into movie 0 and 242 into
    // back 2. The rest is read from the modules.
    ConfigValues back = CaptureConfig(100, 242, 1);
    EXPECT_EQ(back, v);
    platform::Profile p = Parsed("[Other]\nA=1\n");
    WriteConfig(p, back);
    // Sections that are not about settings keep their content and their place.
    EXPECT_EQ(p.Text(),
              "[Other]\nA=1\n[Config]\nMovie=0\nBack=2\nSpeed=125\nMusic=0\nSound=0\n"
              "Hireso=1\nCamera=4\nSmooth=0\nShade=1\n");
    EXPECT_EQ(ReadConfig(p), v);
    // Done while the stub is still installed, so the default camera mode goes to it and not to the
    // previous port.
    ApplyModuleConfig(ConfigValues{});
    SetBattlePort(previous);
}

TEST(SettingsTest, WindowLayouts) {
    platform::Profile p;
    const int32_t frame[] = {0, 1, -1, -1, -8, -30, 10, 20, 810, 620};
    WriteWindowLayout(p, kFieldViewLayoutSection, frame);
    // Reading by the literal name fixes the section name used in the file as well as the values.
    WindowLayout l = ReadWindowLayout(p, "メイン");
    ASSERT_EQ(l.count, 10);
    EXPECT_EQ(l.data[4], -8);
    EXPECT_EQ(l.data[9], 620);

    // A shorter layout leaves the longer one's keys behind.
    const int32_t two[] = {5, 6};
    WriteWindowLayout(p, kFieldViewLayoutSection, two);
    EXPECT_EQ(ReadWindowLayout(p, kFieldViewLayoutSection).count, 2);
    // Leftover keys are harmless to the reader only because it goes by Count, not by the keys it
    // finds.
    EXPECT_EQ(p.GetInt(kFieldViewLayoutSection, "Data9", 0), 620);

    // A count above 256, below 0 or not a number empties the layout instead of being cut to the
    // limit. With 9, only Data0 is present and the count still stands.
    struct Case {
        const char* count;
        int32_t want;
    } cases[] = {{"9", 9}, {"256", 256}, {"257", 0}, {"-1", 0}, {"100000", 0}, {"x", 0}};
    for (const auto& c : cases) {
        platform::Profile q = Parsed(std::string("[メッセージ]\nCount=") + c.count + "\nData0=3\n");
        WindowLayout m = ReadWindowLayout(q, kMessageLayoutSection);
        EXPECT_EQ(m.count, c.want) << c.count;
        if (m.count > 0) {
            EXPECT_EQ(m.data[0], 3);
        }
    }
    EXPECT_EQ(ParameterLayoutSection(2), "パラメータ2");
    // A section that was never written reads as an empty layout.
    EXPECT_EQ(ReadWindowLayout(p, "パーティー").count, 0);
}

}  // namespace
}  // namespace qv
