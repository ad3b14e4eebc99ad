/*
 * Turns a map's readable scenario text into six binary files, for one text on the command line or
 * for a whole source folder in the game build. BuildScenarioFiles works in three passes: it
 * collects the declarations and the raw script text, assembles the three script blocks, then lays
 * out each file. The order matters because declarations name script labels, whose offsets exist
 * only after assembly. Strings and item lists go into separate buffers while the records are
 * written, so records can hold offsets into them. A non-empty error in the result means failure,
 * and then no files are returned.
 */
#include "tools/gamedata/scenario_files.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/byte_writer.h"
#include "platform/sjis.h"
#include "tools/gamedata/files.h"
#include "tools/gamedata/script_asm.h"

namespace qv::gamedata {
namespace {

using Out = platform::ByteWriter;

// Splits a declaration line into words and quoted texts.
bool Words(const std::string& line, std::vector<std::string>& words, std::vector<bool>& quoted) {
    // words and quoted grow together, so quoted[i] tells whether words[i] was in quotes. A '#'
    // starts a comment only where a word would begin: "a#b" is one word. Quoted texts have no
    // escapes, may be empty, and may contain '#'. The result is false only when a closing quote is
    // missing.
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        if (line[i] == '#') break;
        if (line[i] == '"') {
            size_t close = line.find('"', i + 1);
            if (close == std::string::npos) return false;
            words.push_back(line.substr(i + 1, close - i - 1));
            quoted.push_back(true);
            i = close + 1;
            continue;
        }
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
        words.push_back(line.substr(i, j - i));
        quoted.push_back(false);
        i = j;
    }
    return true;
}

// The fields keep the numbers in the order they were declared, and the writer below picks them by
// index, so a change to the line format must be made in both places.
struct Talker {
    std::vector<int64_t> fields;
    std::vector<std::string> messages;
};
// The labels stay as names until the script blocks are assembled, which happens after the last
// line is read.
struct Object {
    std::vector<int64_t> fields;
    std::string init, check;
};
// Serves both triggers and events, which share one line shape and one record layout.
struct Located {
    std::vector<int64_t> fields;  // x y z kind-or-number
    std::string label;
};
struct Shop {
    int64_t rate = 10;
    std::vector<std::string> texts;
    std::vector<int64_t> items;
};

}  // namespace

