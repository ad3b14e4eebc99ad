#include "platform/profile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/temp_dir.h"

namespace qv::platform {
namespace {

std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ProfileTest, SectionsAndKeysIgnoreAsciiCase) {
    Profile p;
    p.Parse("[Config]\r\nSpeed=150\r\n[メイン]\nCount = 3\n");
    EXPECT_EQ(p.GetInt("config", "SPEED", 0), 150);
    EXPECT_EQ(p.GetInt("メイン", "count", 0), 3);
    EXPECT_EQ(p.GetInt("メイン", "Data0", -7), -7);
    EXPECT_EQ(p.GetInt("Missing", "Speed", 42), 42);
}

TEST(ProfileTest, IntegerValues) {
    struct Case {
        const char* value;
        int32_t want;
    } cases[] = {
        {"12", 12},
        {"-5", -5},
        {"+7", 7},
        {"25abc", 25},
        {"abc", 99},
        {"", 99},
        {"-", 99},
        {"2147483647", 2147483647},
        {"2147483648", 99},
        {"-2147483648", int32_t(0x80000000)},
        {"99999999999999999999", 99},
    };
    for (const auto& c : cases) {
        Profile p;
        p.Parse(std::string("[S]\nK=") + c.value + "\n");
        EXPECT_EQ(p.GetInt("S", "K", 99), c.want) << c.value;
    }
}

TEST(ProfileTest, WritingKeepsEverythingElse) {
    const std::string original =
        "; my notes\n"
        "[Other]\n"
        "Name=Keep me\n"
        "\n"
        "[config]\n"
        "Speed=100\n"
        "garbage line without equals\n"
        "\n"
        "[Tail]\n"
        "x=1\n";
    Profile p;
    p.Parse(original);
    p.WriteInt("Config", "SPEED", 150);
    p.WriteInt("Config", "Movie", 0);
    p.WriteInt("パーティー", "Count", 2);
    EXPECT_EQ(p.Text(),
              "; my notes\n"
              "[Other]\n"
              "Name=Keep me\n"
              "\n"
              "[config]\n"
              "Speed=150\n"
              "garbage line without equals\n"
              "Movie=0\n"
              "\n"
              "[Tail]\n"
              "x=1\n"
              "[パーティー]\n"
              "Count=2\n");
}

TEST(ProfileTest, AnEditorsByteOrderMarkIsSkippedAndKept) {
    // Text editors save UTF-8 with a mark before the first section.
    Profile p;
    p.Parse("\xEF\xBB\xBF[Config]\r\nSpeed=150\r\n");
    EXPECT_EQ(p.GetInt("Config", "Speed", 0), 150);
    p.WriteInt("Config", "Speed", 200);
    EXPECT_EQ(p.Text(), "\xEF\xBB\xBF[Config]\nSpeed=200\n");
}

TEST(ProfileTest, MalformedFilesReadWhatTheyCan) {
    const std::string cases[] = {
        std::string("\0\0\xff[", 4), "[unclosed\nKey=1\n", "=novalue\n[]\n[S]\nK",
        "[S]\nK=1",  // no line feed at the end
    };
    for (const auto& text : cases) {
        Profile p;
        p.Parse(text);
        p.WriteInt("S", "K", 5);
        EXPECT_EQ(p.GetInt("S", "K", 0), 5);
        Profile again;
        again.Parse(p.Text());
        EXPECT_EQ(again.GetInt("S", "K", 0), 5);
    }
}

TEST(ProfileTest, SaveReplacesTheFileAndLoadReadsItBack) {
    test::TempDir dir;
    auto file = dir.path() / "sub" / "quorvan.INI";
    Profile p(file);
    EXPECT_TRUE(p.Load());  // missing: empty
    p.WriteInt("Config", "Speed", 75);
    ASSERT_TRUE(p.Save());
    EXPECT_EQ(ReadText(file), "[Config]\nSpeed=75\n");
    Profile q(file);
    ASSERT_TRUE(q.Load());
    EXPECT_EQ(q.GetInt("Config", "Speed", 0), 75);
    // Only the file itself is left in the folder: no temporary file.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(file.parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(ProfileTest, WindowsDirectoryFollowsXdgConfigHome) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", "/tmp/qv-config", 1);
    EXPECT_EQ(ProgramProfilePath("quorvan"), std::filesystem::path("/tmp/qv-config/quorvan.INI"));
    unsetenv("XDG_CONFIG_HOME");
    if (const char* home = std::getenv("HOME")) {
        EXPECT_EQ(WindowsDirectory(), std::filesystem::path(home) / ".config");
    }
    if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace qv::platform
