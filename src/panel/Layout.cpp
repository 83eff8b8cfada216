/*
 * Describes the whole window as one flat table of rows, built once and only read afterwards. A
 * build function for each region appends rows through a shared Builder, a group ahead of what it
 * contains, and a child refers to its group by name. Lookups go through a map of pointers into
 * that table, and window places come from walking the parent names outwards. Names, captions and
 * relative places matter beyond drawing, since the spoken names of controls are derived from them.
 */
#include "panel/Layout.h"

#include <array>
#include <stdexcept>
#include <unordered_map>

namespace tambrel {

namespace {

constexpr SliderRange kEnvelopeRange{0, 127, 1, 8, 8, Orientation::Vertical};
constexpr std::array<const char*, 4> kStages{"A", "D", "S", "R"};
// Runs parallel to kWaveformCaptions: the entry here becomes part of the control's name, the one
// there its visible text, as in cTri2 with the caption Triangle.
constexpr std::array<const char*, 4> kWaveforms{"Tri", "Saw", "Square", "Noise"};
constexpr std::array<const char*, 4> kWaveformCaptions{"Triangle", "Saw", "Square", "Noise"};

SliderRange Horizontal(int max, int largeChange, int tickFrequency) {
    return {0, max, 1, largeChange, tickFrequency, Orientation::Horizontal};
}

LayoutRow Row(std::string name, ControlKind kind, std::string caption, std::string parent, Rect place) {
    // The kind has no default and must be set here; range, initial value, array, index and raised
    // keep theirs until a Builder method fills them in.
    LayoutRow s;
    s.name = std::move(name);
    s.kind = kind;
    s.caption = std::move(caption);
    s.parent = std::move(parent);
    s.place = place;
    return s;
}

// Rows keep the order of the calls, which is the creation order that Layout() promises, so a group
// has to be added before its children.
class Builder {
public:
    std::vector<LayoutRow> rows;

    void group(const std::string& name, const std::string& caption, const std::string& parent, Rect place) {
        add(Row(name, ControlKind::Group, caption, parent, place));
    }
    void label(const std::string& name, const std::string& caption, const std::string& parent, Rect place) {
        add(Row(name, ControlKind::Label, caption, parent, place));
    }
    void slider(const std::string& name, const std::string& parent, Rect place, SliderRange range, int initial = 0) {
        LayoutRow s = Row(name, ControlKind::Slider, "", parent, place);
        s.range = range;
        s.initial = initial;
        add(std::move(s));
    }
    void checkBox(const std::string& name, const std::string& caption, const std::string& parent, Rect place,
                  int initial = 0) {
        LayoutRow s = Row(name, ControlKind::CheckBox, caption, parent, place);
        s.initial = initial;
        add(std::move(s));
    }
    void option(const std::string& name, const std::string& caption, const std::string& parent, Rect place,
                bool selected) {
        LayoutRow s = Row(name, ControlKind::OptionButton, caption, parent, place);
        s.initial = selected ? 1 : 0;
        add(std::move(s));
    }
    void arrayButton(const std::string& array, int index, const std::string& caption, const std::string& parent,
                     Rect place, bool raised = false) {
        // The index is part of the name, as in kMemLoad(9), so each member has its own key for
        // LayoutOf(); array and index are also kept apart so that nobody has to parse the name.
        LayoutRow s = Row(array + "(" + std::to_string(index) + ")", ControlKind::ArrayButton, caption, parent, place);
        s.array = array;
        s.index = index;
        s.raised = raised;
        add(std::move(s));
    }
    void add(LayoutRow entry) { rows.push_back(std::move(entry)); }

