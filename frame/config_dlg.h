#pragma once
// The settings dialog: three pages (game, sound, renderer) filled from the modules when it
// opens and applied to them all at once on OK. The file is written only when the game exits.
#include <functional>
#include <string>

class QWidget;

namespace qv {

// What the dialog shows, as its controls hold it.
struct ConfigPageValues {
    int speedPosition = 3;  // trackbar 0..7: 25 % .. 200 %
    int back = 0;           // 0 logo, 1..3 the pictures 241..243
    int movie = 1;          // 0: 320 x 200, 1: 640 x 400
    int music = 1;
    int effects = 1;
    int camera = 0;
    int highRes = 1;
    int shading = 1;        // shown, never applied
    int smooth = 1;
    bool operator==(const ConfigPageValues&) const = default;
};

// The windows the dialog reads and sets; the frame provides them. Any may be empty.
struct ConfigTargets {
    std::function<int()> backBitmap;
    std::function<void(int)> setBackBitmap;  // and repaint behind the windows
    std::function<int()> movieZoom;
    std::function<void(int)> setMovieZoom;
    std::function<int()> isLowRes;
    std::function<void(int)> setLowRes;
    std::function<void()> redrawBattle;      // only while the battle view is shown
};

int SpeedPositionForFactor(double factor);
double SpeedFactorForPosition(int position);
std::string SpeedText(int position);  // "%d%%"

// The values of the modules and windows now.
ConfigPageValues CurrentConfigPageValues(const ConfigTargets& targets);
// OK: every value to its module or window. The game speed changes only when the trackbar was
// moved, so a speed from the settings file between the trackbar's steps survives.
void ApplyConfigPageValues(const ConfigPageValues& opened, const ConfigPageValues& chosen,
                           const ConfigTargets& targets);

// Runs the dialog on the given tab; returns the tab shown last (also after Cancel).
int RunConfigDialog(QWidget* owner, int tab, const ConfigTargets& targets);

}  // namespace qv
