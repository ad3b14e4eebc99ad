// Saving and loading games. Save files are the player's: they can be copied, edited or cut
// short, so everything read from one is checked before the running game changes.
#include "field/save.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/lists.h"
#include "engine/scene.h"
#include "field/battle_port.h"
#include "field/commands.h"
#include "field/map.h"
#include "field/roster.h"
#include "field/scenario.h"
#include "field/script.h"
#include "field/script_commands.h"
#include "field/state.h"
#include "field/triggers.h"
#include "field/variables.h"
#include "field/view_caption.h"
#include "platform/atomic_file.h"
#include "platform/byte_reader.h"
#include "platform/key_state.h"
#include "platform/message_box.h"
#include "platform/paths.h"

namespace qv {

// The slot MarkSaveCleared rewrites. Functions that are given a slot number do not change it.
int32_t SaveSlot = 0;

namespace {

constexpr std::string_view kSaveFailed = "セーブゲームに失敗しました。";
constexpr std::string_view kLoadFailed = "ロードゲームに失敗しました。";
constexpr size_t kSaveFileSize = kSaveHeaderSize + kSaveBodySize;
constexpr int32_t kResumeOffsetLimit = 65536;
constexpr int kFadeOutBlack = 8;
constexpr int kFadeInBlack = 0;
constexpr int kScriptModeResumed = 5;
constexpr size_t kMaxCopiedFile = 1 << 20;

// The two versions differ in the body: version 4 holds it scrambled, version 3 in plain bytes.
bool IsKnownVersion(int32_t v) {
    return v == kSaveVersion4 || v == kSaveVersion3;
}

// Reads at most `limit` bytes of a slot's file; nullopt when the slot has no file.
std::optional<std::vector<uint8_t>> ReadSlotFile(int slot, size_t limit) {
    std::string name = SaveFileName(slot);
    if (name.empty()) return std::nullopt;
    auto path = platform::ResolveGamePath(name);
    if (!path) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes(limit);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(limit));
    // A short file ends the read early, so the vector is cut to what really arrived. Callers must
    // check the size; a result does not mean that limit bytes were read.
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

// The SAVE folder is made on the first save, so a fresh installation can save at once.
bool WriteSlotFile(int slot, std::span<const uint8_t> bytes) {
    std::string name = SaveFileName(slot);
    if (name.empty()) return false;
    if (!platform::ResolveGamePath("SAVE")) {
        std::error_code ec;
        // A failure is not reported here; it shows when the path cannot be resolved or the write
        // fails.
        std::filesystem::create_directories(platform::GameFolder() / "SAVE", ec);
    }
    auto path = platform::ResolveGamePathForWrite(name);
    return path && platform::WriteFileAtomically(*path, bytes);
}

void Tell(std::string_view text) {
    platform::MessageBox(nullptr, text, platform::kDefaultCaption, platform::Buttons::Ok);
}

// A whole save read and checked: the header, and the body in plain bytes.
struct CheckedSave {
    SaveHeader header;
    std::vector<uint8_t> body;
};

// Everything the load takes over is in range, so nothing is changed by a file that would be
// refused half-way.
std::optional<CheckedSave> CheckSave(std::span<const uint8_t> file) {
    if (file.size() < kSaveHeaderSize) return std::nullopt;
    CheckedSave s;
    // Needs the size test above, since the parser reads all 52 header bytes.
    s.header = ParseSaveHeader(file.first<kSaveHeaderSize>());
    const SaveHeader& h = s.header;
    if (!IsKnownVersion(h.version) || h.bodyLength != int32_t(kSaveBodySize)) return std::nullopt;
    if (file.size() < kSaveFileSize) return std::nullopt;
    if (h.resumeBank != kResumeEventCode && h.resumeBank != kResumeCheckCode) return std::nullopt;
    if (h.resumeOffset < 0 || h.resumeOffset >= kResumeOffsetLimit) return std::nullopt;
    // The sign is tested before the cast, because a negative index would turn into a huge size_t.
    if (h.mapIndex < 0 || size_t(h.mapIndex) >= MapList.Count()) return std::nullopt;
    if (h.leaderId < 0 || h.leaderId >= kCharacterCount) return std::nullopt;
    auto body = file.subspan(kSaveHeaderSize, kSaveBodySize);
    s.body.assign(body.begin(), body.end());
    // Has to come before the body checks below, which read plain bytes. The key is the seconds
    // field of the header.
    if (h.version == kSaveVersion4) UnscrambleSaveBody(s.body, h.second);
    // The body starts with its own size, so a body that did not unscramble properly is normally
    // caught here.
    if (platform::GetU32(&s.body[0]) != kSaveBodySize) return std::nullopt;
    int32_t bodyMap = int32_t(platform::GetU32(&s.body[8]));
    if (bodyMap < 0 || size_t(bodyMap) >= MapList.Count()) return std::nullopt;
    // The party block follows the fixed part of the body. Checking it now means a bad one is
    // refused while the running game is still intact.
    if (!IsPartyBlockValid(std::span<const uint8_t>(s.body).subspan(kSaveBodyFixedSize)))
        return std::nullopt;
    return s;
}

// Builds the field anew from the map's name once the saved state is in memory. The screen goes
// black first and comes back only after two frames have been rendered, so the steps between stay
// out of sight.
void RebuildWorld(int map) {
    std::string name(MapList.Name(map));
    FieldViewSetCaption(std::string(MapNameList.Name(map)));
    ScreenEffect(kFadeOutBlack);
    InitFieldRenderer();
    ForceBackgroundRedraw();
    LoadMap(name);
    QueueTrigger(-1, 0, 0, 0, 0);
    FreeScenarioModels();
    // The scenario comes before the object init scripts, and the previous scenario's models are
    // freed before it.
    LoadScenario(name);
    RunObjectInitScripts();
    // 5461 is two thirds of 8192, rounded down.
    SetModelScale(FieldMode ? 5461 : 8192);
    AdvanceWorld(30);
    int leader = PartyMember(0);
    if (leader >= 0) {
        if (SceneObject* o = PartyActors[size_t(leader)].object) {
            // The camera gets pointers to the leader's live coordinates, not copies. This has to
            // precede SnapCamera, so that the leader's place is the one used.
            SetCameraFollow(&o->x, &o->y, &o->z);
            LeaderCameraFlag = 1;
        }
    }
    SnapCamera();
    AdvanceWorld(30);
    RenderFieldFrame(30);
    RenderFieldFrame(0);
    ScreenEffect(kFadeInBlack);
}

// Goes on right after the saved "Save" node; a node that is no command of the loaded code
// (the scenario changed since the save) starts nothing.
bool ResumeScript(const SaveHeader& h) {
    const bool events = h.resumeBank == kResumeEventCode;
    const CodeBlock& block = events ? EventCode : ObjectCheckCode;
    // Uses the smaller of the stated length and the buffer's size, so the tests below hold for
    // both.
    const size_t length = std::min<size_t>(events ? EventCodeLength : ObjectCheckCodeLength,
                                           block.size());
    const size_t at = size_t(h.resumeOffset);
    // Four bytes must fit, because the node's length is read from its third and fourth bytes.
    if (at + 4 > length || block[at] != kNodeCommand) return false;
    // The length word counts from the start of the node: a node at 120 with length 12 leads on to
    // 132.
    const size_t next = at + platform::GetU16(&block[at + 2]);
    if (next >= length) return false;
    SetScriptMode(kScriptModeResumed);
    ScriptStep(&block[next]);
    return true;
}

}  // namespace

// The array order is the file layout, four bytes per field: second lies at byte 28, mapIndex at 32
// and resumeBank at 44. ParseSaveHeader must list the fields in the same order.
void WriteSaveHeader(const SaveHeader& h, std::span<uint8_t, kSaveHeaderSize> out) {
    const int32_t fields[] = {h.version,  h.bodyLength,  h.year,         h.month,     h.day,
                              h.hour,     h.minute,      h.second,       h.mapIndex,  h.leaderId,
                              h.leaderLevel, h.resumeBank, h.resumeOffset};
    static_assert(sizeof fields == kSaveHeaderSize);
    for (size_t i = 0; i < std::size(fields); ++i) platform::PutU32(&out[i * 4], uint32_t(fields[i]));
}

SaveHeader ParseSaveHeader(std::span<const uint8_t, kSaveHeaderSize> bytes) {
    auto at = [&](size_t i) { return int32_t(platform::GetU32(&bytes[i * 4])); };
    // Fills the struct by position, so the order of SaveHeader's members matters as well.
    return {at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8), at(9), at(10), at(11), at(12)};
}

