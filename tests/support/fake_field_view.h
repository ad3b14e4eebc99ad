#pragma once
// A field view for game-logic tests: no window, walking input set by the test, and a record
// of the presents and palette changes asked for. It lends itself to the recording frame that
// exists when it is made, for as long as it lives.
#include "field/field_view.h"
#include "support/recording_main_frame.h"

namespace qv::test {

class FakeFieldView : public FieldDisplay {
public:
    FakeFieldView() : frame_(dynamic_cast<RecordingMainFrame*>(gMainFrame)) {
        if (frame_) {
            previous_ = frame_->field;
            frame_->field = this;
        }
    }
    ~FakeFieldView() override {
        if (frame_ && frame_->field == this) frame_->field = previous_;
    }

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
    void Show() override {}
    void SetCaption(const std::string& sjis) override { caption = sjis; }
    void SetArrowCursor() override {}

    WalkInput walk;
    int clears = 0, paletteChanges = 0, presents = 0;
    bool pictureMode = false;
    std::string caption;

private:
    RecordingMainFrame* frame_;
    FieldDisplay* previous_ = nullptr;
};

}  // namespace qv::test
