#include "frame/movie_wnd.h"

#include <gtest/gtest.h>

#include <QMdiArea>
#include <fstream>
#include <memory>

#include "frame/frame_app.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/movie_player.h"
#include "platform/paths.h"
#include "support/temp_dir.h"
#include "tools/gamedata/movie_files.h"

namespace qv {
namespace {

constexpr const char* kPath = "QUORVAN\\AVI\\OPENING.AVI";

class MovieWindowTest : public ::testing::Test {
protected:
    // The old game folder is read before it is replaced so that TearDown can put it back. The
    // application must exist before the first widget is built.
    void SetUp() override {
        test::EnsureGameApplication();
        previous_ = platform::GameFolder();
        platform::SetGameFolder(dir_.path());
        platform::SetTestClock(0);
        area = std::make_unique<QMdiArea>();
        area->resize(1000, 800);
        field = new QMdiSubWindow;
        field->setObjectName(QStringLiteral("CDispWnd"));
        area->addSubWindow(field);
        field->move(30, 40);
        movie = new CMovieWnd;
        movie->CreateChild(area.get());
        area->show();
    }
    // The area goes first, so its child windows are destroyed while the test clock and the
    // temporary folder are still in force.
    void TearDown() override {
        area.reset();
        platform::SetTestClock(std::nullopt);
        platform::SetGameFolder(previous_);
    }
    // The directories match the backslash parts of kPath. The stream is a temporary and closes at
    // the end of the statement, so the bytes are on disk before Play runs. An empty vector leaves
    // a file of zero length.
    void WriteMovie(const std::vector<uint8_t>& bytes) {
        std::filesystem::create_directories(dir_.path() / "QUORVAN" / "AVI");
        std::ofstream(dir_.path() / "QUORVAN" / "AVI" / "OPENING.AVI", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    test::TempDir dir_;
    std::filesystem::path previous_;
    std::unique_ptr<QMdiArea> area;
    QMdiSubWindow* field = nullptr;
    CMovieWnd* movie = nullptr;
};

TEST_F(MovieWindowTest, ZoomSizesTheClientArea) {
    // With no SetZoom call the size is already that of 200 percent, twice 320 by 200.
    EXPECT_EQ(movie->widget()->size(), QSize(640, 400));
    movie->SetZoom(100);
    EXPECT_EQ(movie->widget()->size(), QSize(320, 200));
    movie->SetZoom(600);
    EXPECT_EQ(movie->widget()->size(), QSize(1920, 1200));
}

TEST_F(MovieWindowTest, SampleMoviePlaysToItsEndThenStops) {
    WriteMovie(gamedata::WriteAvi(gamedata::SampleOpeningMovie()));
    movie->SetZoom(100);
    platform::ScriptedMessageBoxes boxes;
    ASSERT_TRUE(movie->Play(kPath));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(movie->isVisible());
    EXPECT_EQ(movie->pos(), QPoint(30, 40));  // where the field view was
    ASSERT_NE(movie->Player(), nullptr);
    EXPECT_EQ(movie->Player()->LengthMs(), 4000u);
    EXPECT_FALSE(movie->IsFinished());
    platform::AdvanceTestClock(2000);
    EXPECT_FALSE(movie->IsFinished());
    EXPECT_GT(movie->Player()->FramesShown(), 15);
    // 2000 + 2000 reaches the length of 4000 ms exactly, and that already counts as finished.
    platform::AdvanceTestClock(2000);
    EXPECT_TRUE(movie->IsFinished());
    // Moved away from (30, 40) first; otherwise the field view's position could not show that Stop
    // changed it.
    movie->move(70, 80);
    movie->Stop();
    EXPECT_FALSE(movie->isVisible());
    EXPECT_EQ(movie->Player(), nullptr);
    EXPECT_EQ(field->pos(), QPoint(70, 80));  // the field view takes the movie's place
    EXPECT_TRUE(movie->IsFinished());
}

TEST_F(MovieWindowTest, MissingMovieAsksForTheDiscUntilCancel) {
    platform::ScriptedMessageBoxes boxes({platform::Answer::Retry});
    EXPECT_FALSE(movie->Play(kPath));  // Retry: the caller tries again
    EXPECT_FALSE(movie->isVisible());
    EXPECT_TRUE(movie->IsFinished());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "クォルベーンのＣＤ－ＲＯＭをセットして下さい。");
    EXPECT_EQ(boxes.Requests()[0].buttons, platform::Buttons::RetryCancel);
    EXPECT_TRUE(movie->Play(kPath));  // queue empty: Cancel ends the prompt
    EXPECT_EQ(boxes.Count(), 2u);
    EXPECT_TRUE(movie->IsFinished());
    // The disc is in now: Retry plays.
    WriteMovie(gamedata::WriteAvi(gamedata::SampleOpeningMovie()));
    EXPECT_TRUE(movie->Play(kPath));
    // Giving up also returns true from Play, so this check is what tells a running film from a
    // cancelled prompt.
    EXPECT_FALSE(movie->IsFinished());
    movie->Stop();
}

TEST_F(MovieWindowTest, EmptyFileIsGivenUpWithoutAsking) {
    WriteMovie({});
    // The queued Retry would make Play return false if a prompt appeared, so a true result and a
    // count of 0 both show that an existing but empty file is not taken for a missing disc.
    platform::ScriptedMessageBoxes boxes({platform::Answer::Retry});
    EXPECT_TRUE(movie->Play(kPath));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_FALSE(movie->isVisible());
    EXPECT_TRUE(movie->IsFinished());
}

}  // namespace
}  // namespace qv