// Slot 7 gives SAVE\SAVEDATA.007. A slot out of range gives an empty name, which the callers take
// as having no file.
std::string SaveFileName(int slot) {
    if (slot < 0 || slot >= kSaveSlotCount) return {};
    char name[32];
    std::snprintf(name, sizeof name, "SAVE\\SAVEDATA.%03d", slot);
    return name;
}

// Collects header and body in one buffer and writes it in a single step. The header stays
// unscrambled, so ReadSaveHeader can read it without touching the body.
int SaveGame(int slot) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    SaveHeader h;
    h.version = kSaveVersion4;
    h.bodyLength = int32_t(kSaveBodySize);
    h.year = local.tm_year + 1900;
    h.month = local.tm_mon + 1;
    h.day = local.tm_mday;
    h.hour = local.tm_hour;
    h.minute = local.tm_min;
    h.second = local.tm_sec;
    h.mapIndex = CurrentMapIndex;
    // PartyMember gives -1 for an empty place; 0 is stored instead, since CheckSave refuses a
    // negative leader.
    h.leaderId = std::max(PartyMember(0), 0);
    const CharacterRecord* leader = RosterRecord(h.leaderId);
    h.leaderLevel = leader ? leader->level : 0;
    // The node executing now is the "Save" command itself, also when it opens its script.
    ScriptResumePosition at = GetCurrentScriptPosition();
    h.resumeBank = at.bank;
    h.resumeOffset = at.offset;

    std::vector<uint8_t> file(kSaveFileSize);
    WriteSaveHeader(h, std::span(file).first<kSaveHeaderSize>());
    auto body = std::span(file).subspan<kSaveHeaderSize, kSaveBodySize>();
    WriteSaveBody(body);
    // The key must be the same seconds value that went into the header, or the body cannot be
    // restored.
    ScrambleSaveBody(body, h.second);

    SetFlag(kFlagSaveLoadResult, 0);
    if (!WriteSlotFile(slot, file)) {
        Tell(kSaveFailed);
        return 0;
    }
    return 1;
}

