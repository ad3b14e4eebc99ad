#pragma once
// The opening movie's window: the movie plays inside it at 100 % (320 x 200) or 200 %
// (640 x 400). While it plays the game thread steps back and the sound effects let go of the
// device; a movie that is not there asks for the disc.
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string_view>

#include "field/movie_display.h"
#include "frame/game_child.h"

namespace qv {

namespace platform {
class MoviePlayer;
}

class CMovieWnd;

class CMovieView : public QWidget {
public:
    explicit CMovieView(CMovieWnd* movie) : movie_(movie) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    CMovieWnd* movie_;
};

class CMovieWnd : public CGameChild, public MovieDisplay {
public:
    CMovieWnd();
    ~CMovieWnd() override;
    bool CreateChild(QMdiArea* area);

    // Stores the zoom and sizes the client area for it, position kept.
    void SetZoom(int percent);
    int Zoom() const { return zoom_; }
    QSize ClientSize() const;

    // MovieDisplay
    bool Play(std::string_view path) override;
    bool IsFinished() override;
    void Stop() override;

    const platform::MoviePlayer* Player() const { return player_.get(); }
    // Shows the frame due now.
    void UpdatePicture();

private:
    int zoom_ = 200;
    std::unique_ptr<platform::MoviePlayer> player_;
    CMovieView* view_ = nullptr;
    QTimer frames_;
};

}  // namespace qv
