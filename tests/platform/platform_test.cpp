/*
 * Checks the small helpers of the platform layer: random numbers, the millisecond clock, byte
 * reading, message boxes, Shift-JIS text and game paths. The seed, the test clock, the game folder
 * and the working directory are shared by the whole process. Tests that depend on one set it
 * first, and the clock and path tests undo their changes at the end so that later tests do not
 * inherit them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/byte_reader.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/rand.h"
#include "platform/sjis.h"
#include "support/temp_dir.h"

namespace qv::platform {
namespace {

TEST(Rand, MatchesTheRunTimeSequence) {
    // The first draws of the C run-time generator seeded with 1 and with 42.
    SRand(1);
    EXPECT_EQ(Rand(), 41);
    EXPECT_EQ(Rand(), 18467);
    EXPECT_EQ(Rand(), 6334);
    SRand(42);
    // Follows the generator step by step: the state wraps at 32 bits and a draw is its bits 16 to
    // 30, so 0 to 32767. Seed 1 gives 214013 + 2531011 = 2745024, and shifted right by 16 that is
    // 41, the first draw above.
    uint32_t s = 42;
    for (int i = 0; i < 100; ++i) {
        s = s * 214013u + 2531011u;
        ASSERT_EQ(Rand(), int((s >> 16) & 0x7FFF));
    }
}

TEST(Clock, TestClockWrapsAt32Bits) {
    SetTestClock(0xFFFFFFF0u);
    uint32_t before = TimeGetTime();
    AdvanceTestClock(0x20);
    // 0xFFFFFFF0 + 0x20 wraps to 0x10, yet the unsigned difference is still 0x20. Elapsed time
    // therefore has to be taken by subtraction, not by comparing two readings.
    EXPECT_EQ(uint32_t(TimeGetTime() - before), 0x20u);
    EXPECT_EQ(TimeGetTime(), 0x10u);
    SetTestClock(std::nullopt);
}

TEST(ByteReader, ShortReadFailsAndYieldsZero) {
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF};
    ByteReader r(bytes);
    EXPECT_EQ(r.U32(), 0x04030201u);
    EXPECT_EQ(r.I16(), -1);
    EXPECT_TRUE(r.Ok());
    // U32 and I16 have used all six bytes, so this read has nothing left. It yields 0, and Ok is
    // what tells that apart from a real zero.
    EXPECT_EQ(r.U8(), 0);
    EXPECT_FALSE(r.Ok());
    ByteReader r2(bytes);
    // Seven is one more than the buffer holds, both as a position and as a length.
    EXPECT_FALSE(r2.Seek(7));
    EXPECT_TRUE(r2.View(7).empty());
}

TEST(MessageBox, ScriptedAnswersThenCancellingDefault) {
    // One answer is scripted. The later boxes fall back to a default that depends on their
    // buttons: Cancel for RetryCancel, Abort for AbortRetryIgnore.
    ScriptedMessageBoxes boxes({Answer::Retry});
    EXPECT_EQ(MessageBox(nullptr, "a", kDefaultCaption, Buttons::RetryCancel, Icon::Stop),
              Answer::Retry);
    EXPECT_EQ(MessageBox(nullptr, "b", kDefaultCaption, Buttons::RetryCancel), Answer::Cancel);
    EXPECT_EQ(MessageBox(nullptr, "c", kDefaultCaption, Buttons::AbortRetryIgnore),
              Answer::Abort);
    // Boxes answered by default are recorded too, in the order they were asked.
    ASSERT_EQ(boxes.Count(), 3u);
    EXPECT_EQ(boxes.Requests()[0].caption, "Quorvane");
    EXPECT_EQ(boxes.Requests()[1].text, "b");
}

TEST(Abort, CatcherTurnsAbortIntoException) {
    ScopedAbortCatcher catcher;
    EXPECT_THROW(Abort(), AbortCalled);
}

TEST(Sjis, RoundTripAndMalformed) {
    auto sjis = Utf8ToSjis("クォルベーン");
    ASSERT_TRUE(sjis);
    // Six characters of two bytes each.
    EXPECT_EQ(sjis->size(), 12u);
    EXPECT_EQ(SjisToUtf8(*sjis).value(), "クォルベーン");
    EXPECT_FALSE(SjisToUtf8("\x83"));  // a lead byte with nothing after it
    // The lossy form puts U+FFFD, EF BF BD in UTF-8, where the broken character was.
    EXPECT_EQ(SjisToUtf8Lossy("A\x83"), "A\xEF\xBF\xBD");
    // 0x95 0x5C is one character whose trail byte looks like a backslash.
    EXPECT_EQ(SjisFind("\x95\x5C\\x", '\\'), 2u);
    // 0x82 0x60 is a full-width A; lowering touches ASCII letters and leaves it alone.
    EXPECT_EQ(SjisLower("AB\x82\x60"), "ab\x82\x60");
}

// A path passes when it is relative and made of plain names. A leading separator of either kind, a
// drive, an empty part, "." or ".." makes it fail, wherever in the path it stands.
TEST(Paths, SafeRelativePathRules) {
    struct Case {
        const char* path;
        bool safe;
    } cases[] = {
        {"MAP\\X.PTB", true},  {"SAVE\\SAVEDATA.000", true}, {"..\\x", false},
        {"MAP\\..\\x", false}, {"\\etc\\passwd", false},      {"/etc/passwd", false},
        {"C:\\x", false},      {"", false},                   {"MAP\\\\X", false},
        {"MAP\\.", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSafeRelativePath(c.path), c.safe) << c.path;
}

TEST(Paths, AnInstalledGamePlaysFromItsOwnFolderWhereverItIsStarted) {
    test::TempDir dir;
    const auto installed = dir.path() / "game", elsewhere = dir.path() / "elsewhere", packed = dir.path() / "packed";
    std::filesystem::create_directories(installed / "Data");
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_directories(packed);
    std::ofstream(packed / "data.pak") << "x";
    const auto cwd = std::filesystem::current_path();
    // Started from a third folder, so that falling back to the working directory cannot be
    // mistaken for a proper choice.
    std::filesystem::current_path(elsewhere);
    EXPECT_EQ(platform::ChooseGameFolder(installed), installed);  // the data folder in any case
    EXPECT_EQ(platform::ChooseGameFolder(packed), packed);        // or its pack file
    EXPECT_EQ(platform::ChooseGameFolder(elsewhere / "nothing"), std::filesystem::current_path());
    EXPECT_EQ(platform::ChooseGameFolder({}), std::filesystem::current_path());
    // The working directory lies inside the temporary folder, so it is left before that folder is
    // removed.
    std::filesystem::current_path(cwd);
}

TEST(Paths, ResolvesIgnoringCase) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "map");
    std::ofstream(dir.path() / "map" / "Town.ptb") << "x";
    SetGameFolder(dir.path());
    auto p = ResolveGamePath("MAP\\TOWN.PTB");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->filename(), "Town.ptb");
    EXPECT_FALSE(ResolveGamePath("MAP\\NONE.PTB"));
    auto w = ResolveGamePathForWrite("MAP\\NEW.BIN");
    ASSERT_TRUE(w);
    // The file does not exist yet, but its folder is still matched without regard to case. A
    // missing folder is refused, not created.
    EXPECT_EQ(w->parent_path().filename(), "map");
    EXPECT_FALSE(ResolveGamePathForWrite("NOFOLDER\\NEW.BIN"));
    // A folder read once is read again when it changes: renamed, a file is found in its new
    // case; gone, it is not found; a file missing before is found once it is there.
    const auto map = dir.path() / "map";
    const auto settle = [&] {
        // Dates the folder an hour back, so the change that follows surely gives it a different
        // time. Two changes close together could otherwise carry the same one.
        std::filesystem::last_write_time(map, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    };
    settle();
    ASSERT_TRUE(ResolveGamePath("MAP\\TOWN.PTB"));
    std::filesystem::rename(map / "Town.ptb", map / "TOWN.Ptb");
    p = ResolveGamePath("MAP\\TOWN.PTB");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->filename(), "TOWN.Ptb");
    settle();
    // This miss comes before the file exists; the last lookup must find it all the same.
    EXPECT_FALSE(ResolveGamePath("MAP\\NONE.PTB"));
    std::filesystem::remove(map / "TOWN.Ptb");
    EXPECT_FALSE(ResolveGamePath("MAP\\TOWN.PTB"));
    std::ofstream(map / "None.ptb") << "x";
    p = ResolveGamePath("MAP\\NONE.PTB");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->filename(), "None.ptb");
    // Points the game folder away from the temporary one, which is about to go.
    SetGameFolder(std::filesystem::current_path());
}

}  // namespace
}  // namespace qv::platform
