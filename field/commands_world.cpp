// Screen effects, music and sound, the light, map changes and the special program keywords.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "engine/fixed.h"
#include "engine/lists.h"
#include "engine/music.h"
#include "engine/pak.h"
#include "engine/scene.h"
#include "engine/sound.h"
#include "field/commands.h"
#include "field/field_view.h"
#include "field/main_frame.h"
#include "field/map.h"
#include "field/roster.h"
#include "field/save.h"
#include "field/scenario.h"
#include "field/state.h"
#include "field/triggers.h"
#include "field/variables.h"
#include "field/view_caption.h"
#include "platform/bmp8.h"
#include "platform/clock.h"

namespace qv {

namespace {

constexpr int kSoundMapChange = 60;
constexpr int kEndingSong = 17;
constexpr int kFadeSpan = 255;  // one blend step per millisecond

// The blend runs with the real-time clock; a fade in ends on an unnoticeable blend of 1.
// Without a field view there is nothing to fade.
void Fade(int32_t r, int32_t g, int32_t b, bool out) {
    if (!GetFieldDisplay()) return;
    uint32_t start = platform::TimeGetTime();
    for (;;) {
        uint32_t elapsed = platform::TimeGetTime() - start;
        int32_t amount = int32_t(std::min<uint32_t>(elapsed, kFadeSpan));
        // The amount is capped at 255, so the pass that ends the loop sets the exact end value:
        // one that comes at 300 ms still gives 255 going out and 0 coming in. A fade out leaves
        // the view fully blended until a later blend call.
        FieldViewSetPaletteBlend(r, g, b, out ? amount : kFadeSpan - amount);
        if (elapsed >= uint32_t(kFadeSpan)) break;
    }
    if (!out) FieldViewSetPaletteBlend(0, 0, 0, 1);
}

void SetColorScale(int32_t r, int32_t g, int32_t b) {
    if (FieldDisplay* v = GetFieldDisplay()) v->SetColorScale(r, g, b);
}

// Remembered by "ENDING" 1 for "ENDING" 0.
struct EndingState {
    // Guards the two values below: "ENDING" 0 restores them only after an "ENDING" 1 has stored
    // them.
    bool remembered = false;
    double speed = 1.0;
    int sound = 1;
} gEnding;

void ShowBitmap(int n) {
    if (n == 0) {
        // The bitmap was painted into the colour buffer itself, so leaving picture mode has to
        // rebuild the background and the scene before anything is presented.
        FieldViewSetPictureMode(false);
        ForceBackgroundRedraw();
        StepCamera();
        RenderFieldFrame(0);
        FieldViewPresent();
        return;
    }
    if (n < 0 || size_t(n) >= BitmapList.Count()) return;
    const auto& buf = gFieldBuffers.color;
    // The read below is told the surface is 640 x 400, so a smaller or absent buffer has to be
    // refused here.
    if (!buf.pixels || buf.width < kFieldViewWidth || buf.height < kFieldViewHeight) return;
    // 640 x 400; what the file lacks is left as it was.
    if (auto bytes = PakReadWhole(BitmapList.Name(n)))
        platform::ReadBmp8Into(*bytes, platform::Surface8{kFieldViewWidth, kFieldViewHeight, buf.pitch, buf.pixels});
    // Field palette entry i sits at index 10 + i, so the file's pixel values are moved up by 10: a
    // 5 becomes 15.
    for (int y = 0; y < buf.height; ++y)
        for (int x = 0; x < buf.width; ++x) buf.pixels[size_t(y) * size_t(buf.pitch) + size_t(x)] += 10;
    // Picture mode presents from the buffer's origin, where the bitmap was written, and not from
    // the scroll offset.
    FieldViewSetPictureMode(true);
    FieldViewPresent();
}

// The span is n seconds, so 3 waits 3000 ms and 0 returns at once. The unsigned difference stays
// right when the timer wraps. The calling thread is blocked throughout.
void Halt(int n) {
    uint32_t start = platform::TimeGetTime(), span = uint32_t(n) * 1000;
    while (platform::TimeGetTime() - start < span) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void Ending(int n) {
    if (n != 0) {
        // Speed and sound switch have to be read before the next lines overwrite them.
        gEnding = {true, GetGameSpeed(), SoundGetEnable()};
        SetGameSpeed(1.0);
        // Lifts the field's cap on the frame delta, so a long frame counts in full while the
        // ending runs.
        SetEndingClock(1);
        SoundSetEnable(0);
        PlayMidiSong(kEndingSong, 0);
        return;
    }
    if (gEnding.remembered) {
        SetGameSpeed(gEnding.speed);
        SoundSetEnable(gEnding.sound);
        // A second "ENDING" 0 then leaves speed and sound alone, though it still does the steps
        // below.
        gEnding.remembered = false;
    }
    SetEndingClock(0);
    MarkSaveCleared();
    FieldViewSetArrowCursor();
}

void Tower(int n) {
    char floor[16];
    // The flag counts floors from zero: a value of 4 adds " 5F" to the map's name.
    std::snprintf(floor, sizeof floor, " %dF", GetFlag(n) + 1);
    FieldViewSetCaption(std::string(MapNameList.Name(CurrentMapIndex)) + floor);
}

}  // namespace

void ScreenEffect(int n) {
    // The low three bits pick the colour (1 blue, 2 red, 4 green) and 8 turns a fade in into a
    // fade out. So 10 is 8 + 2, a fade out to red, and 15 fades out to white. Negative numbers
    // match no branch below.
    int32_t r = (n & 2) ? 255 : 0, g = (n & 4) ? 255 : 0, b = (n & 1) ? 255 : 0;
    if (n >= 0 && n <= 7) {
        Fade(r, g, b, false);
    } else if (n >= 8 && n <= 15) {
        Fade(r, g, b, true);
    } else if (n >= 16) {
        switch (n) {
            case 33: SetColorScale(100, 100, 160); break;
            case 34: SetColorScale(255, 180, 160); break;
            case 35: SetColorScale(512, 256, 256); break;
            case 36: SetColorScale(0, 0, 0); break;      // grey picture
            case 37: SetColorScale(220, 128, 0); break;  // sepia picture
            default: SetColorScale(255, 255, 255); break;
        }
        // The preset is kept as one byte, also when the number fell to the neutral default.
        SetFlag(kFlagLightPreset, uint8_t(n));
    }
}

int CmdEffect(const ScriptArgs& a) {
    ScreenEffect(a.value[0]);
    return 0;
}

int CmdBgm(const ScriptArgs& a) {
    if (a.value[0] == 0)
        StopMidi();
    else
        PlayMidiSong(a.value[0], 1);
    return 0;
}

int CmdSe(const ScriptArgs& a) {
    SoundPlay(a.value[0]);
    return 0;
}

int CmdLight(const ScriptArgs& a) {
    double v[3];
    if (!a.text[1] || std::sscanf(a.text[1], "%lf,%lf,%lf", &v[0], &v[1], &v[2]) != 3) return 0;
    int32_t d[3];
    for (int i = 0; i < 3; ++i) {
        // The direction is turned into 16.16 fixed point, 0.5 becoming 32768. The range test must
        // precede the cast, which is undefined for values an int32_t cannot hold; a refusal leaves
        // the light unchanged.
        double s = v[i] * 65536.0;
        if (!std::isfinite(s) || s >= 2147483647.0 || s <= -2147483648.0) return 0;  // no such direction
        d[i] = int32_t(s);
    }
    if (a.value[0] != 0) VecNormalize(d[0], d[1], d[2]);
    SetLightDirection(d[0], d[1], d[2]);
    ShortVector light;
    // The light is read back in its 16-bit form and split over six byte flags, low byte first:
    // 0x1234 is stored as 0x34, then 0x12.
    GetLightVector(light);
    const int16_t parts[3] = {light.x, light.y, light.z};
    for (int i = 0; i < 3; ++i) {
        SetFlag(kFlagLightDirection + 2 * i, uint8_t(uint16_t(parts[i]) & 0xFF));
        SetFlag(kFlagLightDirection + 2 * i + 1, uint8_t(uint16_t(parts[i]) >> 8));
    }
    return 0;
}

int CmdChangeMap(const ScriptArgs& a) {
    int n = a.value[0];
    if (n < 0 || size_t(n) >= MapList.Count()) return 0;  // no such map: stay where we are
    std::string name(MapList.Name(n));
    SoundPlay(kSoundMapChange);
    // The blend stays black from here to the last fade, which hides the loading and the first
    // frame.
    Fade(0, 0, 0, true);
    FieldViewClearScreen();
    // "TOWER" builds its caption from this index, so it must name the new map before that map's
    // scripts run.
    CurrentMapIndex = n;
    FieldViewSetCaption(std::string(MapNameList.Name(n)));
    ForceBackgroundRedraw();
    QueueTrigger(-1, 0, 0, 0, 0);
    LoadMap(name);
    FreeScenarioModels();
    LoadScenario(name);

    ActorRecord* leader = PartyWalkerArg(kCharacterCount);
    if (leader) {
        PlaceWalker(*leader, uint32_t(a.value[1]));
        leader->hidden = 0;
        leader->walkState = 0;
        if (leader->object) leader->object->heightLayer = 0;
    }
    // The leader has been placed by now, so the init scripts and the first world steps find it at
    // its new position.
    RunObjectInitScripts();
    AdvanceWorld(30);
    SetModelScale(FieldMode ? 5461 : 8192);
    if (leader && leader->object) {
        SceneObject& o = *leader->object;
        SetCameraPoint(o.x, o.y, o.z);
        SnapCamera();
        // The camera is handed the addresses of the object's own coordinates, not their present
        // values.
        SetCameraFollow(&o.x, &o.y, &o.z);
    }
    LeaderCameraFlag = 1;
    if (CameraJumpFlag) SnapCamera();
    // Drawn and presented while the blend is still black, so the fade in uncovers a finished
    // picture.
    RenderFieldFrame(0);
    FieldViewPresent();
    Fade(0, 0, 0, false);
    return 0;
}

void RunProg(int n, const char* t) {
    // Keywords must match exactly, case included; an unknown one does nothing. "CLR" and "MOVIE"
    // ignore n.
    if (!t) return;
    if (std::strcmp(t, "CLR") == 0) {
        ResetNewGame();
        if (gMainFrame) gMainFrame->SetPartyWindowEnabled(true);
        TopState = 0;
    }
    if (std::strcmp(t, "MOVIE") == 0) TopState = 30;
    if (std::strcmp(t, "BITMAP") == 0) ShowBitmap(n);
    if (std::strcmp(t, "HALT") == 0) Halt(n);
    if (std::strcmp(t, "ENDING") == 0) Ending(n);
    if (std::strcmp(t, "TOWER") == 0) Tower(n);
}

int CmdProg(const ScriptArgs& a) {
    RunProg(a.value[0], a.text[1]);
    return 0;
}

}  // namespace qv
