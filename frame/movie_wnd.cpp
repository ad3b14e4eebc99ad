/*
 * Plays a movie in a child window laid over the field view. Play opens the file and starts a
 * timer; each tick asks the player for a new picture and repaints the view, which stretches it
 * over its whole area. IsFinished only reports the end: Stop is what closes the player and gives
 * back the thread priority and the sound effects that Play took.
 */
#include "frame/movie_wnd.h"

#include <QImage>
#include <QMdiArea>
#include <QPainter>
#include <algorithm>

#include "engine/sound.h"
#include "platform/message_box.h"
#include "platform/movie_player.h"
#include "platform/paths.h"
#include "platform/thread_priority.h"

namespace qv {
namespace {

constexpr const char* kInsertDisc = "クォルベーンのＣＤ－ＲＯＭをセットして下さい。";
constexpr int kFramePollMs = 15;
// A zoom beyond this would ask for a window larger than any screen.
constexpr int kMaxZoom = 1000;

// The search goes by object name, which the CGameChild constructor sets from the class name, so
// the two strings must stay equal.
QMdiSubWindow* FieldViewOf(QMdiArea* area) {
    if (!area) return nullptr;
    for (QMdiSubWindow* w : area->subWindowList())
        if (w->objectName() == QLatin1String("CDispWnd")) return w;
    return nullptr;
}

}  // namespace

void CMovieView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const platform::MoviePlayer* player = movie_->Player();
    if (!player) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    const auto px = player->Picture();
    // The image wraps the player's pixels without copying them, so px must live until drawImage is
    // done.
    const QImage img(reinterpret_cast<const uchar*>(px.data()), player->Width(), player->Height(),
                     player->Width() * 4, QImage::Format_RGB32);
    p.drawImage(rect(), img);
}

CMovieWnd::CMovieWnd() : CGameChild("CMovieWnd", QString::fromUtf8("ムービー"), Frame::Fixed) {
    frames_.setInterval(kFramePollMs);
    QObject::connect(&frames_, &QTimer::timeout, this, [this] { UpdatePicture(); });
}

CMovieWnd::~CMovieWnd() = default;

bool CMovieWnd::CreateChild(QMdiArea* area) {
    const bool ok = CGameChild::CreateChild(area);
    view_ = new CMovieView(this);
    setWidget(view_);
    SetZoom(zoom_);
    return ok;
}

// 100 % is 320 x 200, so 150 % gives 480 x 300.
QSize CMovieWnd::ClientSize() const { return {zoom_ * 320 / 100, zoom_ * 2}; }

void CMovieWnd::SetZoom(int percent) {
    zoom_ = std::clamp(percent, 1, kMaxZoom);
    // Before CreateChild there is no view: the zoom is only stored, and CreateChild applies it.
    if (!view_) return;
    view_->setFixedSize(ClientSize());
    const QPoint at = pos();
    adjustSize();
    move(at);
}

bool CMovieWnd::Play(std::string_view path) {
    frames_.stop();
    player_.reset();
    // Both the failure path below and Stop must undo these two calls.
    platform::SetGameThreadPriority(platform::ThreadPriority::Lowest);
    SoundActivate(0);
    if (QMdiSubWindow* field = FieldViewOf(mdiArea())) move(field->pos());
    show();
    const auto file = platform::ResolveGamePath(path);
    if (file) player_ = platform::MoviePlayer::Open(*file);
    if (player_ && player_->LengthMs() > 0) {
        SetZoom(zoom_);
        player_->Play();
        UpdatePicture();
        frames_.start();
        if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
        return true;
    }
    // Nothing to play: close what was opened before anything else happens.
    player_.reset();
    platform::SetGameThreadPriority(platform::ThreadPriority::Highest);
    SoundActivate(1);
    hide();
    // A file that is there but holds no movie will not change by asking again: give up.
    if (file) return true;
    // False comes back for Retry alone. After any other answer the result is true with no player
    // open, and IsFinished then reports true at once.
    return platform::MessageBox(this, kInsertDisc, platform::kDefaultCaption,
                                platform::Buttons::RetryCancel,
                                platform::Icon::None) != platform::Answer::Retry;
}

void CMovieWnd::UpdatePicture() {
    if (player_ && player_->UpdatePicture() && view_) view_->update();
}

bool CMovieWnd::IsFinished() {
    if (!player_) return true;
    UpdatePicture();
    return player_->PositionMs() >= player_->LengthMs();
}

void CMovieWnd::Stop() {
    frames_.stop();
    // Without a player nothing was taken, so a second Stop, or one after a failed Play, leaves
    // priority, sound and windows alone.
    if (player_) {
        player_->Stop();
        player_.reset();
        platform::SetGameThreadPriority(platform::ThreadPriority::Highest);
        SoundActivate(1);
        hide();
        // The field view follows to wherever the movie window was moved.
        if (QMdiSubWindow* field = FieldViewOf(mdiArea())) field->move(pos());
    }
}

}  // namespace qv
