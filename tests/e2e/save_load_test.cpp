// The sample game's save point as a player uses it: after the opening, the well in the
// village square saves; the game quits and starts again, and Load game goes on right after
// the save with the party, the flags and the place as they were.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <string>

#include "app/app.h"
#include "app/main_wnd.h"
#include "field/roster.h"
#include "field/save.h"
#include "field/scenario.h"
#include "field/state.h"
#include "field/triggers.h"
#include "field/variables.h"
#include "frame/msg_wnd.h"
#include "frame/save_slot_dlg.h"
#include "frame/select_wnd.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "resources/game_resources.h"
#include "sample_game_run.h"

namespace qv {
namespace {

constexpr int kWellObject = 4;  // the fifth object of the village

std::string ShownText(CMsgWnd* w) {
    std::string s;
    for (QLabel* l : w->Lines()) s += l->text().toStdString();
    return s;
}

struct World {
    VariableTable flags, items, boxes;
    int32_t gold, map, count;
    std::array<int32_t, kMaxPartySize> ids;
    std::array<uint8_t, 3> leaderCell;
};
World Capture() {
    return {FlagArray, InventoryCounts, TreasureFlags, Gold, CurrentMapIndex, PartyCount, PartyIds,
            PartyActors[size_t(PartyIds[0])].cell};
}

class SaveLoadPlay : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(run_.Start(false)); }

    // Runs the program until `step` returns true (it is polled every millisecond), then quits.
    void Play(const std::function<bool(CMainWnd*)>& step) {
        ASSERT_TRUE(Application.InitInstance());
        CMainWnd* frame = Application.Frame();
        QTimer driver;
        int polls = 0;
        bool busy = false;  // a modal dialog runs its own loop, in which the driver ticks too
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (busy) return;
            busy = true;
            if (++polls > 20000) {
                ADD_FAILURE() << "stuck";
                frame->close();
            } else if (step(frame)) {
                frame->close();
            }
            busy = false;
        });
        QTimer::singleShot(0, [&] { driver.start(1); });
        Application.Run();
    }

    // One Enter for a standing message page or choice (the first answer); false when none.
    static bool Answer(CMainWnd* f, std::vector<std::string>& read) {
        if (!f->MessageWindow->MessageDone) {
            std::string t = ShownText(f->MessageWindow);
            if (read.empty() || read.back() != t) read.push_back(t);
            f->MessageWindow->OnKeyUp(Qt::Key_Return);
            return true;
        }
        if (!f->ChoiceWindow->ChoiceDone) {
            f->ChoiceWindow->OnKeyUp(Qt::Key_Return);
            return true;
        }
        return false;
    }

    test::SampleGameRun run_;
};

