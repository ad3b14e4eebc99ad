// The application's side of the settings file: read once at start-up, written once when the
// frame goes. The file's format lives in frame/settings.
#include <QMdiArea>

#include "frame/app.h"
#include "frame/back_wnd.h"
#include "frame/disp_wnd.h"
#include "frame/main_wnd.h"
#include "frame/msg_wnd.h"
#include "frame/settings.h"
#include "battle/windows/bcmd_wnd.h"
#include "party/item_wnd.h"
#include "party/pinfo_wnd.h"
#include "party/shop_wnd.h"

namespace qv {
namespace {

// Hands the stored count and values to the window's own RestoreLayout. A window that does not
// exist is skipped, so callers pass their pointers unchecked.
template <class W>
void Restore(const platform::Profile& p, std::string_view section, W* w) {
    if (!w) return;
    WindowLayout l = ReadWindowLayout(p, section);
    w->RestoreLayout(l.count, l.data.data());
}

// The reverse of Restore: the window fills in count and data through the pointers, and Values() is
// what gets written. For a null window nothing is written to its section.
template <class W>
void Save(platform::Profile& p, std::string_view section, const W* w) {
    if (!w) return;
    WindowLayout l;
    w->SaveLayout(&l.count, l.data.data());
    WriteWindowLayout(p, section, l.Values());
}

}  // namespace

// Needs a frame whose back window and MDI area already exist; the windows passed to Restore may be
// null.
void CGameApp::LoadSettings() {
    CMainWnd* frame = frame_.get();
    if (!frame) return;
    platform::Profile p = OpenSettingsProfile();
    ConfigValues v = ReadConfig(p);
    ApplyModuleConfig(v);
    frame->MovieZoom = MovieZoomForSetting(v.movie);
    frame->BackWindow()->SetBitmapId(BackBitmapForSetting(v.back));
    // SetBitmapId just stores the number; this repaint is what brings the new picture up.
    frame->MdiArea()->viewport()->update();
    frame->LowRes = v.hireso;
    Restore(p, kFrameLayoutSection, frame);
    Restore(p, kFieldViewLayoutSection, frame->FieldView);
    for (int i = 0; i < 4; ++i) Restore(p, ParameterLayoutSection(i), frame->ParamWindows[size_t(i)]);
}

void CGameApp::LoadGameWindowLayouts() {
    CMainWnd* frame = frame_.get();
    // The flag is cleared before the layouts are read, so a repeated call does not move windows
    // the player has since placed. Without a frame it stays set, and a later call can still do the
    // work.
    if (!frame || !gameLayoutsPending_) return;
    gameLayoutsPending_ = false;
    platform::Profile p = OpenSettingsProfile();
    Restore(p, kMessageLayoutSection, frame->MessageWindow);
    Restore(p, kShopLayoutSection, frame->ShopWindow);
    Restore(p, kCommandLayoutSection, frame->CommandWindow);
    Restore(p, kPartyLayoutSection, frame->PartyWindow);
}

void CGameApp::SaveSettings() {
    CMainWnd* frame = frame_.get();
    if (!frame) return;
    platform::Profile p = OpenSettingsProfile();
    WriteConfig(p, CaptureConfig(frame->MovieZoom, frame->BackWindow()->GetBitmapId(), frame->LowRes));
    Save(p, kFrameLayoutSection, frame);
    Save(p, kFieldViewLayoutSection, frame->FieldView);
    for (int i = 0; i < 4; ++i) Save(p, ParameterLayoutSection(i), frame->ParamWindows[size_t(i)]);
    // Comes last so that it covers both the config values and the layouts put into p above.
    p.Save();
}

void CGameApp::SaveGameWindowLayouts() {
    CMainWnd* frame = frame_.get();
    if (!frame) return;
    platform::Profile p = OpenSettingsProfile();
    Save(p, kMessageLayoutSection, frame->MessageWindow);
    Save(p, kShopLayoutSection, frame->ShopWindow);
    Save(p, kCommandLayoutSection, frame->CommandWindow);
    Save(p, kPartyLayoutSection, frame->PartyWindow);
    p.Save();
}

void LoadGameWindowLayouts() { Application.LoadGameWindowLayouts(); }

}  // namespace qv
