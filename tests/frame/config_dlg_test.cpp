/*
 * Checks the settings dialog at three levels: the conversions between speed factors and slider
 * positions, the reading and applying of page values without any window, and the dialog itself,
 * driven by a timer. CurrentConfigPageValues gathers the state from the modules and the
 * ConfigTargets callbacks, and ApplyConfigPageValues writes back the chosen values, with those at
 * opening given for comparison. The modules are global, so the fixture saves and restores their
 * settings, while the window test does so for the speed itself.
 */
#include "frame/config_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTimer>

#include "engine/music.h"
#include "engine/render_state.h"
#include "engine/sound.h"
#include "field/battle_port.h"
#include "field/state.h"
#include "frame/frame_app.h"

namespace qv {
namespace {

TEST(ConfigDialogValues, SpeedTrackbarSteps) {
    struct Case {
        double factor;
        int position;
    };
    // Positions 0 to 7 stand for 0.25 to 2.0 in steps of 0.25. Factors between steps round down,
    // so 1.2 gives 3 (1.0) and not 4 (1.25), and factors outside are held to the ends.
    const Case cases[] = {{1.0, 3}, {1.2, 3}, {0.25, 0}, {2.0, 7}, {0.1, 0}, {3.0, 7}, {1.5, 5}};
    for (const Case& c : cases) EXPECT_EQ(SpeedPositionForFactor(c.factor), c.position) << c.factor;
    EXPECT_EQ(SpeedText(3), "100%");
    EXPECT_EQ(SpeedText(0), "25%");
    EXPECT_EQ(SpeedText(7), "200%");
    EXPECT_DOUBLE_EQ(SpeedFactorForPosition(0), 0.25);
    EXPECT_DOUBLE_EQ(SpeedFactorForPosition(7), 2.0);
}

// Only the camera mode of a battle port.
class CameraPort : public BattlePort {
public:
    void BeginBattle(int) override {}
    void SetEscapeForbidden(int) override {}
    void ClearRememberedCommands() override {}
    int Step() override { return 1; }
    void SetCameraMode(int mode) override { mode_ = mode >= 1 && mode <= 5 ? mode : 0; }
    int32_t CameraMode() const override { return mode_; }

private:
    int32_t mode_ = 0;
};

// The modules as the settings dialog finds them, restored afterwards.
class ConfigDialogApply : public ::testing::Test {
protected:
    void SetUp() override {
        previousPort_ = GetBattlePort();
        // port_ lives only as long as the fixture, so TearDown must reinstall the previous port.
        // The camera mode is read after this swap and written back before it is undone, so both
        // happen with the same port in place.
        SetBattlePort(&port_);
        speed_ = GetGameSpeed();
        smooth_ = RasterGetSmooth();
        camera_ = BattleCameraMode();
        music_ = IsMusicEnabled();
        sound_ = SoundGetEnable();
        t.backBitmap = [this] { return back; };
        t.setBackBitmap = [this](int b) { back = b; };
        t.movieZoom = [this] { return zoom; };
        t.setMovieZoom = [this](int z) { zoom = z; };
        t.isLowRes = [this] { return lowRes; };
        t.setLowRes = [this](int l) { lowRes = l; };
        t.redrawBattle = [this] { ++redraws; };
    }
    void TearDown() override {
        SetGameSpeed(speed_);
        RasterSetSmooth(smooth_);
        SetBattleCameraMode(camera_);
        SetMusicEnabled(music_);
        SoundSetEnable(sound_);
        SetBattlePort(previousPort_);
    }
    ConfigTargets t;
    int back = 158, zoom = 200, lowRes = 0, redraws = 0;

private:
    CameraPort port_;
    BattlePort* previousPort_ = nullptr;
    double speed_ = 1;
    int32_t smooth_ = 1, camera_ = 0;
    int music_ = 1, sound_ = 1;
};

TEST_F(ConfigDialogApply, OpensOnTheModulesAndWindows) {
    SetGameSpeed(1.2);
    back = 242;
    zoom = 100;
    lowRes = 1;
    RasterSetSmooth(0);
    SetBattleCameraMode(4);
    // Picture ids become list positions: 242 is entry 2, and an unlisted id such as 999 gives
    // entry 0. The resolution is turned round, lowRes 1 reading as highRes 0.
    const ConfigPageValues v = CurrentConfigPageValues(t);
    EXPECT_EQ(v.speedPosition, 3);
    EXPECT_EQ(v.back, 2);
    EXPECT_EQ(v.movie, 0);
    EXPECT_EQ(v.highRes, 0);
    EXPECT_EQ(v.smooth, 0);
    EXPECT_EQ(v.camera, 4);
    EXPECT_EQ(v.shading, 1);
    back = 999;
    EXPECT_EQ(CurrentConfigPageValues(t).back, 0);
}

TEST_F(ConfigDialogApply, OkAppliesEveryValueAndKeepsAnUntouchedSpeed) {
    SetGameSpeed(1.2);
    const ConfigPageValues opened = CurrentConfigPageValues(t);
    ConfigPageValues chosen = opened;
    chosen.back = 3;
    chosen.movie = 0;
    chosen.highRes = 0;
    chosen.smooth = 0;
    chosen.camera = 2;
    chosen.music = 0;
    chosen.effects = 0;
    ApplyConfigPageValues(opened, chosen, t);
    // Speed is kept in 256ths: 1.2 * 256 is 307.2, stored as 307. Writing back position 3 would
    // have made it exactly 1.0.
    EXPECT_DOUBLE_EQ(GetGameSpeed(), 307.0 / 256);  // not moved: 120 % stays
    EXPECT_EQ(back, 243);
    EXPECT_EQ(zoom, 100);
    EXPECT_EQ(lowRes, 1);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(RasterGetSmooth(), 0);
    EXPECT_EQ(BattleCameraMode(), 2);
    EXPECT_EQ(IsMusicEnabled(), 0);
    EXPECT_EQ(SoundGetEnable(), 0);

    // Position 0 differs from the 3 held in opened, and it is this difference that lets the speed
    // be written.
    chosen.speedPosition = 0;
    chosen.back = 0;
    chosen.highRes = 1;
    ApplyConfigPageValues(opened, chosen, t);
    EXPECT_DOUBLE_EQ(GetGameSpeed(), 0.25);
    EXPECT_EQ(back, 158);
    EXPECT_EQ(lowRes, 0);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The dialog itself: it opens on the tab it is given and reports the last one shown, also
// after Cancel; OK applies what the pages hold.
TEST(ConfigDialogWindow, RemembersTheTabAndAppliesOnOk) {
    test::EnsureGameApplication();
    int back = 158;
    // Only the background callbacks are set, so the dialog has to cope with the others being
    // empty.
    ConfigTargets t;
    t.backBitmap = [&] { return back; };
    t.setBackBitmap = [&](int b) { back = b; };
    auto find = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("CConfigDlg") && w->isVisible()) return static_cast<QDialog*>(w);
        return static_cast<QDialog*>(nullptr);
    };
    // RunConfigDialog blocks in its own event loop, so the timer is started first and its function
    // runs once the dialog is up.
    QTimer::singleShot(0, [&] {
        QDialog* d = find();
        ASSERT_NE(d, nullptr);
        QTabBar* tabs = d->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->currentIndex(), 0);
        EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("1331"))->text(), QStringLiteral("100%"));
        tabs->setCurrentIndex(1);
        d->reject();
    });
    const double speed = GetGameSpeed();
    SetGameSpeed(1.0);
    EXPECT_EQ(RunConfigDialog(nullptr, 0, t), 1);
    EXPECT_EQ(back, 158);  // Cancel applied nothing

    QTimer::singleShot(0, [&] {
        QDialog* d = find();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->findChild<QTabBar*>()->currentIndex(), 1);
        // Controls are found by their numeric id, held as the object name. Entry 3 is picture 243,
        // which is checked after OK.
        d->findChild<QComboBox*>(QStringLiteral("1031"))->setCurrentIndex(3);  // パーティー
        auto* slider = d->findChild<QSlider*>(QStringLiteral("1328"));
        slider->setValue(7);
        EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("1331"))->text(), QStringLiteral("200%"));
        d->findChild<QPushButton*>(QStringLiteral("1"))->click();
    });
    EXPECT_EQ(RunConfigDialog(nullptr, 1, t), 1);
    EXPECT_EQ(back, 243);
    EXPECT_DOUBLE_EQ(GetGameSpeed(), 2.0);
    SetGameSpeed(speed);
}

}  // namespace
}  // namespace qv
