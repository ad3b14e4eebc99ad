#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstring>

#include "support/temp_dir.h"

namespace qv::platform {
namespace {

void EnsureCoreApp() {
    if (QCoreApplication::instance()) return;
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
        SingleInstanceListener w("クォルベーン", [&] { ++asked; });
        ASSERT_TRUE(w.Listening());
        EXPECT_TRUE(FindTopLevelWindow("クォルベーン", false));
        EXPECT_FALSE(FindTopLevelWindow("クォルベーン インストーラ", false));
        EXPECT_TRUE(FindTopLevelWindow("クォルベーン", true));
        for (int i = 0; i < 50 && asked == 0; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(asked, 1);
        // A second window of the same title does not take the name over.
        SingleInstanceListener second("クォルベーン", {});
        EXPECT_FALSE(second.Listening());
    }
    EXPECT_FALSE(FindTopLevelWindow("クォルベーン", false));
}

TEST_F(SingleInstance, SocketLeftByACrashedRunIsTakenOver) {
    std::string path = SingleInstanceName("クォルベーン");
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.data(), path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);  // bound, never listening, never removed: what a crash leaves
    EXPECT_FALSE(FindTopLevelWindow("クォルベーン", false));
    SingleInstanceListener w("クォルベーン", {});
    EXPECT_TRUE(w.Listening());
    EXPECT_TRUE(FindTopLevelWindow("クォルベーン", false));
}

}  // namespace
}  // namespace qv::platform
