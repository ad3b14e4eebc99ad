// The four settings operations of the application: read the settings file at start-up and
// write it when the frame goes. Windows that are not built yet keep their stored sections
// untouched, so their saved layouts survive until they exist.
#include <QMdiArea>
#include <algorithm>
#include <array>
#include <QWidget>

#include "app/app.h"
#include "app/main_wnd.h"
#include "app/settings_app.h"
#include "battle/windows/bcmd_wnd.h"
#include "battle/windows/bdisp_wnd.h"
#include "frame/back_wnd.h"
#include "frame/disp_wnd.h"
#include "frame/movie_wnd.h"
#include "frame/msg_wnd.h"
#include "frame/settings.h"
#include "party/item_wnd.h"
#include "party/pinfo_wnd.h"
#include "party/shop_wnd.h"

namespace qv {

namespace {

// Cleared by the first LoadGameWindowLayouts made while the frame exists.
bool gGameLayoutsPending = true;

// Hands the count from the file to the restore function unchecked, so each window must judge for
// itself whether it fits, as RestoreMessageLayout does.
template <typename Restore>
void RestoreFrom(const platform::Profile& p, std::string_view section, Restore restore) {
    WindowLayout l = ReadWindowLayout(p, section);
    restore(l.count, l.data.data());
}

// Counterpart of RestoreFrom: the save function fills the buffer and sets the count.
template <typename Save>
void SaveTo(platform::Profile& p, std::string_view section, Save save) {
    WindowLayout l;
    int count = 0;
    save(&count, l.data.data());
    // A count out of range leaves the stored section as it is. A count of 0 passes and is written
    // as an empty span.
    if (count < 0 || count > kLayoutBufferSize) return;
    WriteWindowLayout(p, section, std::span<const int32_t>(l.data).first(size_t(count)));
}

// The message window's placement block; restored positioned and sized, but hidden. What a
// Qt window does not hold (flags, minimised and maximised positions, the show command of a
// hidden window) goes back as it was read, so a run that never shows it writes the same values.
std::array<int32_t, 6> gMessagePlacementRest = {0, 0, -1, -1, -1, -1};

// Writes ten integers: six kept from the last restore, then the rectangle. Only the second of the
// six follows the window: 2 when minimised, 1 when shown, and unchanged when hidden. Minimised is
// tested first because a minimised Qt window does not count as hidden.
void SaveMessageLayout(const QWidget& w, int* count, int32_t* data) {
    const QRect g = w.geometry();
    std::copy(gMessagePlacementRest.begin(), gMessagePlacementRest.end(), data);
    if (w.isMinimized())
        data[1] = 2;
    else if (!w.isHidden())
        data[1] = 1;
    data[6] = g.left();
    data[7] = g.top();
    // QRect::right() is the last pixel inside, while the stored edge lies one past it: left 100
    // and width 300 give right() 399, stored as 400. RestoreMessageLayout takes the 1 off again.
    data[8] = g.right() + 1;
    data[9] = g.bottom() + 1;
    *count = 10;
}

void RestoreMessageLayout(QWidget& w, int count, const int32_t* data) {
    // A section of another length changes neither the window nor the values kept for the next
    // save.
    if (count != 10) return;
    std::copy(data, data + 6, gMessagePlacementRest.begin());
    const QRect normal(QPoint(data[6], data[7]), QPoint(data[8] - 1, data[9] - 1));
    // A stored rectangle without area sets only the position and the window keeps its size: left
    // 100 with right edge 100 gives width 0.
    if (normal.width() > 0 && normal.height() > 0)
        w.setGeometry(normal);
    else
        w.move(data[6], data[7]);
    w.hide();
}

}  // namespace

// Must run after the frame exists, or it does nothing. The module values go in first, then the
// frame's own, then the layouts of the windows already built.
void LoadSettings() {
    CMainWnd* frame = Application.Frame();
    if (!frame) return;
    // A new start: the game windows' layouts are still to be read once.
    gGameLayoutsPending = true;
    const platform::Profile p = OpenSettingsProfile();
    const ConfigValues v = ReadConfig(p);
    ApplyModuleConfig(v);
    // Kept in the frame as well as in the window, because SaveSettings falls back on the frame's
    // value when there is no movie window. LowRes below works the same way.
    frame->MovieZoom = MovieZoomForSetting(v.movie);
    if (frame->MovieWindow) frame->MovieWindow->SetZoom(frame->MovieZoom);
    if (CBackWnd* back = frame->BackWindow()) {
        back->SetBitmapId(BackBitmapForSetting(v.back));
        if (frame->MdiArea()) frame->MdiArea()->viewport()->update();
    }
    frame->LowRes = v.hireso;
    if (frame->BattleView) frame->BattleView->SetLowRes(v.hireso);
    RestoreFrom(p, kFrameLayoutSection,
                [&](int n, const int32_t* d) { frame->RestoreLayout(n, d); });
    if (frame->FieldView)
        RestoreFrom(p, kFieldViewLayoutSection,
                    [&](int n, const int32_t* d) { frame->FieldView->RestoreLayout(n, d); });
    for (int i = 0; i < kParameterWindowCount; ++i)
        if (CPInfoWnd* w = frame->ParamWindows[size_t(i)])
            RestoreFrom(p, ParameterLayoutSection(i),
                        [&](int n, const int32_t* d) { w->RestoreLayout(n, d); });
}

// Reads the stored layouts once; a second read would throw windows the player has since moved back
// to their stored places. LoadSettings makes the read due again.
void LoadGameWindowLayouts() {
    if (!gGameLayoutsPending) return;
    CMainWnd* frame = Application.Frame();
    if (!frame) return;
    // Cleared only after the frame check, so that a call made too early does not use up the one
    // read.
    gGameLayoutsPending = false;
    const platform::Profile p = OpenSettingsProfile();
    if (frame->MessageWindow)
        RestoreFrom(p, kMessageLayoutSection, [&](int n, const int32_t* d) {
            RestoreMessageLayout(*frame->MessageWindow, n, d);
        });
    if (frame->ShopWindow)
        RestoreFrom(p, kShopLayoutSection,
                    [&](int n, const int32_t* d) { frame->ShopWindow->RestoreLayout(n, d); });
    if (frame->CommandWindow)
        RestoreFrom(p, kCommandLayoutSection,
                    [&](int n, const int32_t* d) { frame->CommandWindow->RestoreLayout(n, d); });
    if (frame->PartyWindow)
        RestoreFrom(p, kPartyLayoutSection,
                    [&](int n, const int32_t* d) { frame->PartyWindow->RestoreLayout(n, d); });
}

// Collects everything in one profile and saves it once at the end. Each value comes from its
// window if that exists.
void SaveSettings() {
    CMainWnd* frame = Application.Frame();
    if (!frame) return;
    platform::Profile p = OpenSettingsProfile();
    const int backBitmap = frame->BackWindow() ? frame->BackWindow()->GetBitmapId() : 0;
    // The window's answer is reduced to 0 or 1; the frame's value goes back just as it was read.
    const int lowRes = frame->BattleView ? (frame->BattleView->IsLowRes() ? 1 : 0) : frame->LowRes;
    const int zoom = frame->MovieWindow ? frame->MovieWindow->Zoom() : frame->MovieZoom;
    WriteConfig(p, CaptureConfig(zoom, backBitmap, lowRes));
    SaveTo(p, kFrameLayoutSection, [&](int* n, int32_t* d) { frame->SaveLayout(n, d); });
    if (frame->FieldView)
        SaveTo(p, kFieldViewLayoutSection,
               [&](int* n, int32_t* d) { frame->FieldView->SaveLayout(n, d); });
    for (int i = 0; i < kParameterWindowCount; ++i)
        if (const CPInfoWnd* w = frame->ParamWindows[size_t(i)])
            SaveTo(p, ParameterLayoutSection(i), [&](int* n, int32_t* d) { w->SaveLayout(n, d); });
    p.Save();
}

// Covers the same four windows as LoadGameWindowLayouts and relies on it having run: before that,
// the message window's kept values are still the defaults and would replace the stored ones.
void SaveGameWindowLayouts() {
    CMainWnd* frame = Application.Frame();
    if (!frame) return;
    platform::Profile p = OpenSettingsProfile();
    if (frame->MessageWindow)
        SaveTo(p, kMessageLayoutSection,
               [&](int* n, int32_t* d) { SaveMessageLayout(*frame->MessageWindow, n, d); });
    if (frame->ShopWindow)
        SaveTo(p, kShopLayoutSection,
               [&](int* n, int32_t* d) { frame->ShopWindow->SaveLayout(n, d); });
    if (frame->CommandWindow)
        SaveTo(p, kCommandLayoutSection,
               [&](int* n, int32_t* d) { frame->CommandWindow->SaveLayout(n, d); });
    if (frame->PartyWindow)
        SaveTo(p, kPartyLayoutSection,
               [&](int* n, int32_t* d) { frame->PartyWindow->SaveLayout(n, d); });
    p.Save();
}

}  // namespace qv
