// The game logic's null-checking way to the windows: every call goes through the frame.
#include "field/book_display.h"
#include "field/field_view.h"
#include "field/main_frame.h"
#include "field/message_display.h"
#include "field/movie_display.h"
#include "field/party_display.h"
#include "field/shop.h"
#include "field/view_caption.h"

namespace qv {

// Null both without a frame and when the frame has no such window. The helpers below ask again on
// each call and keep no pointer, so they follow windows that come and go.
FieldDisplay* GetFieldDisplay() { return gMainFrame ? gMainFrame->GetFieldDisplay() : nullptr; }
MessageDisplay* GetMessageDisplay() { return gMainFrame ? gMainFrame->GetMessageDisplay() : nullptr; }
ShopDisplay* GetShopDisplay() { return gMainFrame ? gMainFrame->GetShopDisplay() : nullptr; }
PartyDisplay* GetPartyDisplay() { return gMainFrame ? gMainFrame->GetPartyDisplay() : nullptr; }
ParameterDisplay* GetParameterDisplay(int slot) {
    // The slot is checked before the frame is asked, so -1 or kParameterWindowCount gives null
    // like a missing window.
    return gMainFrame && slot >= 0 && slot < kParameterWindowCount ? gMainFrame->GetParameterDisplay(slot)
                                                                   : nullptr;
}
BattleViewDisplay* GetBattleViewDisplay() { return gMainFrame ? gMainFrame->GetBattleViewDisplay() : nullptr; }
BattleCommandDisplay* GetBattleCommandDisplay() {
    return gMainFrame ? gMainFrame->GetBattleCommandDisplay() : nullptr;
}
BookDisplay* GetBookDisplay() { return gMainFrame ? gMainFrame->GetBookDisplay() : nullptr; }
MovieDisplay* GetMovieDisplay() { return gMainFrame ? gMainFrame->GetMovieDisplay() : nullptr; }

void SetBasePalette(const uint8_t* planes) {
    // A null planes pointer is passed on, since the view takes it as "keep the current planes".
    if (FieldDisplay* v = GetFieldDisplay()) v->SetBasePalette(planes);
}
void ClearHold() {
    if (FieldDisplay* v = GetFieldDisplay()) v->ClearHold();
}
void FieldViewSetPictureMode(bool on) {
    if (FieldDisplay* v = GetFieldDisplay()) v->SetPictureMode(on);
}
void FieldViewClearScreen() {
    if (FieldDisplay* v = GetFieldDisplay()) v->ClearScreen();
}
void FieldViewPresent() {
    if (FieldDisplay* v = GetFieldDisplay()) v->Present();
}
void FieldViewSetPaletteBlend(int32_t red, int32_t green, int32_t blue, int32_t amount) {
    if (FieldDisplay* v = GetFieldDisplay()) v->SetPaletteBlend(red, green, blue, amount);
}
void FieldViewUpdateWalkInput(bool firstWorldTick) {
    if (FieldDisplay* v = GetFieldDisplay()) v->UpdateWalkInput(firstWorldTick);
}
void FieldViewShow() {
    if (FieldDisplay* v = GetFieldDisplay()) v->Show();
}
int32_t FieldViewWalkMove() {
    FieldDisplay* v = GetFieldDisplay();
    // 0 is also the view's own value for "no request", so without a view the walking code sees a
    // leader told to stand still. The turn and check queries answer the same way.
    return v ? v->Walk().WalkMove : 0;
}
int32_t FieldViewWalkTurn() {
    FieldDisplay* v = GetFieldDisplay();
    return v ? v->Walk().WalkTurn : 0;
}
int32_t FieldViewWalkCheck() {
    FieldDisplay* v = GetFieldDisplay();
    return v ? v->Walk().WalkCheck : 0;
}
void FieldViewSetCaption(const std::string& sjis) {
    if (FieldDisplay* v = GetFieldDisplay()) v->SetCaption(sjis);
}
void FieldViewSetArrowCursor() {
    if (FieldDisplay* v = GetFieldDisplay()) v->SetArrowCursor();
}

void ShowPartyWindow(bool show) {
    if (PartyDisplay* p = GetPartyDisplay()) p->Show(show);
}
void HideParameterWindows() {
    // Slots without a window are skipped, so this works with some or none of them created.
    for (int i = 0; i < kParameterWindowCount; ++i)
        if (ParameterDisplay* p = GetParameterDisplay(i)) p->Show(false);
}

void OpenCollectBook() {
    if (BookDisplay* b = GetBookDisplay()) b->Open();
}
bool CollectBookCloseRequested() {
    BookDisplay* b = GetBookDisplay();
    // Without a book window the answer is yes, so a caller waiting for the book to be closed does
    // not wait forever.
    return !b || b->CloseRequested();
}
void CloseCollectBook() {
    if (BookDisplay* b = GetBookDisplay()) b->Close();
}

bool PlayMovieFile(std::string_view path) {
    MovieDisplay* m = GetMovieDisplay();
    // A missing movie window counts as a successful start, and IsMovieFinished then reports the
    // end at once. Play, wait and stop therefore run through without a picture.
    return !m || m->Play(path);
}
bool IsMovieFinished() {
    MovieDisplay* m = GetMovieDisplay();
    return !m || m->IsFinished();
}
void StopMovie() {
    if (MovieDisplay* m = GetMovieDisplay()) m->Stop();
}

void ShowMessage(const char* sjisText) {
    // A null text drops the call, leaving whatever the message window shows.
    if (MessageDisplay* m = GetMessageDisplay(); m && sjisText) m->ShowMessage(sjisText);
}
void ShowChoice(const char* first, const char* second) {
    // Both answers are needed; with either one null no choice appears, and the caller is not told.
    if (MessageDisplay* m = GetMessageDisplay(); m && first && second) m->ShowChoice(first, second);
}

void OpenShop(const char* greeting, const char* farewell, const char* afterBuy,
              const char* afterSell, int rate, std::span<const uint16_t> ids) {
    // One null text among the four keeps the shop from opening. The rate and the id list are
    // handed on unchecked, an empty list included.
    if (ShopDisplay* s = GetShopDisplay(); s && greeting && farewell && afterBuy && afterSell)
        s->OpenShop(greeting, farewell, afterBuy, afterSell, rate, ids);
}

}  // namespace qv
