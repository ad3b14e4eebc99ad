/*
 * Translates scenario scripts between readable text and byte code, with a command-line entry point
 * for each direction. Assembly works line by line: a lexer splits the line, a recursive descent
 * parser turns a condition into a tree, and the finished node is appended to one byte buffer. Jump
 * and branch offsets are first written as 0 and remembered as fixups, because their labels stand
 * further down; they are filled in after the last line. Disassembly walks the nodes twice, first
 * to collect jump targets and then to print. Both directions must agree on node sizes and operator
 * characters, so change them together.
 */
#include "tools/gamedata/script_asm.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>

#include "field/script.h"
#include "field/script_commands.h"
#include "platform/byte_writer.h"
#include "platform/sjis.h"
#include "tools/gamedata/commands.h"
#include "tools/gamedata/files.h"

namespace qv::gamedata {
namespace {

// What a and b hold depends on type: a flag or item keeps its index in a, a character adds its
// field code in b, and gold uses neither. A constant is 32 bits split over both, high half in a,
// so 70000 (0x11170) gives a = 1 and b = 0x1170.
struct Operand {
    uint8_t type = kOperandConstant;
    uint16_t a = 0, b = 0;
};

// The op character is also the byte written for the node. A leaf uses only its operand; any other
// op must have both children set, which EmitExpr relies on.
struct Expr {
    char op = '#';  // '#' leaf
    Operand leaf;
    std::unique_ptr<Expr> left, right;
};

// Tokens of one line.
class Lexer {
public:
    // The text is viewed, not copied, so the string must outlive the lexer and stay unchanged
    // meanwhile.
    explicit Lexer(std::string_view s) : s_(s) {}

