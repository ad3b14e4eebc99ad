#pragma once
// The installer's application object and its full-screen frame, whose first size notice runs
// the whole installation as a chain of modal steps.
#include <QImage>
#include <QWidget>
#include <memory>
#include <optional>

#include "platform/single_instance.h"

namespace qv::installer {

class CInstMain : public QWidget {
public:
    CInstMain();
    // The installation, once.
    void OnSize();
    void OnPaint();
    bool Installing() const { return started_ && !finished_; }
    bool Finished() const { return finished_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void BuildBackdrop();
    void End();
    QImage TitleImage;  // the tiled backdrop; empty paints a plain one
    platform::SingleInstanceListener listener_;
    bool started_ = false;
    bool finished_ = false;
};

class CInstApp {
public:
    // True to run the message loop; the frame is then the main window, if one was made.
    bool InitInstance();
    CInstMain* MainWindow() const { return frame_.get(); }

private:
    std::unique_ptr<CInstMain> frame_;
};

}  // namespace qv::installer
