#pragma once
// The application's settings operations (the frame's windows are used when it exists).
namespace qv {

// "Config" and the layouts of the frame, the field view and the parameter windows...
void LoadSettings();
void SaveSettings();
// ...and of the game windows, read once per run (the first call made while the frame exists).
void LoadGameWindowLayouts();
void SaveGameWindowLayouts();

}  // namespace qv