// Checks the complete file before anything of the running game is released. A slot without a file
// returns 0 silently, while a refused file also shows a message and sets the flag.
int LoadGame(int slot) {
    auto file = ReadSlotFile(slot, kSaveFileSize);
    if (!file) return 0;
    auto save = CheckSave(*file);
    if (!save) {
        Tell(kLoadFailed);
        SetFlag(kFlagSaveLoadResult, 1);
        return 0;
    }
    ReleasePartyModels();
    FreeScenarioModels();
    ClearRememberedCommands();
    ResetScriptState();
    if (!ReadSaveBody(save->body)) {
        Tell(kLoadFailed);
        SetFlag(kFlagSaveLoadResult, 1);
        return 0;
    }
    RebuildWorld(save->header.mapIndex);
    // Holding Shift loads the game without resuming the script, and the flag is then not set here
    // either.
    if (!platform::IsShiftKeyDown() && ResumeScript(save->header)) SetFlag(kFlagSaveLoadResult, 1);
    return 1;
}

// Reads the header alone and compares the real file size with the length it states, so a cut or
// extended file gives nullopt. The version is not looked at here; CheckSave does that.
std::optional<SaveHeader> ReadSaveHeader(int slot) {
    std::string name = SaveFileName(slot);
    if (name.empty()) return std::nullopt;
    auto path = platform::ResolveGamePath(name);
    if (!path) return std::nullopt;
    std::error_code ec;
    auto size = std::filesystem::file_size(*path, ec);
    if (ec) return std::nullopt;
    auto bytes = ReadSlotFile(slot, kSaveHeaderSize);
    if (!bytes || bytes->size() < kSaveHeaderSize) return std::nullopt;
    SaveHeader h = ParseSaveHeader(std::span(*bytes).first<kSaveHeaderSize>());
    // The negative test guards the cast to an unsigned type.
    if (h.bodyLength < 0 || size != uintmax_t(h.bodyLength) + kSaveHeaderSize) return std::nullopt;
    return h;
}

void MarkSaveCleared() {
    auto file = ReadSlotFile(SaveSlot, kSaveFileSize);
    if (!file) return;
    SaveHeader h;
    bool readable = file->size() >= kSaveHeaderSize;
    if (readable) {
        h = ParseSaveHeader(std::span(*file).first<kSaveHeaderSize>());
        readable = IsKnownVersion(h.version) && h.bodyLength == int32_t(kSaveBodySize) &&
                   file->size() == kSaveFileSize;
    }
    if (!readable) {
        SetFlag(kFlagSaveLoadResult, 1);
        return;
    }
    auto body = std::span(*file).subspan<kSaveHeaderSize, kSaveBodySize>();
    // A version 3 body is already plain and is used as it stands.
    if (h.version == kSaveVersion4) UnscrambleSaveBody(body, h.second);
    MarkSaveBodyCleared(body);
    ScrambleSaveBody(body, h.second);
    // Set only after the test above has used the old version. The body is now scrambled either
    // way, so an old save becomes a version 4 one.
    h.version = kSaveVersion4;
    WriteSaveHeader(h, std::span(*file).first<kSaveHeaderSize>());
    WriteSlotFile(SaveSlot, *file);
    SetFlag(kFlagSaveLoadResult, 0);
}

// Returns 1 only when a file was there and has been removed; an empty slot gives 0.
int DeleteSaveSlot(int slot) {
    std::string name = SaveFileName(slot);
    auto path = name.empty() ? std::nullopt : platform::ResolveGamePath(name);
    return path && platform::RemoveFileDurably(*path) ? 1 : 0;
}

// Copies the bytes as they are, without checking that they form a valid save; LoadGame does that
// later. The limit is 1048576 bytes, so reading 1048577 means the file is refused.
int CopySaveSlot(int from, int to) {
    if (from == to || SaveFileName(to).empty()) return 0;
    // One byte past the limit tells a file too big to be a save from one that fits.
    auto bytes = ReadSlotFile(from, kMaxCopiedFile + 1);
    if (!bytes || bytes->size() > kMaxCopiedFile) return 0;
    return WriteSlotFile(to, *bytes) ? 1 : 0;
}

// Leaves character 0 as the only party member. The other places of PartyIds keep their old ids,
// which PartyMember does not return while PartyCount is 1. The character records are not rebuilt
// here; ResetCharacterRoster does that.
void ResetNewGame() {
    ReleasePartyModels();
    FreeScenarioModels();
    PartyCount = 1;
    PartyIds[0] = 0;
    ClearRememberedCommands();
    GameState = 0;
}

}  // namespace qv