    // A semicolon ends the line by moving the position to the end. The token methods all start
    // here, so a comment may follow any token, while a semicolon inside a quoted text survives
    // because Text goes straight to the closing quote.
    void SkipSpace() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\r')) ++p_;
        if (p_ < s_.size() && s_[p_] == ';') p_ = s_.size();
    }
    bool AtEnd() {
        SkipSpace();
        return p_ >= s_.size();
    }
    // Matches a bare prefix with no word boundary, so where one token begins another, the longer
    // must be tried first. A mismatch consumes only the blanks before it, which lets callers try
    // alternatives in turn.
    bool Eat(std::string_view tok) {
        SkipSpace();
        if (s_.substr(p_, tok.size()) == tok) {
            p_ += tok.size();
            return true;
        }
        return false;
    }
    std::string Word() {
        SkipSpace();
        size_t st = p_;
        // Bytes from 0x80 up count as letters, so UTF-8 names are read whole. The word is empty
        // when the next character is something else, such as a bracket.
        while (p_ < s_.size() &&
               (std::isalnum(uint8_t(s_[p_])) || s_[p_] == '_' || uint8_t(s_[p_]) >= 0x80))
            ++p_;
        return std::string(s_.substr(st, p_ - st));
    }
    bool Number(int64_t* out) {
        SkipSpace();
        size_t st = p_;
        bool neg = false;
        if (p_ < s_.size() && s_[p_] == '-') {
            neg = true;
            ++p_;
        }
        int base = 10;
        if (s_.substr(p_, 2) == "0x" || s_.substr(p_, 2) == "0X") {
            base = 16;
            p_ += 2;
        }
        size_t digits = p_;
        int64_t v = 0;
        while (p_ < s_.size() && std::isxdigit(uint8_t(s_[p_])) &&
               (base == 16 || std::isdigit(uint8_t(s_[p_])))) {
            v = v * base +
                (std::isdigit(uint8_t(s_[p_])) ? s_[p_] - '0' : (std::tolower(s_[p_]) - 'a' + 10));
            // Tested after each digit, so v is at most 0xFFFFFFFF before the next multiplication
            // and cannot overflow 64 bits.
            if (v > 0xFFFFFFFFLL) return false;
            ++p_;
        }
        if (p_ == digits) {
            // With no digit found, even a minus sign or 0x is given back, so ParseOperand can read
            // the same text as a word.
            p_ = st;
            return false;
        }
        *out = neg ? -v : v;
        return true;
    }
    bool Text(std::string* out) {
        SkipSpace();
        if (p_ >= s_.size() || s_[p_] != '"') return false;
        // There is no escape for a quote: the first one found ends the text, so no text can
        // contain one.
        size_t close = s_.find('"', p_ + 1);
        if (close == std::string_view::npos) return false;
        *out = std::string(s_.substr(p_ + 1, close - p_ - 1));
        p_ = close + 1;
        return true;
    }
    size_t Pos() const { return p_; }

private:
    std::string_view s_;
    size_t p_ = 0;
};

// Each failing path sets err, and op is written only on success.
bool ParseOperand(Lexer& lx, Operand* op, std::string* err) {
    int64_t n = 0;
    if (lx.Number(&n)) {
        // The conversion wraps modulo 2^32, so -1 is stored as 0xFFFF in both halves. OperandText
        // joins them as a signed value and prints -1 again; 4294967295 gives the same bytes and so
        // also comes back as -1.
        uint32_t u = uint32_t(n);
        *op = {kOperandConstant, uint16_t(u >> 16), uint16_t(u & 0xFFFF)};
        return true;
    }
    std::string w = lx.Word();
    // The bounds matter because the index is narrowed to a uint16 afterwards.
    auto index = [&](int64_t* v) {
        if (!lx.Eat("[") || !lx.Number(v) || !lx.Eat("]") || *v < 0 || *v > 0xFFFF) {
            *err = "expected [number] after " + w;
            return false;
        }
        return true;
    };
    if (w == "gold") {
        *op = {kOperandGold, 0, 0};
        return true;
    }
    if (w == "flag" || w == "item") {
        if (!index(&n)) return false;
        *op = {w == "flag" ? kOperandFlag : kOperandItem, uint16_t(n), 0};
        return true;
    }
    if (w == "char") {
        int64_t code = 0;
        if (!index(&n)) return false;
        if (!lx.Eat(".") || !lx.Number(&code) || code < 0 || code > 0xFFFF) {
            *err = "expected .CODE after char[N]";
            return false;
        }
        *op = {kOperandCharacter, uint16_t(n), uint16_t(code)};
        return true;
    }
    *err = "unknown operand '" + w + "'";
    return false;
}

// Declared ahead because ParsePrimary calls back into it for parentheses. The parsers call one
// another from the loosest binding to the tightest: ||, then &&, then a comparison, then a
// primary.
std::unique_ptr<Expr> ParseOr(Lexer& lx, std::string* err);

// Parentheses leave no node of their own; they only shape the tree.
std::unique_ptr<Expr> ParsePrimary(Lexer& lx, std::string* err) {
    if (lx.Eat("(")) {
        auto e = ParseOr(lx, err);
        if (!e) return nullptr;
        if (!lx.Eat(")")) {
            *err = "expected )";
            return nullptr;
        }
        return e;
    }
    auto e = std::make_unique<Expr>();
    if (!ParseOperand(lx, &e->leaf, err)) return nullptr;
    return e;
}

std::unique_ptr<Expr> Binary(char op, std::unique_ptr<Expr> l, std::unique_ptr<Expr> r) {
    auto e = std::make_unique<Expr>();
    e->op = op;
    e->left = std::move(l);
    e->right = std::move(r);
    return e;
}

// Takes at most one comparison. In "a < b < c" the second "<" is left unread and the statement
// fails for want of goto, so a chain needs parentheses.
std::unique_ptr<Expr> ParseCompare(Lexer& lx, std::string* err) {
    auto l = ParsePrimary(lx, err);
    if (!l) return nullptr;
    // Two-character operators come first, or "<=" would match as "<" and leave a stray "=". The
    // bytes '(' and ')' stand for <= and >=, and ExprText maps them back.
    static const struct {
        const char* tok;
        char op;
    } ops[] = {{"==", '='}, {"!=", '!'}, {"<=", '('}, {">=", ')'}, {"<", '<'}, {">", '>'}};
    for (const auto& o : ops) {
        if (lx.Eat(o.tok)) {
            auto r = ParsePrimary(lx, err);
            if (!r) return nullptr;
            return Binary(o.op, std::move(l), std::move(r));
        }
    }
    return l;
}

std::unique_ptr<Expr> ParseAnd(Lexer& lx, std::string* err) {
    auto l = ParseCompare(lx, err);
    // Groups to the left: a && b && c becomes (a && b) && c. A null operand ends the parse, with
    // err already set further down.
    while (l && lx.Eat("&&")) {
        auto r = ParseCompare(lx, err);
        if (!r) return nullptr;
        l = Binary('&', std::move(l), std::move(r));
    }
    return l;
}

std::unique_ptr<Expr> ParseOr(Lexer& lx, std::string* err) {
    auto l = ParseAnd(lx, err);
    // The operands come from ParseAnd, so a || b && c groups as a || (b && c).
    while (l && lx.Eat("||")) {
        auto r = ParseAnd(lx, err);
        if (!r) return nullptr;
        l = Binary('|', std::move(l), std::move(r));
    }
    return l;
}

// Writes exactly five bytes. The disassembler's leaf size of 6 and assignment size of 12 rest on
// that.
void EmitOperand(platform::ByteWriter& out, const Operand& o) {
    out.U8(o.type);
    out.U16(uint16_t(o.a));
    out.U16(uint16_t(o.b));
}

// Node first, then its left and right subtrees; offsets are relative to the node.
bool EmitExpr(platform::ByteWriter& out, const Expr& e) {
    // For gold >= 100 the root takes 5 bytes, the left leaf starts at 5 and the right one at 11,
    // each 6 long. The stored offsets are 5 and 11, and the tree takes 17 bytes.
    size_t at = out.Size();
    if (e.op == '#') {
        out.U8('#');
        EmitOperand(out, e.leaf);
        return true;
    }
    out.U8(uint8_t(e.op));
    // Placeholders: where the right subtree starts is known only after the left one has been
    // written.
    out.U16(0);
    out.U16(0);
    size_t l = out.Size();
    EmitExpr(out, *e.left);
    size_t r = out.Size();
    EmitExpr(out, *e.right);
    if (r - at > 0xFFFF) return false;
    out.PatchU16(at + 1, uint16_t(l - at));
    out.PatchU16(at + 3, uint16_t(r - at));
    return true;
}

// An offset left open until all labels are known. The line is kept so that an error found after
// the last line still names the jump that caused it.
struct Fixup {
    size_t field;  // where the uint16 goes
    size_t node;   // offsets are relative to this
    std::string label;
    int line;
};

std::string Trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(uint8_t(s[a]))) ++a;
    while (b > a && std::isspace(uint8_t(s[b - 1]))) --b;
    return std::string(s.substr(a, b - a));
}

}  // namespace

