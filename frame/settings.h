#pragma once
// The settings file: section "Config" with the game's settings, and one section per window
// holding its saved layout. Reading and writing here; the frame and its windows apply them.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/profile.h"

namespace qv {

inline constexpr std::string_view kConfigSection = "Config";
inline constexpr std::string_view kProgramName = "quorvan";

// Section names of the saved window layouts.
inline constexpr std::string_view kFrameLayoutSection = "クォルベーン";
inline constexpr std::string_view kFieldViewLayoutSection = "メイン";
inline constexpr std::string_view kMessageLayoutSection = "メッセージ";
inline constexpr std::string_view kShopLayoutSection = "ショップ";
inline constexpr std::string_view kCommandLayoutSection = "コマンド";
inline constexpr std::string_view kPartyLayoutSection = "パーティー";
// "パラメータ" followed by the window's digit 0 to 3.
std::string ParameterLayoutSection(int index);

// The settings as stored. Only what cannot work is refused on reading: a speed of 0 or less,
// a movie zoom that gives no window or one past 32 bits; out-of-range switches take defaults.
struct ConfigValues {
    int32_t speed = 100;  // percent of normal speed
    int32_t movie = 1;    // zoom 100 x movie + 100 percent: 0 is 100 %, 1 is 200 %
    int32_t back = 0;     // 1..3 pick bitmaps 241..243, else 158
    int32_t music = 1;
    int32_t sound = 1;
    int32_t smooth = 1;
    int32_t camera = 0;  // 0 automatic, 1..3 fixed, 4 actor, 5 target
    int32_t hireso = 0;  // not 0: the battle view at 320 x 200

    bool operator==(const ConfigValues&) const = default;
};

// The program's settings file, read (a missing file reads as empty).
platform::Profile OpenSettingsProfile();

// Reads "Config"; an absent value, or one outside its range, takes its default.
ConfigValues ReadConfig(const platform::Profile& profile);
// Writes "Config" in the game's order, with "Shade" always 1.
void WriteConfig(platform::Profile& profile, const ConfigValues& values);

// Hands speed, music, sound effects, smooth shading and the battle camera to their modules.
void ApplyModuleConfig(const ConfigValues& values);
// The settings as the modules hold them now; the window-side ones come from the frame.
ConfigValues CaptureConfig(int movieZoomPercent, int backBitmap, int lowRes);

// Conversions between the stored values and what the windows hold.
int MovieZoomForSetting(int32_t movie);  // percent
int32_t MovieSettingForZoom(int zoomPercent);
int BackBitmapForSetting(int32_t back);  // bitmap id
int32_t BackSettingForBitmap(int bitmap);
// The speed percentage of a clock factor, truncated: 120 is held as 307/256 and saved as 119,
// while the settings dialog's multiples of 25 survive exactly.
int32_t SpeedSettingForFactor(double factor);

// A window's saved layout: a count and that many integers.
inline constexpr int kLayoutBufferSize = 256;
struct WindowLayout {
    int32_t count = 0;
    std::array<int32_t, kLayoutBufferSize> data{};
    std::span<const int32_t> Values() const {
        return std::span<const int32_t>(data).first(size_t(count));
    }
};

// "Count" and "Data0".. of the section. A count below 0 or beyond the buffer reads as 0, so
// every window takes its default.
WindowLayout ReadWindowLayout(const platform::Profile& profile, std::string_view section);
// Writes "Count" and the "Data%d" keys; keys of a longer earlier layout stay. Values past the
// buffer's size are not written.
void WriteWindowLayout(platform::Profile& profile, std::string_view section,
                       std::span<const int32_t> values);

}  // namespace qv