TEST_F(SaveLoadPlay, TheWellSavesAndLoadGameGoesOnAfterIt) {
    World saved{};
    std::vector<std::string> read;
    int stage = 0, idle = 0;
    platform::ScriptedMessageBoxes boxes({platform::Answer::Ok, platform::Answer::Ok});
    Play([&](CMainWnd* f) {
        switch (stage) {
            case 0:
                f->OnCommand(res::ID_NEW_GAME);
                stage = 1;
                return false;
            case 1:  // the opening talk
                if (Answer(f, read)) idle = 0;
                else if (!read.empty() && ++idle > 50 && GameState == 10) stage = 2;
                return false;
            case 2:  // the player examines the well
                if (!StartObjectCheckScript(kWellObject)) {
                    ADD_FAILURE() << "no well";
                    return true;
                }
                GameState = 20;
                read.clear();
                idle = 0;
                stage = 3;
                return false;
            case 3:  // its text, "record", then the text after the save
                if (Answer(f, read)) idle = 0;
                else if (++idle > 50 && GameState == 10) {
                    saved = Capture();
                    return true;
                }
                return false;
        }
        return true;
    });
    ASSERT_EQ(read.size(), 2u);
    EXPECT_NE(read[1].find("旅の記録をした。"), std::string::npos) << read[1];
    ASSERT_TRUE(ReadSaveHeader(0).has_value());
    EXPECT_EQ(ReadSaveHeader(0)->mapIndex, 0);

    // A fresh start of the program: nothing of the last run is left in memory.
    ClearScriptVariables();
    Gold = 0;
    CurrentMapIndex = 0;
    PartyIds = {0, 0, 0, 0, 0, 0};
    PartyCount = 1;
    read.clear();
    stage = 0;
    idle = 0;
    Play([&](CMainWnd* f) {
        switch (stage) {
            case 0:
                // The slot dialog opens modally; pick the one save listed.
                QTimer::singleShot(0, [] {
                    auto* dlg = dynamic_cast<CSaveSlotDlg*>(QApplication::activeModalWidget());
                    if (!dlg) {
                        for (QWidget* w : QApplication::topLevelWidgets())
                            if (auto* d = dynamic_cast<CSaveSlotDlg*>(w); d && d->isVisible()) dlg = d;
                    }
                    ASSERT_NE(dlg, nullptr);
                    ASSERT_EQ(dlg->List()->count(), 1);
                    dlg->List()->setCurrentRow(0);
                    dlg->OnOK();
                });
                f->OnCommand(res::ID_LOAD_GAME);
                stage = 1;
                return false;
            case 1:  // straight on after "Save": its closing text
                if (Answer(f, read)) idle = 0;
                else if (++idle > 50 && GameState == 10) return true;
                return false;
        }
        return true;
    });
    ASSERT_EQ(read.size(), 1u);
    EXPECT_NE(read[0].find("旅の記録をした。"), std::string::npos) << read[0];
    World loaded = Capture();
    EXPECT_EQ(loaded.gold, saved.gold);
    EXPECT_EQ(loaded.map, saved.map);
    EXPECT_EQ(loaded.count, saved.count);
    EXPECT_EQ(loaded.ids, saved.ids);
    EXPECT_EQ(loaded.leaderCell, saved.leaderCell);
    EXPECT_EQ(loaded.items, saved.items);
    EXPECT_EQ(loaded.boxes, saved.boxes);
    for (int n = 0; n < kFlagGameCleared; ++n) EXPECT_EQ(loaded.flags[size_t(n)], saved.flags[size_t(n)]) << n;
}

TEST_F(SaveLoadPlay, ASaveThatCannotBeLoadedLeavesThePlayerAtTheTitle) {
    // A save the slot dialog lists (header and length whole) whose map is none of the game's.
    std::vector<uint8_t> file(kSaveHeaderSize + kSaveBodySize, 0);
    SaveHeader h;
    h.bodyLength = int32_t(kSaveBodySize);
    h.year = 2026, h.month = 12, h.day = 19;
    h.mapIndex = 999;
    const int32_t fields[] = {h.version, h.bodyLength, h.year, h.month, h.day, h.hour, h.minute,
                              h.second, h.mapIndex, h.leaderId, h.leaderLevel, h.resumeBank, h.resumeOffset};
    for (size_t i = 0; i < std::size(fields); ++i)
        for (int b = 0; b < 4; ++b) file[4 * i + size_t(b)] = uint8_t(uint32_t(fields[i]) >> (8 * b));
    std::filesystem::create_directories(platform::GameFolder() / "SAVE");
    std::ofstream(platform::GameFolder() / "SAVE" / "SAVEDATA.000", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    platform::ScriptedMessageBoxes boxes({platform::Answer::Ok, platform::Answer::Ok, platform::Answer::Ok});
    int stage = 0, polls = 0;
    Play([&](CMainWnd* f) {
        if (stage == 0) {
            QTimer::singleShot(0, [] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = dynamic_cast<CSaveSlotDlg*>(w); d && d->isVisible()) {
                        d->List()->setCurrentRow(0);
                        d->OnOK();
                    }
            });
            f->OnCommand(res::ID_LOAD_GAME);
            stage = 1;
            return false;
        }
        return ++polls > 100;  // a while of ticks after the refusal
    });
    ASSERT_GE(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "ロードゲームに失敗しました。");
    EXPECT_EQ(TopState, 0);  // still the title, no new game's opening
}

}  // namespace
}  // namespace qv