// Code and labels are handed over only after every fixup has been resolved. The first error stops
// the work and returns both empty, with the message in error.
AssembledScript AssembleScript(std::string_view text, uint32_t base) {
    AssembledScript r;
    std::vector<Fixup> fixups;
    std::map<std::string, size_t> local;
    std::istringstream in{std::string(text)};
    std::string raw;
    int lineNo = 0;
    auto fail = [&](const std::string& msg) {
        r.error = "line " + std::to_string(lineNo) + ": " + msg;
        r.code.clear();
        return r;
    };
    platform::ByteWriter out;
    while (std::getline(in, raw)) {
        ++lineNo;
        Lexer lx(raw);
        if (lx.AtEnd()) continue;
        std::string line = Trim(raw);
        // A label.
        if (line.back() == ':' && line.find(' ') == std::string::npos) {
            // A label takes no bytes. It marks the current size, where the next node will start,
            // so several labels can share one spot. It needs the line to itself, with the colon
            // last and no space inside.
            std::string name = line.substr(0, line.size() - 1);
            if (local.count(name)) return fail("label '" + name + "' defined twice");
            local[name] = out.Size();
            continue;
        }
        size_t node = out.Size();
        std::string word = lx.Word();
        // An end is a jump with offset 0. No real jump can have that offset, since the fixup loop
        // accepts only targets past the jump's own node.
        if (word == "end") {
            out.U8(kNodeJump);
            out.U16(0);
        } else if (word == "jump") {
            std::string target = lx.Word();
            if (target.empty()) return fail("jump needs a label");
            out.U8(kNodeJump);
            // The size is taken after the type byte and before the placeholder, so it is the
            // position of the uint16 to patch.
            fixups.push_back({out.Size(), node, target, lineNo});
            out.U16(0);
        } else if (word == "if") {
            std::string err;
            auto e = ParseOr(lx, &err);
            if (!e) return fail(err);
            if (!lx.Eat("goto")) return fail("expected goto");
            std::string yes = lx.Word(), no;
            if (lx.Eat("else")) no = lx.Word();
            out.U8(kNodeBranch);
            // The two destinations sit at node + 1 and node + 3, and the tree follows at node + 5,
            // where NodeSize and ExprText look for it.
            fixups.push_back({out.Size(), node, yes, lineNo});
            out.U16(0);
            if (no.empty()) {
                // No else: fall through to the node after the tree.
                fixups.push_back({out.Size(), node, "", lineNo});
            } else {
                fixups.push_back({out.Size(), node, no, lineNo});
            }
            out.U16(0);
            if (!EmitExpr(out, *e)) return fail("expression too large");
            // The end of the tree is known only now, so the last fixup, still the one for the
            // missing else, gets its target as a number inside the label. For "if gold >= 100 goto
            // yes" at offset 0, 5 header bytes and 17 tree bytes give "#next22". Word cannot
            // return a '#', so no name in a jump clashes with it.
            if (no.empty()) fixups.back().label = "#next" + std::to_string(out.Size());
        } else if (const ScriptCommandEntry* row =
                       FindScriptCommandByName(platform::Utf8ToSjis(word).value_or(word).c_str());
                   row && !word.empty()) {
            // The header is four bytes: type, command code and a uint16 for the size of the whole
            // node. The size is patched in after the arguments, since texts vary in length; a
            // number and a cell give 4 + 2 + 3 = 9.
            out.U8(kNodeCommand);
            out.U8(uint8_t(row->code));
            out.U16(0);
            // The command's letters fix the number and kind of its arguments: 'p' is a cell of
            // three bytes, 't' a text, and any other letter a uint16. At most three are read.
            for (int i = 0; i < 3 && row->letters[i]; ++i) {
                if (i > 0 && !lx.Eat(",")) return fail("expected , between arguments");
                char letter = row->letters[i];
                int64_t v = 0;
                if (letter == 'p') {
                    int64_t x = 0, y = 0, z = 0;
                    if (!lx.Eat("(") || !lx.Number(&x) || !lx.Eat(",") || !lx.Number(&y) ||
                        !lx.Eat(",") || !lx.Number(&z) || !lx.Eat(")"))
                        return fail("expected a cell (x, y, z)");
                    for (int64_t c : {x, y, z})
                        if (c < 0 || c > 255) return fail("cell coordinate out of 0..255");
                    out.U8(uint8_t(x));
                    out.U8(uint8_t(y));
                    out.U8(uint8_t(z));
                } else if (letter == 't') {
                    std::string t;
                    if (!lx.Text(&t)) return fail("expected a \"text\"");
                    auto sjis = platform::Utf8ToSjis(t);
                    if (!sjis) return fail("text has a character Shift-JIS cannot hold");
                    out.Raw(std::span(reinterpret_cast<const uint8_t*>(sjis->data()), sjis->size()));
                    // The length of a text is not stored, so this zero is what tells the
                    // disassembler where it ends.
                    out.U8(0);
                } else {
                    if (!lx.Number(&v) || v < 0 || v > 0xFFFF)
                        return fail("expected a number 0..65535");
                    out.U16(uint16_t(v));
                }
            }
            out.PatchU16(node + 2, uint16_t(out.Size() - node));
        } else {
            // An assignment: DEST OP= SRC.
            Lexer lx2(raw);
            // The first lexer has already consumed a word, so the statement is parsed again from
            // its start with a second one.
            Operand dst, src;
            std::string err;
            if (!ParseOperand(lx2, &dst, &err))
                return fail(err.empty() ? "unknown statement" : err);
            char op = 0;
            static const struct {
                const char* tok;
                char op;
            } ops[] = {{"+=", '+'}, {"-=", '-'}, {"*=", '*'},  {"/=", '/'},  {"&=", '&'},
                       {"|=", '|'}, {"^=", '^'}, {"<<=", '<'}, {">>=", '>'}, {"=", '='}};
            // Each operator is stored as its first character. Here '<' and '>' mean shifts, while
            // in an expression node the same bytes are comparisons.
            for (const auto& o : ops)
                if (lx2.Eat(o.tok)) {
                    op = o.op;
                    break;
                }
            if (!op) return fail("expected an assignment operator");
            if (!ParseOperand(lx2, &src, &err)) return fail(err);
            if (!lx2.AtEnd()) return fail("unexpected text after the statement");
            out.U8(kNodeAssign);
            out.U8(uint8_t(op));
            EmitOperand(out, dst);
            EmitOperand(out, src);
            // The end of the line was checked on lx2. The first lexer still stands just past the
            // first word and would fail the check below.
            continue;
        }
        if (!lx.AtEnd()) return fail("unexpected text after the statement");
    }
    for (const auto& f : fixups) {
        size_t target;
        if (f.label.rfind("#next", 0) == 0) {
            // Skips the five characters of "#next"; the rest is the target offset itself.
            target = std::stoul(f.label.substr(5));
        } else {
            auto it = local.find(f.label);
            if (it == local.end()) {
                lineNo = f.line;
                return fail("unknown label '" + f.label + "'");
            }
            target = it->second;
        }
        if (target <= f.node || target - f.node > 0xFFFF) {
            lineNo = f.line;
            return fail("jumps go forward only, at most 65535 bytes");
        }
        // Distances count from the start of the node, not from the field: a jump at 10 to a label
        // at 30 stores 20, although the field is at 11.
        out.PatchU16(f.field, uint16_t(target - f.node));
    }
    r.code = out.Take();
    for (const auto& [name, off] : local) r.labels[name] = base + uint32_t(off);
    return r;
}

