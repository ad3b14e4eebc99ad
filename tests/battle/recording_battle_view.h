/*
 * Lets battle code draw and report into plain memory, so a test can look at the results
 * afterwards. Output calls raise counters or append to lists, and the mode setters keep their
 * value for the matching getters. Nothing empties the records by itself; a test that plays twice
 * does that in between.
 */
#pragma once
// A battle view for logic tests: a frame buffer of its own, the colours and presents recorded,
// mouse drags queued.
#include <array>
#include <cstdint>
#include <vector>

#include "battle/battle_display.h"

namespace qv::test {

class RecordingBattleView : public BattleViewDisplay {
public:
    // Both sizes share one allocation: low resolution covers only the first 320 * 200 = 64000
    // bytes. The surface points into pixels, so resizing that vector would leave it dangling.
    platform::Surface8 FrameBuffer() override {
        return lowRes ? platform::Surface8{320, 200, 320, pixels.data()} : platform::Surface8{640, 400, 640, pixels.data()};
    }
    void ClearScreen() override { ++clears; }
    void SetLightColour(int32_t r, int32_t g, int32_t b) override { lights.push_back({r, g, b}); }
    void SetFadeColour(int32_t r, int32_t g, int32_t b, int32_t w) override { fades.push_back({r, g, b, w}); }
    void Present(int) override { ++presents; }
    bool IsLowRes() const override { return lowRes; }
    void SetLowRes(int v) override { lowRes = v != 0; }
    void SetClickWait(bool on) override { clickWait = on; }
    bool IsClickWaiting() const override { return clickWait; }
    // Reading a drag uses it up: a second call gives zeros until a test sets the fields again.
    MouseDelta TakeMouseDelta() override {
        const MouseDelta d{mouseYaw, mousePitch, mouseDistance};
        mouseYaw = mousePitch = mouseDistance = 0;
        return d;
    }
    void EnterFromFieldView() override {}
    void ReturnToFieldView() override {}

    std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 400);
    bool lowRes = false;
    bool clickWait = false;
    int clears = 0;
    int presents = 0;
    std::vector<std::array<int32_t, 3>> lights;
    std::vector<std::array<int32_t, 4>> fades;
    int32_t mouseYaw = 0, mousePitch = 0, mouseDistance = 0;
};

}  // namespace qv::test