    // Four vertical envelope sliders with their letters underneath.
    void envelope(const std::string& frame, const std::string& caption, const std::string& parent, Rect place,
                  const std::string& prefix, const std::string& suffix, int firstLeft,
                  const std::array<int, 4>& initial) {
        group(frame, caption, parent, place);
        for (int i = 0; i < 4; ++i) {
            // Columns are 360 apart: a first left of 120 gives 120, 480, 840 and 1200, and the
            // last slider ends at 1470, inside the 1635 wide frame.
            const int left = firstLeft + 360 * i;
            // Prefix, stage and suffix make the name: sA for the global envelope, sA2 for
            // oscillator 2, sFA for the filter.
            slider(prefix + kStages[i] + suffix, frame, {left, 240, 270, 1335}, kEnvelopeRange, initial[i]);
            // The slider has no caption, so LabelFor() names it by this letter. That needs the
            // label in the same frame, below the slider's middle and overlapping it sideways;
            // moving it can change the spoken name.
            label(frame + "_Label" + kStages[i], kStages[i], frame, {left + 60, 1560, 195, 255});
        }
    }
    void waveform(const std::string& frame, const std::string& parent, const std::string& suffix) {
        group(frame, "Waveform", parent, {60, 2760, 1635, 1275});
        for (int i = 0; i < 4; ++i)
            checkBox(std::string("c") + kWaveforms[i] + suffix, kWaveformCaptions[i], frame,
                     {120, 240 + 240 * i, 1395, 195});
    }
};

void BuildGlobal(Builder& b) {
    b.group("Frame20", "Global", "", {60, 120, 1755, 4815});
    b.envelope("Frame1", "VCA Envelope", "Frame20", {60, 240, 1635, 1935}, "s", "", 120, {0, 0, 0, 0});
    b.group("Frame27", "Output Volume", "Frame20", {60, 2220, 1635, 495});
    b.slider("sVolume", "Frame27", {120, 180, 1455, 255}, Horizontal(127, 3, 16));
    b.waveform("Frame25", "Frame20", "");
    // Ends at 1155, left of the text box at 1260, and overlaps it in height, which is how the box
    // gets its spoken name.
    b.label("Label1", "Note Offset:", "Frame20", {180, 4140, 975, 195});
    b.add(Row("tNoteOffset", ControlKind::TextBox, "48", "Frame20", {1260, 4080, 375, 285}));
    b.checkBox("cHold", "Note Hold", "Frame20", {180, 4500, 1335, 195});
}

void BuildOscillators(Builder& b) {
    struct Oscillator {
        const char* frame;
        int left;
        const char* envelope;
        const char* detune; // none on oscillator 1
        const char* waveform;
    };
    // Oscillator 1 has no detune group, so there is no sDetune1 and LayoutOf() throws for it.
    constexpr std::array<Oscillator, 3> oscillators{{{"Frame3", 1920, "Frame17", nullptr, "Frame2"},
                                                     {"Frame21", 3720, "Frame18", "Frame4", "Frame24"},
                                                     {"Frame22", 5520, "Frame19", "Frame5", "Frame23"}}};
    for (int n = 1; n <= 3; ++n) {
        const auto& osc = oscillators[n - 1];
        const std::string digit = std::to_string(n);
        b.group(osc.frame, "Oscillator #" + digit, "", {osc.left, 120, 1755, 4095});
        b.envelope(osc.envelope, "VCA Envelope", osc.frame, {60, 240, 1635, 1935}, "s", digit, 120, {0, 0, 0, 0});
        if (osc.detune) {
            b.group(osc.detune, "Detune", osc.frame, {60, 2220, 1635, 495});
            b.slider("sDetune" + digit, osc.detune, {60, 180, 1515, 255}, Horizontal(127, 8, 16));
        }
        b.waveform(osc.waveform, osc.frame, digit);
    }
}

void BuildFilter(Builder& b) {
    b.group("Frame6", "Filter", "", {7500, 120, 1695, 4815});
    // This frame is narrower than the other envelopes, 1575 against 1635, so its first slider
    // starts at 60 instead of 120.
    b.envelope("Frame16", "Filter Envelope", "Frame6", {60, 240, 1575, 1935}, "sF", "", 60, {1, 1, 0, 1});
    b.group("Frame26", "Depth", "Frame6", {60, 2220, 1575, 795});
    b.slider("sFDepth", "Frame26", {60, 180, 1455, 270}, Horizontal(127, 8, 8), 1);
    b.checkBox("cReverse", "Inverse CV", "Frame26", {120, 480, 1335, 255});
    b.group("Frame7", "Resonance", "Frame6", {60, 3060, 1575, 495});
    b.slider("sResonance", "Frame7", {60, 180, 1455, 255}, Horizontal(127, 3, 16));
    b.group("Frame8", "Cutoff", "Frame6", {60, 3600, 1575, 495});
    b.slider("sCutoff", "Frame8", {60, 180, 1455, 255}, Horizontal(16383, 64, 1024));
    b.group("Frame9", "Type", "Frame6", {60, 4260, 1575, 495});
    // The spoken names of these three one-letter boxes are looked up by control name in
    // kSpokenCaptions; a renamed box would be read as its bare letter.
    b.checkBox("cLP", "L", "Frame9", {120, 180, 495, 255}, 1);
    b.checkBox("cHP", "H", "Frame9", {600, 180, 375, 255});
    b.checkBox("cBP", "B", "Frame9", {1080, 180, 435, 255});
}

void BuildMemory(Builder& b) {
    b.group("Frame10", "Memory", "", {9420, 120, 1695, 4815});
    b.group("Frame11", "Recall", "Frame10", {60, 240, 1575, 1935});
    // Numbers run down three columns of seven. Button 9 is in column 9 / 7 = 1 and row 9 % 7 = 2,
    // so it sits at left 600, top 660.
    for (int i = 0; i <= 20; ++i)
        b.arrayButton("kMemLoad", i, std::to_string(i), "Frame11",
                      {120 + 480 * (i / 7), 180 + 240 * (i % 7), 375, 255});
    b.group("Frame12", "Store", "Frame10", {60, 2220, 1575, 2535});
    for (int i = 0; i <= 20; ++i)
        b.arrayButton("kMemStore", i, std::to_string(i), "Frame12",
                      {120 + 480 * (i / 7), 300 + 300 * (i % 7), 375, 255});
}

void BuildSequencer(Builder& b) {
    b.group("Frame13", "Sequencer", "", {1920, 4260, 5355, 675});
    b.option("oLearn", "Learn", "Frame13", {120, 300, 975, 195}, false);
    // The one button of the three that starts selected.
    b.option("oIdle", "Idle", "Frame13", {1080, 300, 615, 195}, true);
    b.option("oRun", "Run", "Frame13", {1920, 300, 735, 195}, false);
    b.group("Frame15", "Step", "Frame13", {2880, 120, 615, 495});
    b.label("lStep", "1", "Frame15", {240, 180, 255, 255});
    b.group("Frame14", "Speed", "Frame13", {3660, 120, 1635, 495});
    b.slider("sSeqSpeed", "Frame14", {60, 180, 1515, 255}, Horizontal(20, 5, 5), 5);
}

// White keys below each pitch class within an octave.
constexpr std::array<int, 12> kWhiteBelow{0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};

void BuildKeyboard(Builder& b) {
    constexpr int top = 5160;
    constexpr int width = 255;
    // Counts the white keys to the left, seven for each full octave. Offset 14 gives 7 + 1 = 8
    // keys, so left is 240 + 240 * 8 = 2160. Keys are 255 wide but 240 apart, so neighbours share
    // 15 twips, one pixel.
    auto whiteLeft = [](int offset) { return 240 + 240 * ((offset / 12) * 7 + kWhiteBelow[offset % 12]); };
    for (int o = 0; o < kKeyCount; ++o) {
        // The key before a black one is white, and offset 0 is white, so o - 1 is a valid white
        // offset. Half a key further right, the black key straddles two white ones; it is raised
        // because the white key on its right is added after it.
        if (IsBlackKey(o))
            b.arrayButton("kKey", kLowestKeyIndex + o, "", "", {whiteLeft(o - 1) + 120, top, width, 555}, true);
        else
            b.arrayButton("kKey", kLowestKeyIndex + o, "", "", {whiteLeft(o), top, width, 915});
    }
    // Shares the array with the piano keys but has index 0, well outside 1000 to 1072. The last
    // piano key ends at 10575, just left of it.
    b.arrayButton("kKey", kRestKeyIndex, "0", "", {10620, top, width, 915});
}

std::vector<LayoutRow> BuildLayout() {
    Builder b;
    BuildGlobal(b);
    BuildOscillators(b);
    BuildFilter(b);
    BuildMemory(b);
    BuildSequencer(b);
    BuildKeyboard(b);
    b.add(Row("Command1", ControlKind::CommandButton, "Randomize", "", {8040, 6240, 1455, 315}));
    b.add(Row("kEnde", ControlKind::CommandButton, "Ende", "", {9660, 6240, 1455, 315}));
    b.add(Row("Timer1", ControlKind::Timer, "", "", {}));
    // A member of a local object is not moved implicitly on return; without the move the whole
    // table would be copied.
    return std::move(b.rows);
}

} // namespace

bool IsBlackKey(int keyOffset) {
    // The remainder of a negative number is negative in C++, so 12 is added: offset -1 becomes 11,
    // a white key, and 13 becomes 1, a black one.
    const int pc = ((keyOffset % 12) + 12) % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

const std::vector<LayoutRow>& Layout() {
    // Built on the first call and constant from then on, so references and pointers to its rows
    // stay valid while the program runs.
    static const std::vector<LayoutRow> layout = BuildLayout();
    return layout;
}

const LayoutRow& LayoutOf(const std::string& name) {
    static const auto byName = [] {
        std::unordered_map<std::string, const LayoutRow*> map;
        // The map holds pointers to the rows, not copies. If two rows had the same name, emplace
        // would keep the first.
        for (const auto& entry : Layout())
            map.emplace(entry.name, &entry);
        return map;
    }();
    return *byName.at(name);
}

Rect PlaceInWindow(const std::string& name) {
    // Works on a copy, adding each group's offset while width and height stay as they are. For
    // sDetune2, left is 60 + 60 + 3720 = 3840 and top is 180 + 2220 + 120 = 2520.
    Rect place = LayoutOf(name).place;
    for (auto parent = LayoutOf(name).parent; !parent.empty(); parent = LayoutOf(parent).parent) {
        place.left += LayoutOf(parent).place.left;
        place.top += LayoutOf(parent).place.top;
    }
    return place;
}

} // namespace tambrel
