/*
 * Checks how a second start of the program finds the first one through a local socket named after
 * the window title. A SingleInstanceListener holds the name while it lives and hands messages of
 * three 32-bit words to its callback; FindTopLevelWindow and SendToTopLevelWindow are the calling
 * side. Callbacks arrive through Qt's event loop, so the tests process events before they look at
 * the results. The fixture keeps the sockets in a temporary folder, away from a copy that is
 * really running.
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLocalSocket>
#include <array>
#include <cstring>
#include <vector>

#include "support/temp_dir.h"

namespace qv::platform {
namespace {

void EnsureCoreApp() {
    // Qt allows one application object per process, and another test may have made it already.
    if (QCoreApplication::instance()) return;
    // Qt keeps references to argc and argv for the life of the application, so they are static.
    static int argc = 1;
    static char name[] = "qv_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);  // lives until the test process ends
}

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureCoreApp();
        SetSingleInstanceFolderForTests(tmp_.path());
    }
    void TearDown() override { SetSingleInstanceFolderForTests({}); }
    qv::test::TempDir tmp_;
};

TEST_F(SingleInstance, FoundWhileTheWindowLivesAndAskedForward) {
    int asked = 0;
    {
        SingleInstanceListener w("クォルベーン", [&](uint32_t m, uint32_t wp, uint32_t lp) {
            if (m == kBringForwardMessage && wp == 0 && lp == 0) ++asked;
        });
        ASSERT_TRUE(w.Listening());
        EXPECT_TRUE(FindTopLevelWindow("クォルベーン", false));
        // A title that merely begins with the same text is a different window.
        EXPECT_FALSE(FindTopLevelWindow("クォルベーン インストーラ", false));
        EXPECT_TRUE(FindTopLevelWindow("クォルベーン", true));
        // Waits at most about half a second, 50 rounds of up to 10 ms. A count of exactly 1 then
        // shows that the lookups with false did not ask the window forward.
        for (int i = 0; i < 50 && asked == 0; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(asked, 1);
        // A second window of the same title does not take the name over.
        SingleInstanceListener second("クォルベーン", {});
        EXPECT_FALSE(second.Listening());
    }
    EXPECT_FALSE(FindTopLevelWindow("クォルベーン", false));
}

TEST_F(SingleInstance, ReachableByItsUserOnlyAndMessagesArriveWhole) {
    std::vector<std::array<uint32_t, 3>> got;
    SingleInstanceListener w("クォルベーン", [&](uint32_t m, uint32_t wp, uint32_t lp) {
        got.push_back({m, wp, lp});
    });
    ASSERT_TRUE(w.Listening());
    // Only the same user may reach the socket.
    struct stat st{};
    ASSERT_EQ(::stat(SingleInstanceName("クォルベーン").c_str(), &st), 0);
    // No permission bit may be set for the group or for others.
    EXPECT_EQ(st.st_mode & (S_IRWXG | S_IRWXO), 0u);

    EXPECT_TRUE(SendToTopLevelWindow("クォルベーン", 0x2C59, 0x1234, 0xFEDCBA98));
    EXPECT_FALSE(SendToTopLevelWindow("クォルベーン インストーラ", 1, 2, 3));
    // A sender that writes its words little-endian, a message and a half at a time.
    QLocalSocket raw;
    raw.connectToServer(QString::fromStdString(SingleInstanceName("クォルベーン")));
    ASSERT_TRUE(raw.waitForConnected(500));
    // Twelve bytes make the message 7, 0x04030201, 0xFFFFFFFF. The next six hold the word 8 and
    // the lower half of the second word.
    const char bytes[] = "\x07\x00\x00\x00\x01\x02\x03\x04\xFF\xFF\xFF\xFF"
                         "\x08\x00\x00\x00\x00\x00";
    // The length is given because the data contains zero bytes, and 18 leaves out the literal's
    // closing zero.
    raw.write(bytes, 18);
    raw.waitForBytesWritten(500);
    for (int i = 0; i < 50 && got.size() < 2; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Completes the second word as 0 and adds 9 as the third. The listener has to keep the first
    // half until these bytes arrive.
    raw.write("\x00\x00\x09\x00\x00\x00", 6);
    raw.waitForBytesWritten(500);
    for (int i = 0; i < 50 && got.size() < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    using W = std::array<uint32_t, 3>;
    EXPECT_EQ(got, (std::vector<W>{{0x2C59, 0x1234, 0xFEDCBA98},
                                   {7, 0x04030201, 0xFFFFFFFF},
                                   {8, 0, 9}}));
}

TEST_F(SingleInstance, SocketLeftByACrashedRunIsTakenOver) {
    std::string path = SingleInstanceName("クォルベーン");
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Strictly less, so that a zero byte from the cleared address still follows the path.
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.data(), path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);  // bound, never listening, never removed: what a crash leaves
    // The socket file exists, but nobody answers on it, so it does not count as a window.
    EXPECT_FALSE(FindTopLevelWindow("クォルベーン", false));
    SingleInstanceListener w("クォルベーン", {});
    EXPECT_TRUE(w.Listening());
    EXPECT_TRUE(FindTopLevelWindow("クォルベーン", false));
}

}  // namespace
}  // namespace qv::platform