namespace {

// Needs five readable bytes at p, which the callers check first. The uint16 values are
// little-endian, and an unknown type prints as 0.
std::string OperandText(const uint8_t* p) {
    uint8_t type = p[0];
    uint16_t a = uint16_t(p[1] | (p[2] << 8)), b = uint16_t(p[3] | (p[4] << 8));
    char buf[64];
    switch (type) {
        case kOperandFlag:
            std::snprintf(buf, sizeof buf, "flag[%u]", a);
            break;
        case kOperandItem:
            std::snprintf(buf, sizeof buf, "item[%u]", a);
            break;
        case kOperandCharacter:
            std::snprintf(buf, sizeof buf, "char[%u].0x%02X", a, b);
            break;
        case kOperandGold:
            std::snprintf(buf, sizeof buf, "gold");
            break;
        case kOperandConstant:
            std::snprintf(buf, sizeof buf, "%d", int32_t((uint32_t(a) << 16) | b));
            break;
        default:
            std::snprintf(buf, sizeof buf, "0");
            break;
    }
    return buf;
}

// Offsets are followed as they stand in the bytes, so they may lead back or share a subtree. The
// depth limit stops a cycle. The budget is shared by the whole tree and bounds the total work,
// which would double at each level if both offsets led to the same child. Whatever cannot be read
// prints as 0.
std::string ExprText(const std::vector<uint8_t>& c, size_t at, int depth, int& budget) {
    if (depth > kMaxExprDepth || at >= c.size() || --budget < 0) return "0";
    if (c[at] == '#') return at + 6 <= c.size() ? OperandText(&c[at + 1]) : "0";
    if (at + 5 > c.size()) return "0";
    size_t l = at + (c[at + 1] | (c[at + 2] << 8)), r = at + (c[at + 3] | (c[at + 4] << 8));
    const char* op = "?";
    switch (c[at]) {
        case '=':
            op = "==";
            break;
        case '!':
            op = "!=";
            break;
        case '(':
            op = "<=";
            break;
        case ')':
            op = ">=";
            break;
        case '<':
            op = "<";
            break;
        case '>':
            op = ">";
            break;
        case '&':
            op = "&&";
            break;
        case '|':
            op = "||";
            break;
        default:
            return "0";
    }
    // Every operator gets its own parentheses, so the text parses back to the same grouping
    // without regard to precedence.
    return "(" + ExprText(c, l, depth + 1, budget) + " " + op + " " +
           ExprText(c, r, depth + 1, budget) + ")";
}

// The node's size, or 0 when it is no node or does not fit.
size_t NodeSize(const std::vector<uint8_t>& c, size_t at, size_t end) {
    if (at >= end) return 0;
    switch (c[at]) {
        case kNodeAssign:
            // Type, operator and two operands of five bytes each.
            return at + 12 <= end ? 12 : 0;
        case kNodeJump:
            return at + 3 <= end ? 3 : 0;
        case kNodeBranch: {
            // The tree follows the node; its extent is the furthest node it reaches.
            size_t far = at + 5;
            // For a branch at 0 testing gold >= 100, the root at 5 reaches to 10 and the leaves at
            // 10 and 16 reach to 16 and 22, so the node and its tree take 22 bytes.
            std::vector<size_t> todo{at + 5};
            // Ends the walk after 4095 nodes, since an offset leading back into the tree would
            // keep it going forever.
            int guard = 0;
            while (!todo.empty() && ++guard < 4096) {
                size_t n = todo.back();
                todo.pop_back();
                if (n >= end) return 0;
                if (c[n] == '#') {
                    far = std::max(far, n + 6);
                } else {
                    if (n + 5 > end) return 0;
                    far = std::max(far, n + 5);
                    todo.push_back(n + (c[n + 1] | (c[n + 2] << 8)));
                    todo.push_back(n + (c[n + 3] | (c[n + 4] << 8)));
                }
            }
            return far <= end ? far - at : 0;
        }
        case kNodeCommand: {
            if (at + 4 > end) return 0;
            size_t next = size_t(c[at + 2] | (c[at + 3] << 8));
            // A size below 4 would not even cover the header, and the caller advances by this
            // value, so it must never be a small or zero step.
            return next >= 4 && at + next <= end ? next : 0;
        }
        default:
            return 0;
    }
}

}  // namespace

