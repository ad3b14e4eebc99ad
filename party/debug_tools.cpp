/*
 * Does the work of the debug tools without any widgets: jumping to a scenario, turning FlagArray
 * into hex text and back, and stepping gold or item counts. All of it acts directly on the game's
 * global state. The text formats are read back here, so writer and reader must change together:
 * ApplyFlagDump takes the lines of FlagDumpText, and ItemEditorStep finds the item id in a line
 * made by ItemEditorLine.
 */
#include "party/debug_tools.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "field/items.h"
#include "field/main_frame.h"
#include "field/scenario.h"
#include "field/shop.h"
#include "field/state.h"
#include "field/triggers.h"
#include "field/variables.h"

namespace qv {
namespace {

constexpr int kFlagLineBytes = 16;
// The offset and the sixteen bytes that follow it.
constexpr int kFlagLineValues = 17;
constexpr int kFlagLastLineOffset = kVariableTableSize - kFlagLineBytes;  // 8176
// One more than the 52 characters of a dump line; anything after that is ignored.
constexpr size_t kFlagLineScanLength = 53;
constexpr int32_t kGoldStep = 100;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One "%x" conversion: blanks, an optional sign, an optional 0x, hex digits. Values too large
// for 32 bits read as the largest, so such an offset is never accepted.
bool ScanHex(std::string_view s, size_t& pos, uint32_t& value) {
    while (pos < s.size() && IsSpace(s[pos])) ++pos;
    bool negative = false;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) negative = s[pos++] == '-';
    // The prefix is skipped only when a hex digit follows. Otherwise the 0 is read as the number
    // and the x stops the scan.
    if (pos + 1 < s.size() && s[pos] == '0' && (s[pos + 1] == 'x' || s[pos + 1] == 'X') &&
        pos + 2 < s.size() && HexDigit(s[pos + 2]) >= 0)
        pos += 2;
    uint64_t v = 0;
    size_t digits = 0;
    while (pos < s.size() && HexDigit(s[pos]) >= 0) {
        // Held at one above the 32-bit maximum, so a long row of digits cannot wrap around and the
        // overflow can still be seen below.
        v = std::min<uint64_t>(v * 16 + uint64_t(HexDigit(s[pos])), 0xFFFFFFFFull + 1);
        ++pos;
        ++digits;
    }
    if (digits == 0) return false;
    uint32_t u = v > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(v);
    value = negative ? uint32_t(0u - u) : u;
    return true;
}

std::string Format(const char* fmt, int a, int b, std::string_view name) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    // The name is added outside the buffer, so its length is not limited by it.
    return std::string(buf) + std::string(name);
}

}  // namespace

std::string ScenarioJumpName(int index) {
    char buf[16];
    // One hex digit: index 10 gives "SCENARYa".
    std::snprintf(buf, sizeof buf, "SCENARY%x", unsigned(index) & 0xF);
    return buf;
}

void ScenarioJump(int index) {
    if (index < 0 || index >= kScenarioJumpCount) return;
    // The tables are cleared before the scenario is loaded and its init scripts run; clearing them
    // later would wipe what the scripts had set. An index out of range has already returned by
    // now, with nothing changed.
    FlagArray.fill(0);
    InventoryCounts.fill(0);
    TreasureFlags.fill(0);
    LoadScenario(ScenarioJumpName(index));
    RunObjectInitScripts();
    if (gMainFrame) {
        gMainFrame->SetPartyWindowEnabled(!gMainFrame->IsWaitPending());
        gMainFrame->RefreshItemList();
        gMainFrame->RefreshGold();
    }
    GameState = StartEventScript(1) ? 20 : 10;
}

std::string FlagDumpText() {
    std::string text;
    // 52 characters and the CR LF for each line.
    text.reserve(size_t(kVariableTableSize / kFlagLineBytes) * 54);
    char line[64];
    for (int offset = 0; offset < kVariableTableSize; offset += kFlagLineBytes) {
        int n = std::snprintf(line, sizeof line, "%04x", unsigned(offset));
        for (int k = 0; k < kFlagLineBytes; ++k)
            n += std::snprintf(line + n, sizeof line - size_t(n), " %02x",
                               unsigned(FlagArray[size_t(offset + k)]));
        text.append(line, size_t(n));
        text += "\r\n";
    }
    return text;
}

bool ApplyFlagDumpLine(std::string_view line) {
    line = line.substr(0, std::min(line.size(), kFlagLineScanLength));
    std::array<uint32_t, kFlagLineValues> v{};
    size_t pos = 0;
    // All seventeen values are read before the first byte is written, so a short or broken line
    // changes nothing.
    for (auto& value : v)
        if (!ScanHex(line, pos, value)) return false;
    // Sixteen bytes are written from this offset, so 1ff0 (8176) is the last one that fits and
    // 1ff1 is refused. It need not be a multiple of 16.
    if (v[0] > uint32_t(kFlagLastLineOffset)) return false;
    // Only the low byte of a value is kept: 1ff is stored as ff.
    for (int k = 0; k < kFlagLineBytes; ++k)
        FlagArray[size_t(v[0]) + size_t(k)] = uint8_t(v[size_t(k) + 1]);
    return true;
}

int ApplyFlagDump(std::string_view text) {
    int written = 0;
    while (!text.empty()) {
        // With no newline left, end is npos and substr takes the rest, so an unfinished last line
        // is applied too.
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        written += ApplyFlagDumpLine(line) ? 1 : 0;
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return written;
}

std::string GoldEditorLine() {
    // FindItem is asked only when record 0 exists; otherwise the name stays empty.
    std::string_view name = HasItemRecord(0) ? FindItem(0).Name() : std::string_view();
    return Format("%4d:%10d:", 0, Gold, name);
}

std::string ItemEditorLine(int id) {
    return Format("%4d:%3d:", id, GetItemCount(id), FindItem(int16_t(id)).Name());
}

int ItemEditorLineId(std::string_view line) {
    size_t pos = 0;
    while (pos < line.size() && IsSpace(line[pos])) ++pos;
    int id = 0;
    size_t digits = 0;
    // Stops at the first colon: "  12:  3:" gives 12. The limit of six digits keeps id from
    // overflowing.
    while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9' && digits < 6) {
        id = id * 10 + (line[pos++] - '0');
        ++digits;
    }
    if (digits == 0 || id >= kVariableTableSize) return -1;
    return id;
}

std::string ItemEditorStep(int lineIndex, std::string_view line, int direction) {
    if (lineIndex == 0) {
        // Added in 64 bits and then clamped, so gold stops at the 32-bit limits. It may go below
        // zero: 50 less one step is -50.
        Gold = int32_t(std::clamp<int64_t>(int64_t(Gold) + kGoldStep * direction,
                                           std::numeric_limits<int32_t>::min(),
                                           std::numeric_limits<int32_t>::max()));
        return GoldEditorLine();
    }
    const int id = ItemEditorLineId(line);
    // A line without a usable id comes back unchanged.
    if (id < 0) return std::string(line);
    SetItemCount(id, uint8_t(GetItemCount(id) + direction));
    // Built from the stored count again, so the line shows what the game now holds.
    return ItemEditorLine(id);
}

}  // namespace qv
