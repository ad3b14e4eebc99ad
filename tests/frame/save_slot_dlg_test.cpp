/*
 * Lays hand-made save files in a temporary SAVE folder and runs the slot dialog on them, in load
 * mode (0) and in save mode (1). The dialog blocks until it is closed, so a test passes its
 * actions as a function that runs inside the dialog's own event loop, and then checks the returned
 * slot, or -1 after a cancel. Copying and deleting slots is tested directly on the files, without
 * a dialog.
 */
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "field/save.h"
#include "frame/save_slot_dlg.h"
#include "frame_app.h"
#include "platform/byte_reader.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "support/name_lists.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using platform::Answer;

// A save file as the slot list reads it: the header by hand, a body of the right length.
void WriteSave(const std::filesystem::path& p, int map, int leader, int level, int month, int day,
               int hour, int minute, size_t extra = 0) {
    // 13 header fields of 4 bytes make 52, followed by 26266 body bytes left at zero, 26318 in
    // all.
    std::vector<uint8_t> f(52 + 26266 + extra);
    // The second field states the body length. The extra bytes lengthen the file but not this
    // number, so the two disagree for a file written with extra = 1.
    const int32_t h[13] = {0x5A515604, 26266, 2026, month, day, hour, minute, 0, map, leader, level, 0, 0};
    for (int i = 0; i < 13; ++i) platform::PutU32(&f[size_t(i) * 4], uint32_t(h[i]));
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
}

class SaveSlotDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureGameApplication();
        platform::SetGameFolder(dir.path());
        std::filesystem::create_directories(dir.path() / "SAVE");
        // The second name has 17 letters, too long for its column: the list shows its first 12 and
        // three dots.
        MapNameList = test::MakeList({"Field", "ABCDEFGHIJKLMNOPQ"});
        UserNameList = test::MakeList({"Alto", "Berne"});
        WriteSave(Slot(0), 0, 0, 12, 3, 4, 9, 5);
        WriteSave(Slot(5), 1, 1, 7, 11, 30, 23, 59);
        WriteSave(Slot(7), 0, 0, 1, 1, 1, 1, 1, 1);  // one byte too long: not listed
        // Decides which line is selected when the dialog opens.
        SaveSlot = 5;
    }
    // The name lists and SaveSlot are globals, so they are reset for the tests that follow.
    void TearDown() override {
        MapNameList.Clear();
        UserNameList.Clear();
        SaveSlot = 0;
    }
    std::filesystem::path Slot(int n) {
        char name[16];
        std::snprintf(name, sizeof name, "SAVEDATA.%03d", n);
        return dir.path() / "SAVE" / name;
    }
    // Runs the dialog, acting on it once it is open.
    int Run(int mode, std::function<void(CSaveSlotDlg&)> act) {
        CSaveSlotDlg dlg;
        // Queued before SelectSlot blocks, the timer fires once the dialog's event loop runs. The
        // action has to close the dialog, or Run does not return.
        QTimer::singleShot(0, &dlg, [&] { act(dlg); });
        return dlg.SelectSlot(mode, "Pick", "Go", "Back");
    }
    static std::vector<std::string> Lines(const CSaveSlotDlg& dlg) {
        std::vector<std::string> out;
        for (int i = 0; i < dlg.List()->count(); ++i) out.push_back(dlg.List()->item(i)->text().toStdString());
        return out;
    }
    static void Select(CSaveSlotDlg& dlg, int row) { dlg.List()->setCurrentRow(row); }

    test::TempDir dir;
};

TEST_F(SaveSlotDlgTest, LoadModeListsOnlyCompleteSaves) {
    std::vector<std::string> lines;
    // The lines are copied inside the action because the dialog is gone once Run returns.
    int slot = Run(0, [&](CSaveSlotDlg& d) {
        lines = Lines(d);
        EXPECT_EQ(d.windowTitle().toStdString(), "Pick");
        EXPECT_EQ(d.OkButton()->text().toStdString(), "Go");
        EXPECT_EQ(d.List()->currentRow(), 1);  // SaveSlot's line
        d.OnOK();
    });
    EXPECT_EQ(lines, (std::vector<std::string>{" 0 Alto     12 Field             3/04  9:05",
                                               " 5 Berne     7 ABCDEFGHIJKL...  11/30 23:59"}));
    // The result is the slot number and not the row: slot 5 stands in row 1 because only two saves
    // are listed.
    EXPECT_EQ(slot, 5);
}