std::string DisassembleScript(const std::vector<uint8_t>& c, size_t start, size_t end) {
    end = std::min(end, c.size());
    // First pass: node starts and jump targets.
    std::set<size_t> targets;
    for (size_t at = start; at < end;) {
        size_t n = NodeSize(c, at, end);
        if (!n) break;
        auto rel = [&](size_t f) { return size_t(c[f] | (c[f + 1] << 8)); };
        // NodeSize has made sure that the node fits, so these reads stay inside c. An offset of 0
        // is no target: it marks an end or a branch side without a destination.
        if (c[at] == kNodeJump && rel(at + 1)) targets.insert(at + rel(at + 1));
        if (c[at] == kNodeBranch) {
            if (rel(at + 1)) targets.insert(at + rel(at + 1));
            if (rel(at + 3)) targets.insert(at + rel(at + 3));
        }
        at += n;
    }
    // Source names are not in the byte code, so labels are named after their offset from the start
    // of c, even when start is not 0.
    auto label = [](size_t off) { return "L" + std::to_string(off); };
    std::ostringstream os;
    static const char* kOps = "=+-*/&|^<>";
    for (size_t at = start; at < end;) {
        if (targets.count(at)) os << label(at) << ":\n";
        size_t n = NodeSize(c, at, end);
        if (!n) break;
        auto rel = [&](size_t f) { return size_t(c[f] | (c[f + 1] << 8)); };
        os << "    ";
        switch (c[at]) {
            case kNodeAssign: {
                char op = char(c[at + 1]);
                std::string opText = op == '='   ? "="
                                     : op == '<' ? "<<="
                                     : op == '>' ? ">>="
                                                 : std::string(1, op) + "=";
                if (!std::strchr(kOps, op)) opText = "?=";
                os << OperandText(&c[at + 2]) << " " << opText << " " << OperandText(&c[at + 7]);
                break;
            }
            case kNodeJump:
                if (rel(at + 1))
                    os << "jump " << label(at + rel(at + 1));
                else
                    os << "end";
                break;
            case kNodeBranch: {
                // A branch assembled without else comes back with an explicit one, because its
                // second offset points to the node after the tree and that node gets a label.
                auto dest = [&](size_t f) {
                    return rel(f) ? label(at + rel(f)) : std::string("0");
                };
                int budget = kMaxExprNodes;
                os << "if " << ExprText(c, at + 5, 0, budget) << " goto " << dest(at + 1)
                   << " else " << dest(at + 3);
                break;
            }
            case kNodeCommand: {
                const ScriptCommandEntry* row = FindScriptCommand(c[at + 1]);
                if (!row) {
                    // Printed as a comment, which the assembler skips, so this node is dropped if
                    // the text is assembled again.
                    os << "; unknown command " << int(c[at + 1]);
                    break;
                }
                os << platform::SjisToUtf8Lossy(row->name);
                // Arguments start after the four header bytes, and each read is held within the
                // node's end at + n.
                size_t p = at + 4;
                for (int i = 0; i < 3 && row->letters[i]; ++i) {
                    os << (i ? ", " : " ");
                    char letter = row->letters[i];
                    if (letter == 'p' && p + 3 <= at + n) {
                        os << "(" << int(c[p]) << ", " << int(c[p + 1]) << ", " << int(c[p + 2])
                           << ")";
                        p += 3;
                    } else if (letter == 't') {
                        std::string t;
                        while (p < at + n && c[p]) t += char(c[p++]);
                        // Steps over the terminating zero to the next argument.
                        ++p;
                        os << "\"" << platform::SjisToUtf8Lossy(t) << "\"";
                    } else if (p + 2 <= at + n) {
                        os << rel(p);
                        p += 2;
                    }
                }
                break;
            }
        }
        os << "\n";
        at += n;
    }
    return os.str();
}

// Needs both a[0] and a[1]. Base stays 0, and the label offsets are not written anywhere.
int ScriptAsmCommand(const Args& a) {
    auto text = ReadFileText(a[0]);
    if (!text) {
        std::fprintf(stderr, "cannot read %s\n", a[0].c_str());
        return 1;
    }
    auto r = AssembleScript(*text);
    if (!r.error.empty()) {
        std::fprintf(stderr, "%s: %s\n", a[0].c_str(), r.error.c_str());
        return 1;
    }
    return WriteFileBytes(a[1], r.code) ? 0 : 1;
}

// Prints the whole input. It returns 0 even if the nodes stop early; the text then simply ends
// there.
int ScriptDisCommand(const Args& a) {
    auto code = ReadFileBytes(a[0]);
    if (!code) {
        std::fprintf(stderr, "cannot read %s\n", a[0].c_str());
        return 1;
    }
    std::fputs(DisassembleScript(*code).c_str(), stdout);
    return 0;
}

}  // namespace qv::gamedata