ScenarioFiles BuildScenarioFiles(std::string_view text) {
    ScenarioFiles r;
    std::vector<std::vector<int64_t>> doors, boxes;
    std::vector<Talker> talkers;
    std::vector<Object> objects;
    std::vector<Located> triggers, events;
    std::vector<Shop> shops;
    // All three blocks are present from the start, so each is assembled and has its "__none" label
    // even when the text never opens it.
    std::map<std::string, std::string> code{{"init", ""}, {"check", ""}, {"code", ""}};
    std::map<std::string, int> codeFirstLine;
    std::string section;
    std::istringstream in{std::string(text)};
    std::string line;
    int lineNo = 0;
    // Reads lineNo by reference, so the message names the line being parsed at the time of the
    // call.
    auto fail = [&](const std::string& m) {
        r.files.clear();
        r.error = "line " + std::to_string(lineNo) + ": " + m;
        return r;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        std::string trimmed = line;
        while (!trimmed.empty() && (trimmed.back() == '\r' || trimmed.back() == ' '))
            trimmed.pop_back();
        size_t lead = trimmed.find_first_not_of(" \t");
        std::string head = lead == std::string::npos ? "" : trimmed.substr(lead);
        if (head == "[init]" || head == "[check]" || head == "[code]") {
            section = head.substr(1, head.size() - 2);
            // Script text begins on the line after the header; this number later turns the
            // assembler's line numbers back into lines of this text.
            codeFirstLine.emplace(section, lineNo + 1);
            continue;
        }
        // Once a header has been seen, every line up to the next header is script. Declarations
        // therefore have to come before the first header.
        if (!section.empty()) {
            // Lines go in unchanged, blank ones and comments included, to keep the line count in
            // step with the source.
            code[section] += line + "\n";
            continue;
        }
        std::vector<std::string> w;
        std::vector<bool> q;
        if (!Words(line, w, q)) return fail("a text without its closing quote");
        if (w.empty()) continue;
        std::vector<int64_t> nums;
        // Parses count words starting at from into nums, replacing what was there, so callers copy
        // the values before calling again. Base 0 accepts 0x1F as hexadecimal and reads 010 as 8.
        // Trailing characters, as in "12x", and values too large for 64 bits are refused. A count
        // of zero succeeds with an empty list.
        auto numbers = [&](size_t from, size_t count) {
            nums.clear();
            if (w.size() < from + count) return false;
            for (size_t i = from; i < from + count; ++i) {
                try {
                    size_t used = 0;
                    nums.push_back(std::stoll(w[i], &used, 0));
                    if (used != w[i].size()) return false;
                } catch (...) {
                    return false;
                }
            }
            return true;
        };
        const std::string& kind = w[0];
        if (kind == "door") {
            if (w.size() != 9 || !numbers(1, 8)) return fail("door X Y Z FACING MODEL COND A B");
            doors.push_back(nums);
        } else if (kind == "box") {
            if (w.size() != 10 || !numbers(1, 9))
                return fail("box X Y Z FACING MODEL COND ITEM A B");
            boxes.push_back(nums);
        } else if (kind == "talker") {
            if (w.size() != 12 || !numbers(1, 11))
                return fail("talker X Y Z FACING WALKMODE MODEL SPEED YAW SELTYPE SELA SELB");
            talkers.push_back({nums, {}});
        } else if (kind == "say") {
            // A text belongs to the latest talker, even when other declarations stand between
            // them.
            if (talkers.empty() || w.size() != 2 || !q[1])
                return fail("say \"text\" after a talker");
            talkers.back().messages.push_back(w[1]);
        } else if (kind == "object") {
            if (w.size() != 11 || !numbers(1, 8))
                return fail("object X Y Z FACING MODEL VARIANT WALKMODE SPEED INIT CHECK");
            objects.push_back({nums, w[9], w[10]});
        } else if (kind == "trigger" || kind == "event") {
            if (w.size() != 6 || !numbers(1, 4)) return fail(kind + " X Y Z N LABEL");
            (kind == "trigger" ? triggers : events).push_back({nums, w[5]});
        } else if (kind == "shop") {
            // Six words are the least: the keyword, the rate and four texts. A shop without items
            // passes, since numbers(6, 0) succeeds.
            if (w.size() < 6 || !numbers(1, 1)) return fail("shop RATE \"4 texts\" ITEM...");
            Shop s;
            s.rate = nums[0];
            for (size_t i = 2; i < 6; ++i) {
                if (!q[i]) return fail("a shop has four quoted texts");
                s.texts.push_back(w[i]);
            }
            if (!numbers(6, w.size() - 6)) return fail("shop items are numbers");
            s.items = nums;
            shops.push_back(s);
        } else {
            return fail("unknown line '" + kind + "'");
        }
    }

    // Each code block starts with an empty script, so "-" has somewhere to point.
    std::map<std::string, AssembledScript> blocks;
    // Failures from here on set r.error directly, as no single source line is being read. r.files
    // is filled only at the very end, so it is still empty on these returns.
    for (auto& [name, src] : code) {
        auto a = AssembleScript("__none:\nend\n" + src);
        if (!a.error.empty()) {
            // Point at the line in this file: the two added lines come first.
            int at = 0;
            if (sscanf(a.error.c_str(), "line %d", &at) == 1 && codeFirstLine.count(name))
                a.error = "line " + std::to_string(at - 2 + codeFirstLine[name] - 1) +
                          a.error.substr(a.error.find(':'));
            r.error = "[" + name + "] " + a.error;
            return r;
        }
        blocks[name] = std::move(a);
    }
    // Looks up a label's offset within one block, with "-" standing for the empty script. An
    // unknown label returns false and leaves out untouched.
    auto labelOf = [&](const std::string& block, const std::string& label, int64_t* out) {
        auto& l = blocks[block].labels;
        auto it = l.find(label == "-" ? "__none" : label);
        if (it == l.end()) return false;
        *out = it->second;
        return true;
    };
    // Replaces out with the Shift-JIS bytes and a closing zero. The zero is part of the size,
    // which the offset sums below rely on.
    auto sjis = [&](const std::string& t, std::vector<uint8_t>& out) {
        auto s = platform::Utf8ToSjis(t);
        if (!s) return false;
        out.assign(s->begin(), s->end());
        out.push_back(0);
        return true;
    };

    // A count, then ten bytes for each door: six single bytes and two 16-bit values.
    Out dr;
    dr.I32(int64_t(doors.size()));
    for (auto& d : doors) {
        for (int i = 0; i < 6; ++i) dr.U8(d[i]);
        dr.U16(d[6]);
        dr.U16(d[7]);
    }
    // Same shape as the doors with one more 16-bit value, so twelve bytes for each box.
    Out tr;
    tr.I32(int64_t(boxes.size()));
    for (auto& b : boxes) {
        for (int i = 0; i < 6; ++i) tr.U8(b[i]);
        tr.U16(b[6]);
        tr.U16(b[7]);
        tr.U16(b[8]);
    }
    Out tk, messages;
    tk.I32(int64_t(talkers.size()));
    for (auto& t : talkers) {
        auto& f = t.fields;  // x y z facing walk model speed yaw seltype sela selb
        // Message offsets count from the start of the message block, not of the file. The block is
        // gathered apart because it follows the last talker record.
        int64_t first = int64_t(messages.Data().size());
        for (int i = 0; i < 7; ++i) tk.U8(f[i]);
        tk.U16(0);
        tk.U8(f[7]);
        tk.U8(0);
        tk.U8(f[8]);
        tk.U16(f[9]);
        tk.U16(f[10]);
        // A talker without messages gets -1, since 0 is a real offset: that of the block's first
        // message.
        tk.I32(t.messages.empty() ? -1 : first);
        for (size_t k = 0; k < t.messages.size(); ++k) {
            std::vector<uint8_t> bytes;
            // The comma expression stores the error first and then returns r; the same form is
            // used for the later errors.
            if (!sjis(t.messages[k], bytes))
                return r.error = "a talker text Shift-JIS cannot hold", r;
            // Each message is a 16-bit link followed by its text, and the link is the offset of
            // the next message. For "Hi" and "Bye" at the start of the block, the first links to 0
            // + 2 + 3 = 5 and the second back to 0. A lone message links to itself.
            size_t next = messages.Data().size() + 2 + bytes.size();
            messages.U16(k + 1 < t.messages.size() ? int64_t(next) : first);  // the last leads back
            messages.Raw(bytes);
        }
    }
    tk.Raw(messages.Data());
    Out ob;
    // The header holds the object count twice, then the byte sizes of the two script blocks that
    // end the file.
    ob.I32(int64_t(objects.size()));
    ob.I32(int64_t(objects.size()));
    ob.I32(int64_t(blocks["init"].code.size()));
    ob.I32(int64_t(blocks["check"].code.size()));
    for (size_t i = 0; i < objects.size(); ++i) {
        auto& f = objects[i].fields;  // x y z facing model variant walk speed
        // Each object takes sixteen bytes: seven fields, five zeros, the speed as 16 bits and the
        // object's own index.
        for (int k = 0; k < 7; ++k) ob.U8(f[k]);
        for (int k = 0; k < 5; ++k) ob.U8(0);
        ob.U16(f[7]);
        ob.U16(int64_t(i));
    }
    // The script offsets form a second table in the same order as the records: eight bytes for
    // each object, init before check.
    for (auto& o : objects) {
        int64_t init = 0, check = 0;
        if (!labelOf("init", o.init, &init)) return r.error = "no [init] label '" + o.init + "'", r;
        if (!labelOf("check", o.check, &check))
            return r.error = "no [check] label '" + o.check + "'", r;
        ob.I32(init);
        ob.I32(check);
    }
    ob.Raw(blocks["init"].code);
    ob.Raw(blocks["check"].code);

    std::vector<std::string> offsetLabels;
    // Gives each distinct label a number on first use and returns the same number afterwards.
    // Triggers to A and B and an event to A get 0, 1 and 0, and the offset table then has two
    // entries.
    auto codeIndex = [&](const std::string& label) {
        for (size_t i = 0; i < offsetLabels.size(); ++i)
            if (offsetLabels[i] == label) return int64_t(i);
        offsetLabels.push_back(label);
        return int64_t(offsetLabels.size() - 1);
    };
    // Records are built apart because the header before them needs the number of labels, known
    // only after the last record. Triggers come first, then events, so the two counts in the
    // header tell where one list ends.
    Out records;
    for (auto* list : {&triggers, &events})
        for (auto& t : *list) {
            for (int k = 0; k < 4; ++k) records.U8(t.fields[k]);
            records.U16(codeIndex(t.label));
        }
    Out ev;
    ev.I32(int64_t(triggers.size()));
    ev.I32(int64_t(events.size()));
    ev.I32(int64_t(offsetLabels.size()));
    ev.I32(int64_t(blocks["code"].code.size()));
    ev.Raw(records.Data());
    // Offsets are written in numbering order, which makes a record's label number an index into
    // this table.
    for (auto& l : offsetLabels) {
        int64_t off = 0;
        if (!labelOf("code", l, &off)) return r.error = "no [code] label '" + l + "'", r;
        ev.I32(off);
    }
    ev.Raw(blocks["code"].code);

    Out sp, items, pool;
    sp.I32(int64_t(shops.size()));
    for (auto& s : shops) {
        for (auto& t : s.texts) {
            std::vector<uint8_t> bytes;
            if (!sjis(t, bytes)) return r.error = "a shop text Shift-JIS cannot hold", r;
            // Text offsets count from the start of the string pool, which closes the file after
            // the item records.
            sp.I32(int64_t(pool.Data().size()));
            pool.Raw(bytes);
        }
        // The shop's first item, as an index of eight-byte records. Terminators count too: if the
        // first shop sells two items, it uses records 0 to 2 and the second shop starts at 3.
        sp.U16(int64_t(items.Data().size() / 8));
        sp.U8(s.rate);
        sp.U8(0);
        for (auto id : s.items) {
            items.I32(0);
            items.U16(id);
            items.U16(0);
        }
        // An id of 0xFFFF ends the shop's list. It is written even for a shop with no items, so
        // that list does not run on into the next shop's.
        items.I32(0);
        items.U16(0xFFFF);
        items.U16(0);
    }
    // This total includes the terminators, so it is the number of records to pass over to reach
    // the string pool.
    sp.I32(int64_t(items.Data().size() / 8));
    sp.Raw(items.Data());
    sp.Raw(pool.Data());

    // All six files are produced even when the text declares nothing of a kind; such a file has
    // zero counts.
    r.files = {{".DR", dr.Data()}, {".TR", tr.Data()}, {".TK", tk.Data()},
               {".OB", ob.Data()}, {".EV", ev.Data()}, {".SP", sp.Data()}};
    return r;
}

