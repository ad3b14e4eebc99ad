/*
 * Makes a sample game's sounds from scratch: short effects as mono 16-bit wave files, and songs as
 * MIDI files from a small text format. An effect is mixed by adding tones and noise bursts into a
 * buffer of doubles, converted to 16-bit samples and wrapped in a RIFF header. A song text becomes
 * a MidiSongSpec with times in ticks, which is then written as one tempo track plus a track per
 * part. The build step reads two list files and uses each entry both as the output path and,
 * through its lower-case stem, as the name of the effect or song to make.
 */
#include "tools/gamedata/sound_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/byte_writer.h"
#include "tools/gamedata/files.h"
#include "tools/gamedata/model_files.h"

namespace qv::gamedata {

namespace {

// Reads exactly four characters, so id must have at least that many.
void Id(std::vector<uint8_t>& b, const char* id) {
    for (int i = 0; i < 4; i++) b.push_back(uint8_t(id[i]));
}
// MIDI files are big-endian, unlike wave files, hence these helpers beside ByteWriter.
void Be16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
void Be32(std::vector<uint8_t>& b, uint32_t v) {
    Be16(b, v >> 16);
    Be16(b, v & 0xFFFF);
}
// Writes a MIDI variable-length number: seven bits per byte, highest group first, with the top bit
// set on all but the last byte. The groups are collected lowest first and then written in reverse,
// so 480 gives 0x83 0x60 and 0 gives a single zero byte. Five bytes hold any 32-bit value.
void Vlq(std::vector<uint8_t>& b, uint32_t v) {
    uint8_t out[5];
    int n = 0;
    out[n++] = v & 0x7F;
    while (v >>= 7) out[n++] = uint8_t(0x80 | (v & 0x7F));
    while (n) b.push_back(out[--n]);
}

constexpr double kPi = 3.14159265358979323846;

// A deterministic noise source, so that every build writes the same bytes.
struct Noise {
    // The unsigned arithmetic wraps, which the generator relies on. Next returns values from -1 up
    // to just below 1.
    uint32_t state = 12345;
    double Next() {
        state = state * 1103515245u + 12345u;
        return double((state >> 8) & 0xFFFF) / 32768.0 - 1.0;
    }
};

// Mixed sounds can add up to more than 1, so values are clamped before the conversion; without
// that they could exceed the int16 range. Full scale is 30000, so 0.5 becomes 15000.
std::vector<int16_t> ToPcm(const std::vector<double>& v) {
    std::vector<int16_t> out(v.size());
    for (size_t i = 0; i < v.size(); i++) out[i] = int16_t(std::clamp(v[i], -1.0, 1.0) * 30000);
    return out;
}

// A noise burst through a one-pole low-pass, decaying.
void AddThump(std::vector<double>& v, uint32_t rate, double at, double seconds, double cutoff, double gain) {
    Noise noise;
    // The share of the previous output kept in each step. A cutoff of 500 at a rate of 22050 gives
    // about 0.87, and a lower cutoff brings it nearer to 1 and dulls the noise more.
    double a = std::exp(-2 * kPi * cutoff / rate);
    double y = 0;
    size_t start = size_t(at * rate);
    size_t n = size_t(seconds * rate);
    // Stops at the end of the buffer as well as of the burst, so a sound placed late is cut off
    // and never makes v longer.
    for (size_t i = 0; i < n && start + i < v.size(); i++) {
        y = (1 - a) * noise.Next() + a * y;
        double env = std::exp(-6.0 * double(i) / double(n));
        v[start + i] += gain * y * env * 4;
    }
}

// A tone gliding from f0 to f1 with a quick attack and a decay.
void AddTone(std::vector<double>& v, uint32_t rate, double at, double seconds, double f0, double f1, double gain) {
    size_t start = size_t(at * rate);
    size_t n = size_t(seconds * rate);
    double phase = 0;
    for (size_t i = 0; i < n && start + i < v.size(); i++) {
        double t = double(i) / double(n);
        // The phase is summed step by step because the frequency changes during a glide; computing
        // it from the current frequency and the time alone would bend the pitch wrongly.
        phase += 2 * kPi * (f0 + (f1 - f0) * t) / rate;
        // The attack rises over 4 ms, about 88 samples at 22050, which avoids a click at the
        // start. The decay falls to about 0.02 by the end.
        double env = std::min(1.0, double(i) / (0.004 * rate)) * std::exp(-4.0 * t);
        v[start + i] += gain * env * (std::sin(phase) + 0.3 * std::sin(2 * phase));
    }
}

// Takes a letter in either case, an optional # or b, and an octave, with C4 as 60. Bb3 is 11 - 1 =
// 10 plus (3 + 1) * 12, which makes 58. Anything outside 0..127 is refused, since a MIDI key has
// seven bits.
std::optional<int> NoteNumber(std::string_view name) {
    static const std::map<char, int> base = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
    if (name.empty()) return std::nullopt;
    auto it = base.find(char(std::toupper(static_cast<unsigned char>(name[0]))));
    if (it == base.end()) return std::nullopt;
    int key = it->second;
    size_t i = 1;
    if (i < name.size() && name[i] == '#') key++, i++;
    else if (i < name.size() && name[i] == 'b') key--, i++;
    if (i >= name.size()) return std::nullopt;
    int octave = 0;
    try {
        size_t used = 0;
        octave = std::stoi(std::string(name.substr(i)), &used);
        // Refuses trailing characters such as the x in "C4x", which stoi alone would ignore.
        if (used != name.size() - i) return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
    int n = (octave + 1) * 12 + key;
    if (n < 0 || n > 127) return std::nullopt;
    return n;
}

}  // namespace

std::vector<uint8_t> WriteWave(uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<uint8_t>& samples) {
    // Bytes per frame, one sample for each channel: mono at 16 bits gives 2, and a rate of 22050
    // then gives 44100 bytes per second.
    uint16_t align = uint16_t(channels * bits / 8);
    platform::ByteWriter b;
    // The RIFF size leaves out its own first 8 bytes but includes the pad byte that keeps the
    // chunk even, while the data size further down does not count the pad. Three sample bytes give
    // 36 + 3 + 1 = 40 here and 3 there.
    b.FixedText("RIFF", 4).U32(uint32_t(4 + 8 + 16 + 8 + samples.size() + (samples.size() & 1)));
    b.FixedText("WAVE", 4).FixedText("fmt ", 4).U32(16);
    b.U16(1).U16(channels).U32(rate).U32(rate * align).U16(align).U16(bits);
    b.FixedText("data", 4).U32(uint32_t(samples.size())).Raw(samples);
    if (samples.size() & 1) b.U8(0);
    return b.Take();
}

std::vector<uint8_t> WriteWave16(uint32_t rate, const std::vector<int16_t>& samples) {
    platform::ByteWriter bytes;
    for (int16_t s : samples) bytes.I16(s);
    return WriteWave(1, rate, 16, bytes.Data());
}

// Returns an empty vector for an unknown name, which the callers treat as the error. Each branch
// must set the length first, because the Add functions only mix into samples that already exist.
std::vector<int16_t> SynthesizeEffect(std::string_view name, uint32_t rate) {
    std::vector<double> v;
    auto length = [&](double seconds) { v.assign(size_t(seconds * rate), 0.0); };
    if (name == "step") {
        length(0.12);
        AddThump(v, rate, 0, 0.1, 500, 0.8);
    } else if (name == "door") {
        length(0.6);
        AddTone(v, rate, 0, 0.35, 180, 140, 0.25);  // the creak
        AddThump(v, rate, 0.35, 0.2, 250, 1.0);      // the shut
    } else if (name == "box") {
        length(0.5);
        AddThump(v, rate, 0, 0.08, 900, 0.6);
        // Three rising notes at about 784, 988 and 1245 Hz, starting 0.09 s apart. The last begins
        // at 0.26 s and would run to 0.56, so the 0.5 s buffer ends it.
        for (int i = 0; i < 3; i++) AddTone(v, rate, 0.08 + i * 0.09, 0.3, 784 * std::pow(1.26, i), 784 * std::pow(1.26, i), 0.3);
    } else if (name == "cursor") {
        length(0.06);
        AddTone(v, rate, 0, 0.06, 1760, 1760, 0.35);
    } else if (name == "menu") {
        length(0.18);
        AddTone(v, rate, 0, 0.08, 988, 988, 0.35);
        AddTone(v, rate, 0.07, 0.11, 1319, 1319, 0.35);
    } else {
        return {};
    }
    return ToPcm(v);
}

std::vector<uint8_t> WriteMidi(const MidiSongSpec& song) {
    std::vector<uint8_t> b;
    Id(b, "MThd");
    Be32(b, 6);
    Be16(b, 1);
    Be16(b, uint32_t(song.parts.size() + 1));
    Be16(b, song.division);
    // A chunk states its length before its data, so each track is built in full before being
    // appended.
    auto track = [&](const std::vector<uint8_t>& events) {
        Id(b, "MTrk");
        Be32(b, uint32_t(events.size()));
        b.insert(b.end(), events.begin(), events.end());
    };
    std::vector<uint8_t> tempo;
    Vlq(tempo, 0);
    // The tempo event has three bytes for microseconds per beat: 120 beats per minute is 500000,
    // or 07 A1 20. The parser's minimum of 10 beats per minute gives 6000000, which still fits.
    tempo.insert(tempo.end(), {0xFF, 0x51, 0x03, uint8_t(song.tempo >> 16), uint8_t(song.tempo >> 8), uint8_t(song.tempo)});
    Vlq(tempo, song.lengthTicks);
    tempo.insert(tempo.end(), {0xFF, 0x2F, 0x00});
    track(tempo);
    for (const MidiPart& part : song.parts) {
        struct Timed {
            uint32_t tick;
            int order;  // note-offs before note-ons at the same tick
            uint8_t status, d1, d2;
        };
        std::vector<Timed> events;
        uint8_t ch = part.channel & 0x0F;
        // Order 0 puts the program change ahead of any note at tick 0, so the first note already
        // sounds with the right instrument.
        events.push_back({0, 0, uint8_t(0xC0 | ch), part.program, 0});
        for (const MidiNote& n : part.notes) {
            events.push_back({n.tick, 2, uint8_t(0x90 | ch), n.key, n.velocity});
            events.push_back({n.tick + n.length, 1, uint8_t(0x80 | ch), n.key, 64});
        }
        // Times are stored as differences from the previous event, so the events must be in order
        // or the unsigned subtraction below would wrap. With the same key repeated back to back,
        // the old note's end must also come first, or it would silence the new one.
        std::stable_sort(events.begin(), events.end(), [](const Timed& a, const Timed& c) {
            return a.tick != c.tick ? a.tick < c.tick : a.order < c.order;
        });
        std::vector<uint8_t> bytes;
        uint32_t now = 0;
        for (const Timed& e : events) {
            Vlq(bytes, e.tick - now);
            now = e.tick;
            bytes.push_back(e.status);
            bytes.push_back(e.d1);
            // A program change carries one data byte and the note events two; an extra byte would
            // shift everything after it.
            if ((e.status & 0xF0) != 0xC0) bytes.push_back(e.d2);
        }
        // Holds the track open to the song's length, so that parts ending early still last as long
        // as the others.
        Vlq(bytes, song.lengthTicks > now ? song.lengthTicks - now : 0);
        bytes.insert(bytes.end(), {0xFF, 0x2F, 0x00});
        track(bytes);
    }
    return b;
}

// Notes belong to the latest part line, so a part must come before its notes. Tempo and length
// apply to the whole song, and a later line replaces an earlier one. The error pointer may be
// null.
std::optional<MidiSongSpec> ParseSongText(std::string_view text, std::string* error) {
    MidiSongSpec song;
    double bpm = 120;
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) -> std::optional<MidiSongSpec> {
        if (error) *error = "line " + std::to_string(number) + ": " + why;
        return std::nullopt;
    };
    // Rounds to the nearest tick: with a division of 480, a length of 0.333 beats is 159.84 and
    // becomes 160.
    auto ticks = [&](double beats) { return uint32_t(std::lround(beats * song.division)); };
    while (std::getline(in, line)) {
        number++;
        // A comment is a "#" that starts a word; inside a note name it is a sharp.
        for (size_t i = 0; i < line.size(); i++) {
            if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) {
                line.resize(i);
                break;
            }
        }
        std::istringstream words(line);
        std::string first;
        if (!(words >> first)) continue;
        if (first == "tempo") {
            if (!(words >> bpm) || bpm < 10 || bpm > 400) return fail("tempo needs beats per minute");
            song.tempo = uint32_t(60000000.0 / bpm);
        } else if (first == "length") {
            double beats = 0;
            if (!(words >> beats) || beats <= 0) return fail("length needs beats");
            song.lengthTicks = ticks(beats);
        } else if (first == "part") {
            int channel = -1, program = -1;
            if (!(words >> channel >> program) || channel < 0 || channel > 15 || program < 0 || program > 127)
                return fail("part needs a channel 0-15 and a program 0-127");
            song.parts.push_back({uint8_t(channel), uint8_t(program), {}});
        } else {
            if (song.parts.empty()) return fail("a note before any part");
            double beat = 0, beats = 0;
            std::string name;
            int velocity = 96;
            try {
                // Any first word that is no keyword is taken as a note's beat, so a misspelled
                // keyword ends up in this error.
                beat = std::stod(first);
            } catch (...) {
                return fail("unknown word " + first);
            }
            if (!(words >> beats >> name) || beat < 0 || beats <= 0) return fail("a note needs BEAT LENGTH NOTE");
            // The velocity is optional: with nothing left on the line, the read leaves 96 in
            // place.
            words >> velocity;
            auto key = NoteNumber(name);
            if (!key) return fail("unknown note " + name);
            // The lower limit is 1 because MIDI treats a note-on with velocity 0 as a note-off.
            song.parts.back().notes.push_back({ticks(beat), ticks(beats), uint8_t(*key), uint8_t(std::clamp(velocity, 1, 127))});
        }
    }
    uint32_t last = 0;
    for (auto& p : song.parts)
        for (auto& n : p.notes) last = std::max(last, n.tick + n.length);
    // A stated length can add silence after the last note but cannot cut notes off.
    song.lengthTicks = std::max(song.lengthTicks, last);
    return song;
}

