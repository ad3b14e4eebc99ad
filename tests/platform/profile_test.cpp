/*
 * Checks the settings store: reading integers from INI text, changing values without disturbing
 * the lines around them, and saving to disk. Parse, WriteInt and Text work in memory, while Load
 * and Save tie a Profile to the path it was built with. The file tests use a temporary folder and
 * watch what must survive a save: the old contents when a step fails, the file's mode, and a file
 * that could not be loaded.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "support/file_faults.h"
#include "support/temp_dir.h"

namespace qv::platform {
namespace {

// Reads in binary, so line ends are compared byte for byte. A missing file gives an empty string.
std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ProfileTest, SectionsAndKeysIgnoreAsciiCase) {
    Profile p;
    // Mixes both kinds of line end and puts spaces around one equals sign; neither may get into
    // the values.
    p.Parse("[Config]\r\nSpeed=150\r\n[メイン]\nCount = 3\n");
    EXPECT_EQ(p.GetInt("config", "SPEED", 0), 150);
    EXPECT_EQ(p.GetInt("メイン", "count", 0), 3);
    // A missing key and a missing section both give the caller's default.
    EXPECT_EQ(p.GetInt("メイン", "Data0", -7), -7);
    EXPECT_EQ(p.GetInt("Missing", "Speed", 42), 42);
}

TEST(ProfileTest, IntegerValues) {
    // Digits are read up to the first other character, so 25abc is 25. Without any digit the
    // default 99 comes back, and so it does for a number outside 32 bits: 2147483648 is one too
    // large and is not clamped, while -2147483648 still fits.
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
    // Finds the existing line in spite of the different case, and replaces the value while the
    // file's own spelling of section and key stays.
    p.WriteInt("Config", "SPEED", 150);
    // A new key goes after the section's last line with text, ahead of the blank line that
    // separates it from the next section.
    p.WriteInt("Config", "Movie", 0);
    // An unknown section is added at the end of the text.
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
    // The mark stays in front, while the CR LF line ends come out as plain line feeds.
    EXPECT_EQ(p.Text(), "\xEF\xBB\xBF[Config]\nSpeed=200\n");
}

TEST(ProfileTest, MalformedFilesReadWhatTheyCan) {
    // The first text contains zero bytes, so its length is given; otherwise it would end at the
    // first one. The others have an unclosed section, a value without a key, an empty section name
    // and a key without a value.
    const std::string cases[] = {
        std::string("\0\0\xff[", 4), "[unclosed\nKey=1\n", "=novalue\n[]\n[S]\nK",
        "[S]\nK=1",  // no line feed at the end
    };
    for (const auto& text : cases) {
        Profile p;
        p.Parse(text);
        p.WriteInt("S", "K", 5);
        EXPECT_EQ(p.GetInt("S", "K", 0), 5);
        // Parsing the result afresh shows that the written text can be read back, not just that
        // the object remembers the value.
        Profile again;
        again.Parse(p.Text());
        EXPECT_EQ(again.GetInt("S", "K", 0), 5);
    }
}

TEST(ProfileTest, SaveReplacesTheFileAndLoadReadsItBack) {
    test::TempDir dir;
    auto file = dir.path() / "sub" / "quorvan.INI";
    Profile p(file);
    // A file that does not exist counts as loaded and empty, so that a first save can create it,
    // along with the folder "sub".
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

TEST(ProfileTest, AFaultAtAnyStepOfASettingsWriteLosesNothing) {
    test::TempDir dir;
    const std::string old = "[Config]\nSpeed=100\n[メイン]\nCount=2\nData0=5\n";
    // The helper gets the file, its old bytes, the write to attempt and a check that recognises
    // the finished new contents.
    test::ExpectNothingLostAtAnyFault({
        dir.path() / "QUORVAN.INI",
        std::vector<uint8_t>(old.begin(), old.end()),
        [&] {
            // A new Profile on each call, so an attempt starts from what is on disk and not from
            // an earlier one.
            Profile p(dir.path() / "QUORVAN.INI");
            p.Load();
            p.WriteInt("Config", "Speed", 150);
            return p.Save();
        },
        [](const std::vector<uint8_t>& b) {
            return std::string(b.begin(), b.end()) == "[Config]\nSpeed=150\n[メイン]\nCount=2\nData0=5\n";
        },
    });
}

TEST(ProfileTest, AFileThatCouldNotBeReadWholeIsNeverWrittenOver) {
    test::TempDir dir;
    // Larger than the reader takes.
    const auto big = dir.path() / "big.INI";
    // The filler alone is as long as the limit, so the 19 bytes before it push the file over.
    std::string text = "[Config]\nSpeed=150\n" + std::string(kMaxProfileBytes, ';');
    std::ofstream(big, std::ios::binary) << text;
    Profile p(big);
    EXPECT_FALSE(p.Load());
    EXPECT_EQ(p.GetInt("Config", "Speed", 100), 100);  // the game plays on its defaults
    p.WriteInt("Config", "Speed", 75);
    // Saving after the failed load would replace the whole file with the one value just written.
    EXPECT_FALSE(p.Save());
    EXPECT_EQ(ReadText(big), text);
    // Something that is not a file at all.
    std::filesystem::create_directory(dir.path() / "odd.INI");
    // A directory under the settings name must fail to load and to save, and still be there
    // afterwards.
    Profile q(dir.path() / "odd.INI");
    EXPECT_FALSE(q.Load());
    EXPECT_FALSE(q.Save());
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "odd.INI"));
}

TEST(ProfileTest, ANewFileGetsTheUsualModeAndAReplacedOneKeepsItsOwn) {
    test::TempDir dir;
    // A fixed mask makes the expected mode 0666 without 022, that is 0644, whatever the user's own
    // mask is.
    const mode_t mask = ::umask(022);
    Profile p(dir.path() / "a.INI");
    p.WriteInt("Config", "Speed", 1);
    ASSERT_TRUE(p.Save());
    EXPECT_EQ(std::filesystem::status(dir.path() / "a.INI").permissions(), std::filesystem::perms(0644));
    // Narrower than a new file would get, so the second save has to carry the mode over from the
    // old file.
    std::filesystem::permissions(dir.path() / "a.INI", std::filesystem::perms(0600));
    ASSERT_TRUE(p.Save());
    EXPECT_EQ(std::filesystem::status(dir.path() / "a.INI").permissions(), std::filesystem::perms(0600));
    ::umask(mask);
}

TEST(ProfileTest, WindowsDirectoryFollowsXdgConfigHome) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because setenv may invalidate the text that old points to. Afterwards old
    // tells only whether the variable was set.
    std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", "/tmp/qv-config", 1);
    EXPECT_EQ(ProgramProfilePath("quorvan"), std::filesystem::path("/tmp/qv-config/quorvan.INI"));
    unsetenv("XDG_CONFIG_HOME");
    // Without HOME there is no fallback folder to compare with, so the check is left out.
    if (const char* home = std::getenv("HOME")) {
        EXPECT_EQ(WindowsDirectory(), std::filesystem::path(home) / ".config");
    }
    if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace qv::platform
