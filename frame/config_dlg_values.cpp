/*
 * Translates between the positions of the settings controls and the values the sound, music,
 * raster and battle modules and the caller's windows work with. CurrentConfigPageValues reads the
 * present state into control positions, and ApplyConfigPageValues writes the chosen ones back. A
 * missing target callback gives a default on reading and is skipped on writing.
 */
#include <algorithm>
#include <cstdio>

#include "engine/music.h"
#include "engine/render_state.h"
#include "engine/sound.h"
#include "field/battle_port.h"
#include "field/state.h"
#include "frame/config_dlg.h"
#include "frame/settings.h"

namespace qv {

int SpeedPositionForFactor(double factor) {
    return std::clamp(int(factor * 4 - 1), 0, 7);
}

double SpeedFactorForPosition(int position) { return (std::clamp(position, 0, 7) + 1) * 0.25; }

std::string SpeedText(int position) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d%%", 25 * std::clamp(position, 0, 7) + 25);
    return buf;
}

ConfigPageValues CurrentConfigPageValues(const ConfigTargets& t) {
    ConfigPageValues v;
    v.speedPosition = SpeedPositionForFactor(GetGameSpeed());
    v.back = t.backBitmap ? BackSettingForBitmap(t.backBitmap()) : 0;
    v.movie = t.movieZoom ? MovieSettingForZoom(t.movieZoom()) : 1;
    v.music = IsMusicEnabled() ? 1 : 0;
    v.effects = SoundGetEnable() ? 1 : 0;
    v.camera = std::clamp<int>(BattleCameraMode(), 0, 5);
    // Without the callback the page shows high resolution.
    v.highRes = t.isLowRes && t.isLowRes() ? 0 : 1;
    v.shading = 1;
    v.smooth = RasterGetSmooth() ? 1 : 0;
    return v;
}

void ApplyConfigPageValues(const ConfigPageValues& opened, const ConfigPageValues& v,
                           const ConfigTargets& t) {
    SoundSetEnable(v.effects);
    SetMusicEnabled(v.music);
    RasterSetSmooth(v.smooth);
    SetBattleCameraMode(v.camera);
    if (t.setLowRes) t.setLowRes(v.highRes ? 0 : 1);
    if (t.redrawBattle) t.redrawBattle();
    if (t.setMovieZoom) t.setMovieZoom(100 * v.movie + 100);
    if (v.speedPosition != opened.speedPosition) SetGameSpeed(SpeedFactorForPosition(v.speedPosition));
    if (t.setBackBitmap) t.setBackBitmap(BackBitmapForSetting(v.back));
}

}  // namespace qv
