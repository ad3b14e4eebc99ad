/*
 * Converts the game's settings and window layouts between the profile file, the engine modules and
 * the values the windows use. ReadConfig checks what it reads, and ApplyModuleConfig passes on the
 * five settings that belong to modules. Movie, back and hireso are left to the caller, which hands
 * their current state to CaptureConfig when the settings are gathered again for WriteConfig.
 */
#include "frame/settings.h"

#include <cmath>
#include <limits>

#include "engine/music.h"
#include "engine/render_state.h"
#include "engine/sound.h"
#include "field/battle_port.h"
#include "field/state.h"

namespace qv {

namespace {

// Both ends are allowed values.
struct Range {
    int32_t low, high;
};
// A speed of 0 or less would stop the clock. Any positive one runs: the clock holds it in
// 1/256 steps.
constexpr Range kSpeedRange{1, std::numeric_limits<int32_t>::max()};
// A zoom of 100 x Movie + 100 percent sizes the movie window at zoom x 320 / 100 pixels across:
// a zoom of nothing, or a size past 32 bits, is not a window.
constexpr Range kMovieRange{0, int32_t((int64_t(std::numeric_limits<int32_t>::max()) * 100 / 320 - 100) / 100)};
constexpr Range kSwitch{0, 1};
constexpr Range kAnyValue{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};

// A value outside the range takes the default, not the nearest bound: Back = 7 reads as 0, not 3.
int32_t Read(const platform::Profile& p, std::string_view key, int32_t def, Range r) {
    int32_t v = p.GetInt(kConfigSection, key, def);
    return (v < r.low || v > r.high) ? def : v;
}

}  // namespace

std::string ParameterLayoutSection(int index) {
    return "パラメータ" + std::to_string(index);
}

platform::Profile OpenSettingsProfile() {
    platform::Profile p(platform::ProgramProfilePath(kProgramName));
    p.Load();
    return p;
}

ConfigValues ReadConfig(const platform::Profile& p) {
    ConfigValues d;
    ConfigValues v;
    v.speed = Read(p, "Speed", d.speed, kSpeedRange);
    // The upper limit works out to 6710885: zoom 671088600 percent, and 671088600 x 320 / 100 =
    // 2147483520 pixels still fits 32 bits, while one step more does not.
    v.movie = Read(p, "Movie", d.movie, kMovieRange);
    v.back = Read(p, "Back", d.back, {0, 3});
    v.music = Read(p, "Music", d.music, kSwitch);
    v.sound = Read(p, "Sound", d.sound, kSwitch);
    v.smooth = Read(p, "Smooth", d.smooth, kSwitch);
    v.camera = Read(p, "Camera", d.camera, {0, 5});
    v.hireso = Read(p, "Hireso", d.hireso, kAnyValue);  // any value but 0 is the low resolution
    return v;
}

void WriteConfig(platform::Profile& p, const ConfigValues& v) {
    p.WriteInt(kConfigSection, "Movie", v.movie);
    p.WriteInt(kConfigSection, "Back", v.back);
    p.WriteInt(kConfigSection, "Speed", v.speed);
    p.WriteInt(kConfigSection, "Music", v.music);
    p.WriteInt(kConfigSection, "Sound", v.sound);
    p.WriteInt(kConfigSection, "Hireso", v.hireso);
    p.WriteInt(kConfigSection, "Camera", v.camera);
    p.WriteInt(kConfigSection, "Smooth", v.smooth);
    p.WriteInt(kConfigSection, "Shade", 1);
}

void ApplyModuleConfig(const ConfigValues& v) {
    SetGameSpeed(v.speed * 0.01);
    SetMusicEnabled(v.music);
    SoundSetEnable(v.sound);
    RasterSetSmooth(v.smooth);
    SetBattleCameraMode(v.camera);
}

// Switches are reduced to 0 or 1, the only values kSwitch accepts on the next read; any nonzero
// lowRes is stored as 1.
ConfigValues CaptureConfig(int movieZoomPercent, int backBitmap, int lowRes) {
    ConfigValues v;
    v.speed = SpeedSettingForFactor(GetGameSpeed());
    v.movie = MovieSettingForZoom(movieZoomPercent);
    v.back = BackSettingForBitmap(backBitmap);
    v.music = IsMusicEnabled() ? 1 : 0;
    v.sound = SoundGetEnable() ? 1 : 0;
    v.smooth = RasterGetSmooth() ? 1 : 0;
    v.camera = BattleCameraMode();
    v.hireso = lowRes ? 1 : 0;
    return v;
}

int MovieZoomForSetting(int32_t movie) {
    return 100 * movie + 100;
}

// The division truncates and the result is held to 0..1: 150 gives 0, 200 gives 1, and 400 gives
// 3, which becomes 1.
int32_t MovieSettingForZoom(int zoomPercent) {
    int32_t v = zoomPercent / 100 - 1;
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

int BackBitmapForSetting(int32_t back) {
    switch (back) {
        case 1:
            return 241;
        case 2:
            return 242;
        case 3:
            return 243;
        default:
            return 158;
    }
}

// Inverse of BackBitmapForSetting for 0..3; 158 and any unknown bitmap give 0.
int32_t BackSettingForBitmap(int bitmap) {
    switch (bitmap) {
        case 241:
            return 1;
        case 242:
            return 2;
        case 243:
            return 3;
        default:
            return 0;
    }
}

int32_t SpeedSettingForFactor(double factor) {
    double percent = std::trunc(factor * 100.0);
    // Converting a double outside the int32_t range is undefined, so it is caught first. The test
    // is negated so that NaN, which fails both comparisons, also returns 0. A stored 0 is below
    // kSpeedRange and reads back as the default 100.
    if (!(percent > -2147483648.0 && percent < 2147483647.0)) return 0;
    return int32_t(percent);
}

WindowLayout ReadWindowLayout(const platform::Profile& p, std::string_view section) {
    WindowLayout layout;
    int32_t n = p.GetInt(section, "Count", 0);
    // Checked before count is set, because Values() takes that many elements from the fixed array.
    // 256 is accepted, 257 gives an empty layout.
    if (n < 0 || n > kLayoutBufferSize) return layout;
    layout.count = n;
    for (int i = 0; i < n; ++i)
        layout.data[size_t(i)] = p.GetInt(section, "Data" + std::to_string(i), 0);
    return layout;
}

void WriteWindowLayout(platform::Profile& p, std::string_view section,
                       std::span<const int32_t> values) {
    // Cut before "Count" is written, so the count matches the keys and ReadWindowLayout does not
    // refuse it.
    if (values.size() > size_t(kLayoutBufferSize)) values = values.first(size_t(kLayoutBufferSize));
    p.WriteInt(section, "Count", int32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        p.WriteInt(section, "Data" + std::to_string(i), values[i]);
}

}  // namespace qv