int ScenarioBuildCommand(const Args& a) {
    auto text = ReadFileText(a[0]);
    if (!text) {
        std::fprintf(stderr, "cannot read %s\n", a[0].c_str());
        return 1;
    }
    auto r = BuildScenarioFiles(*text);
    if (!r.error.empty()) {
        std::fprintf(stderr, "%s: %s\n", a[0].c_str(), r.error.c_str());
        return 1;
    }
    // The output folder is made only after the text has built without error. If a write fails, the
    // files written before it stay.
    std::filesystem::create_directories(a[1]);
    for (const auto& [ext, bytes] : r.files)
        if (!WriteFileBytes(std::filesystem::path(a[1]) / (a[2] + ext), bytes)) return 1;
    return 0;
}

}  // namespace qv::gamedata

namespace qv::gamedata {

// Builds the .txt files directly inside the scr folder, without descending into subfolders, and
// stops at the first that fails. error must not be null, because a failure writes to it unchecked.
bool BuildScenarios(GameBuild& build, std::string* error) {
    std::filesystem::path dir = build.source / "scr";
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return true;  // a game without scenarios yet
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".txt") continue;
        auto r = BuildScenarioFiles(ReadFileText(entry.path()).value_or(std::string()));
        if (!r.error.empty()) {
            *error = entry.path().filename().string() + ": " + r.error;
            return false;
        }
        std::string name = entry.path().stem().string();
        // The cast keeps bytes above 0x7F from reaching toupper as negative values, which would be
        // undefined. map01.txt becomes MAP01.DR to MAP01.SP under SCR.
        for (auto& c : name) c = char(std::toupper(uint8_t(c)));
        for (auto& [ext, bytes] : r.files) build.Add("SCR", name + ext, std::move(bytes));
    }
    return true;
}

}  // namespace qv::gamedata