TEST_F(SaveSlotDlgTest, SaveModeListsEverySlotAndAsksBeforeReplacingAFile) {
    std::vector<std::string> lines;
    // The answers are used in order, so the first OK is refused and the second one goes through.
    platform::ScriptedMessageBoxes boxes({Answer::Cancel, Answer::Ok});
    int slot = Run(1, [&](CSaveSlotDlg& d) {
        lines = Lines(d);
        d.OnOK();  // slot 5 holds a save: Cancel keeps the dialog open
        EXPECT_TRUE(d.isVisible());
        d.OnOK();
    });
    // Save mode has one row for each of the slots 0 to 19, so row and slot number agree. Slot 7
    // looks empty although a file is there.
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[1], " 1 --------");
    EXPECT_EQ(lines[7], " 7 --------");
    EXPECT_EQ(slot, 5);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Requests()[0].text, "上書きしますか？");
    EXPECT_EQ(boxes.Requests()[0].buttons, platform::Buttons::OkCancel);

    // A file the list cannot read is still the player's: asked too.
    boxes.Push(Answer::Cancel);
    EXPECT_EQ(Run(1, [&](CSaveSlotDlg& d) {
                  Select(d, 7);
                  d.OnOK();
                  d.OnCancel();
              }),
              -1);
    EXPECT_EQ(boxes.Count(), 3u);

    // An empty slot by double click, without a question.
    EXPECT_EQ(Run(1, [&](CSaveSlotDlg& d) {
                  Select(d, 2);
                  // The signal is emitted by hand in place of a real double click. It has to
                  // accept the slot by itself, as the action never calls OnOK.
                  emit d.List()->itemDoubleClicked(d.List()->item(2));
              }),
              2);
    EXPECT_EQ(boxes.Count(), 3u);
}

TEST_F(SaveSlotDlgTest, NothingChosenKeepsTheDialogOpen) {
    EXPECT_EQ(Run(0, [&](CSaveSlotDlg& d) {
                  // SetUp left slot 5 selected. Qt keeps the current item and the selection as
                  // separate states, so both are cleared.
                  d.List()->setCurrentItem(nullptr);
                  d.List()->clearSelection();
                  d.OnOK();
                  EXPECT_TRUE(d.isVisible());
                  // Also needed to end the dialog's loop, since the OK before it was ignored.
                  d.OnCancel();
              }),
              -1);
}

TEST(SaveFiles, DeleteAndCopyWorkOnWholeFiles) {
    test::TempDir dir;
    platform::SetGameFolder(dir.path());
    std::filesystem::create_directories(dir.path() / "SAVE");
    WriteSave(dir.path() / "SAVE" / "SAVEDATA.001", 0, 0, 3, 1, 2, 3, 4);
    EXPECT_EQ(CopySaveSlot(1, 4), 1);
    // Whole headers are compared; value() would throw if either file could not be read.
    EXPECT_EQ(ReadSaveHeader(4).value(), ReadSaveHeader(1).value());
    EXPECT_EQ(CopySaveSlot(2, 5), 0);  // nothing to copy
    // 20 is one past the last slot and is refused even though the source exists.
    EXPECT_EQ(CopySaveSlot(1, 20), 0);
    // The failed copy from slot 2 must not leave an empty target file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "SAVE" / "SAVEDATA.005"));
    EXPECT_EQ(DeleteSaveSlot(1), 1);
    EXPECT_FALSE(ReadSaveHeader(1).has_value());
    EXPECT_EQ(DeleteSaveSlot(1), 0);
    // The copy stays readable after its source is deleted.
    EXPECT_TRUE(ReadSaveHeader(4).has_value());
}

}  // namespace
}  // namespace qv
