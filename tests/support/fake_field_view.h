#pragma once
// A field view for game-logic tests: no window, walking input set by the test, and a record
// of the presents and palette changes asked for.
#include "field/field_view.h"

namespace qv::test {

class FakeFieldView : public FieldDisplay {
public:
    FakeFieldView() : previous_(gFieldView) { gFieldView = this; }
    ~FakeFieldView() override { gFieldView = previous_; }

    void ClearScreen() override { ++clears; }
    void SetBasePalette(const uint8_t*) override { ++paletteChanges; }
    void SetColorScale(int32_t, int32_t, int32_t) override { ++paletteChanges; }
    void SetPaletteBlend(int32_t, int32_t, int32_t, int32_t) override { ++paletteChanges; }
    void Present() override { ++presents; }
    void ZoomPulse() override {}
    void UpdateWalkInput(bool) override {}
    void ClearHold() override { walk.WalkCheck = 0; }
    void SetPictureMode(bool on) override { pictureMode = on; }
    bool PictureMode() const override { return pictureMode; }
    const WalkInput& Walk() const override { return walk; }

    WalkInput walk;
    int clears = 0, paletteChanges = 0, presents = 0;
    bool pictureMode = false;

private:
    FieldDisplay* previous_;
};

}  // namespace qv::test
