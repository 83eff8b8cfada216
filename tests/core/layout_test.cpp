/*
 * Checks the panel's layout table, and a panel built from it, against a golden text file.
 * ReadGolden turns the file's lines into named text fields and FieldsOf turns a layout row into
 * the same form, so a mismatch can be reported field by field. One test compares the two in both
 * directions, one checks rules the table must keep on its own, and the last compares the starting
 * state of a new Panel with the file. The tests share no state: the two that need the golden file
 * each read it afresh.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "panel/Layout.h"
#include "panel/Panel.h"

namespace tambrel {
namespace {

// One control's line of the golden file, or a layout row put the same way: the fields by name
// ("kind", "parent", "caption", "left", ..., and the state's keys such as "max" or "initial").
using Fields = std::map<std::string, std::string>;

// `line` counts from 1 and includes blank and comment lines, so a failure message points at the
// place an editor shows.
struct GoldenRow {
    int line = 0;
    std::string name;
    Fields fields;
};

// Strips spaces only; a tab or carriage return stays. Text without anything but spaces must return
// early, because substr throws when its start is npos.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Reads the golden file: `name | kind | parent | "caption" | left | top | width | height | state`,
// where the state is a list of `key=value` or bare `key` words. Blank lines and lines starting with
// '#' are comments.
std::vector<GoldenRow> ReadGolden() {
    std::ifstream file(TAMBREL_LAYOUT_GOLDEN);
    // An unreadable file doesn't stop the run here: the result is simply empty, and each caller
    // has its own check for that.
    EXPECT_TRUE(file) << "cannot read " << TAMBREL_LAYOUT_GOLDEN;
    std::vector<GoldenRow> rows;
    std::string text;
    for (int line = 1; std::getline(file, text); ++line) {
        if (Trimmed(text).empty() || Trimmed(text)[0] == '#') continue;
        std::vector<std::string> cells;
        std::istringstream in(text);
        for (std::string cell; std::getline(in, cell, '|');)
            cells.push_back(Trimmed(cell));
        // getline yields no last cell when nothing follows the final '|', so a line ending right
        // after the height, with or without that bar, gives 8 cells. The added empty cell stands
        // for the state.
        if (cells.size() == 8) cells.emplace_back(); // no state
        // cells[3] is read only once the count is known to be 9. A '|' inside a caption would
        // split it, raise the count and have the line reported as unreadable.
        const std::string& caption = cells.size() == 9 ? cells[3] : "";
        if (cells.size() != 9 || caption.size() < 2 || caption.front() != '"' || caption.back() != '"') {
            ADD_FAILURE() << "golden line " << line << " does not read: " << text;
            continue;
        }
        GoldenRow row{line, cells[0], {}};
        const char* keys[] = {"kind", "parent", "caption", "left", "top", "width", "height"};
        for (int i = 0; i < 7; ++i)
            row.fields[keys[i]] = cells[i + 1];
        // Replaces the quoted text stored by the loop above: "Attack" with its quotes has 8
        // characters, and the 6 from position 1 are kept.
        row.fields["caption"] = caption.substr(1, caption.size() - 2);
        std::istringstream state(cells[8]);
        // Words end at white space, so a state value can't contain any. `max=127` gives key `max`
        // with value `127`; a bare `raised` has no '=', so the whole word is the key and its value
        // is empty.
        for (std::string word; state >> word;) {
            const auto equals = word.find('=');
            row.fields[word.substr(0, equals)] = equals == std::string::npos ? "" : word.substr(equals + 1);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

const char* KindName(ControlKind kind) {
    switch (kind) {
    case ControlKind::Group:
        return "group";
    case ControlKind::Label:
        return "label";
    case ControlKind::Slider:
        return "slider";
    case ControlKind::CheckBox:
        return "checkbox";
    case ControlKind::OptionButton:
        return "option";
    case ControlKind::CommandButton:
        return "button";
    case ControlKind::ArrayButton:
        return "array";
    case ControlKind::TextBox:
        return "textbox";
    case ControlKind::Timer:
        return "timer";
    }
    return "?";
}

// Keys and spellings here must match the golden file's exactly, since the comparison is on text. A
// field added on one side alone shows up as "absent" on the other.
Fields FieldsOf(const LayoutRow& row) {
    Fields f;
    f["kind"] = KindName(row.kind);
    f["parent"] = row.parent.empty() ? "-" : row.parent;
    // A text box's caption is compared under `text` instead, so its caption column in the golden
    // file has to be "".
    f["caption"] = row.kind == ControlKind::TextBox ? "" : row.caption;
    // A timer whose rectangle is all zeros is written with "-" in its four place columns; a timer
    // with any other rectangle shows its numbers.
    const bool placeless = row.kind == ControlKind::Timer && row.place == Rect{};
    auto number = [placeless](int value) { return placeless ? std::string("-") : std::to_string(value); };
    f["left"] = number(row.place.left);
    f["top"] = number(row.place.top);
    f["width"] = number(row.place.width);
    f["height"] = number(row.place.height);
    switch (row.kind) {
    case ControlKind::Slider:
        f["orientation"] = row.range.orientation == Orientation::Vertical ? "vertical" : "horizontal";
        f["min"] = std::to_string(row.range.min);
        f["max"] = std::to_string(row.range.max);
        f["small"] = std::to_string(row.range.smallChange);
        f["large"] = std::to_string(row.range.largeChange);
        f["tick"] = std::to_string(row.range.tickFrequency);
        f["initial"] = std::to_string(row.initial);
        break;
    case ControlKind::CheckBox:
        f["initial"] = std::to_string(row.initial);
        break;
    case ControlKind::OptionButton:
        f["initial"] = row.initial ? "true" : "false";
        break;
    case ControlKind::TextBox:
        f["text"] = row.caption;
        break;
    case ControlKind::Timer:
        f["interval"] = std::to_string(kTimerIntervalMs);
        break;
    default:
        break;
    }
    if (row.raised) f["raised"] = "";
    return f;
}

// Keeps a missing key apart from one with an empty value, so a bare `raised` on one side only
// still counts as a difference. An empty caption prints as a pair of quotes.
std::string Shown(const Fields& fields, const std::string& key) {
    const auto it = fields.find(key);
    if (it == fields.end()) return "absent";
    return it->second.empty() && key != "caption" ? "present" : '"' + it->second + '"';
}

TEST(Layout, EveryControlIsAsTheGoldenFileHasIt) {
    const auto golden = ReadGolden();
    ASSERT_FALSE(golden.empty());
    // The map points into the rows Layout() gives, so they must outlive this loop. For a repeated
    // name emplace keeps the first row; the next test reports the repeat.
    std::map<std::string, const LayoutRow*> layout;
    for (const auto& row : Layout())
        layout.emplace(row.name, &row);
    std::set<std::string> listed;
    for (const auto& want : golden) {
        if (!listed.insert(want.name).second) ADD_FAILURE() << want.name << " twice in the golden file";
        const auto found = layout.find(want.name);
        if (found == layout.end()) {
            ADD_FAILURE() << want.name << " (golden line " << want.line << ") is missing from the layout";
            continue;
        }
        const Fields have = FieldsOf(*found->second);
        // The union of both key sets, so a field that only one side has is compared too.
        std::set<std::string> keys;
        for (const auto* fields : {&want.fields, &have})
            for (const auto& [key, value] : *fields)
                keys.insert(key);
        for (const auto& key : keys)
            if (Shown(want.fields, key) != Shown(have, key))
                ADD_FAILURE() << want.name << " (golden line " << want.line << "): " << key << " is "
                              << Shown(want.fields, key) << " in the golden file, " << Shown(have, key)
                              << " in the layout";
    }
    for (const auto& row : Layout())
        if (!listed.count(row.name)) ADD_FAILURE() << row.name << " is in the layout but not in the golden file";
}

TEST(Layout, NamesAreUniqueParentsComeFirstAndEveryControlFitsItsParent) {
    EXPECT_EQ(kClientWidthTwips, 11175);
    EXPECT_EQ(kClientHeightTwips, 6690);
    EXPECT_EQ(kClientWidthTwips / kTwipsPerPixel, 745);
    EXPECT_EQ(kClientHeightTwips / kTwipsPerPixel, 446);
    EXPECT_STREQ(kWindowCaption, "Tambrel controller");
    std::set<std::string> seen;
    for (const auto& entry : Layout()) {
        EXPECT_TRUE(seen.insert(entry.name).second) << entry.name;
        if (entry.kind == ControlKind::ArrayButton) {
            EXPECT_EQ(entry.name, entry.array + "(" + std::to_string(entry.index) + ")");
        }
        // Timers are exempt from the bounds below, but their names have already been checked for
        // uniqueness.
        if (entry.kind == ControlKind::Timer) continue;
        // Only the parent's width and height are used, because a control's left and top count from
        // its parent's corner, not the window's.
        const Rect outer =
            entry.parent.empty() ? Rect{0, 0, kClientWidthTwips, kClientHeightTwips} : LayoutOf(entry.parent).place;
        if (!entry.parent.empty()) {
            EXPECT_TRUE(seen.count(entry.parent)) << entry.name << " before its group " << entry.parent;
            EXPECT_EQ(LayoutOf(entry.parent).kind, ControlKind::Group) << entry.name;
        }
        const Rect& p = entry.place;
        EXPECT_GE(p.left, 0) << entry.name;
        EXPECT_GE(p.top, 0) << entry.name;
        EXPECT_LE(p.left + p.width, outer.width) << entry.name;
        EXPECT_LE(p.top + p.height, outer.height) << entry.name;
    }
}

// The panel built from the layout starts every control in the state the golden file gives it.
TEST(Panel, AFreshPanelHasTheInitialStateOfEveryControl) {
    Panel panel;
    int checked = 0;
    for (const auto& want : ReadGolden()) {
        const auto& f = want.fields;
        const std::string kind = f.at("kind");
        const std::string& name = want.name;
        if (kind == "slider") {
            const Slider& s = panel.slider(name);
            EXPECT_EQ(std::to_string(s.Value()), f.at("initial")) << name;
            EXPECT_EQ(std::to_string(s.range().min), f.at("min")) << name;
            EXPECT_EQ(std::to_string(s.range().max), f.at("max")) << name;
        } else if (kind == "checkbox") {
            EXPECT_EQ(std::to_string(panel.checkBox(name).Value()), f.at("initial")) << name;
        } else if (kind == "option") {
            EXPECT_EQ(panel.option(name).Value() ? "true" : "false", f.at("initial")) << name;
        } else if (kind == "textbox") {
            EXPECT_EQ(panel.textBox(name).Text(), f.at("text")) << name;
        } else if (kind == "label") {
            EXPECT_EQ(panel.label(name).Caption(), f.at("caption")) << name;
        } else if (kind == "timer") {
            EXPECT_EQ(std::to_string(panel.timer().interval()), f.at("interval")) << name;
        } else {
            // Kinds without a state compared here, such as groups and command buttons, are not
            // counted in `checked`.
            continue;
        }
        ++checked;
    }
    // Without this, an empty golden file would let the test pass with nothing compared.
    EXPECT_GT(checked, 0);
}

} // namespace
} // namespace tambrel