namespace {

// The entries of a list file: first words of lines that are neither empty nor comments.
std::vector<std::string> ListEntries(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The '\r' test covers blank lines in files with Windows line ends. Only the first word is
        // kept, so a path in a list cannot contain a space.
        if (line.empty() || line[0] == '#' || line[0] == '\r') continue;
        std::istringstream words(line);
        std::string word;
        if (words >> word) out.push_back(word);
    }
    return out;
}

// List entries may use backslashes, which are no separators outside Windows; without this the stem
// and the parent folder would come out wrong there.
std::filesystem::path Native(const std::string& gamePath) {
    std::string p = gamePath;
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

std::string LowerStem(const std::string& gamePath) {
    std::string stem = Native(gamePath).stem().string();
    for (char& c : stem) c = char(std::tolower(static_cast<unsigned char>(c)));
    return stem;
}

bool WriteUnder(const std::filesystem::path& root, const std::string& gamePath, const std::vector<uint8_t>& bytes) {
    auto target = root / Native(gamePath);
    std::error_code ec;
    // The error code is not looked at, because a folder that could not be made shows up as a
    // failed write on the next line.
    std::filesystem::create_directories(target.parent_path(), ec);
    return WriteFileBytes(target.string(), bytes);
}

}  // namespace

// Both lists are read before anything is written. A later failure stops at once and leaves the
// files written so far in place. Waves go only to gameDir, while songs also go to programDir
// unless it is empty.
bool BuildSampleSounds(const std::filesystem::path& sampleDir, const std::filesystem::path& gameDir,
                       const std::filesystem::path& programDir, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    auto waveList = ReadFileText(sampleDir / "data" / "wave.lst");
    auto midiList = ReadFileText(sampleDir / "data" / "midi.lst");
    if (!waveList || !midiList) return fail("cannot read the sample's wave.lst and midi.lst");
    for (const std::string& entry : ListEntries(*waveList)) {
        auto samples = SynthesizeEffect(LowerStem(entry), 22050);
        if (samples.empty()) return fail("no effect is made for " + entry);
        if (!WriteUnder(gameDir, entry, WriteWave16(22050, samples))) return fail("cannot write " + entry);
    }
    for (const std::string& entry : ListEntries(*midiList)) {
        auto source = sampleDir / "music" / (LowerStem(entry) + ".txt");
        auto text = ReadFileText(source);
        if (!text) return fail("cannot read " + source.string());
        std::string why;
        auto song = ParseSongText(*text, &why);
        if (!song) return fail(source.string() + ": " + why);
        auto bytes = WriteMidi(*song);
        if (!WriteUnder(gameDir, entry, bytes)) return fail("cannot write " + entry);
        if (!programDir.empty() && !WriteUnder(programDir, entry, bytes)) return fail("cannot write " + entry);
    }
    return true;
}

int SoundBuildCommand(const Args& args) {
    std::string error;
    // The third argument is optional; without it the empty path turns off the second copy of the
    // songs.
    if (!BuildSampleSounds(args[0], args[1], args.size() == 3 ? args[2] : std::string(), &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}

// The name must be in lower case, since it is compared as given and not passed through LowerStem.
int WaveEffectCommand(const Args& args) {
    auto samples = SynthesizeEffect(args[0], 22050);
    if (samples.empty()) {
        std::fprintf(stderr, "unknown effect %s (step, door, box, cursor, menu)\n", args[0].c_str());
        return 1;
    }
    if (!WriteFileBytes(args[1], WriteWave16(22050, samples))) {
        std::fprintf(stderr, "cannot write %s\n", args[1].c_str());
        return 1;
    }
    return 0;
}

int MidiBuildCommand(const Args& args) {
    auto text = ReadFileText(args[0]);
    if (!text) {
        std::fprintf(stderr, "cannot read %s\n", args[0].c_str());
        return 1;
    }
    std::string error;
    auto song = ParseSongText(*text, &error);
    if (!song) {
        std::fprintf(stderr, "%s: %s\n", args[0].c_str(), error.c_str());
        return 1;
    }
    if (!WriteFileBytes(args[1], WriteMidi(*song))) {
        std::fprintf(stderr, "cannot write %s\n", args[1].c_str());
        return 1;
    }
    return 0;
}

}  // namespace qv::gamedata
