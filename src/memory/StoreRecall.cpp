/*
 * Translates between the panel's controls and the 16-bit words of a patch record, in both
 * directions. Capturing walks the record's layout and asks StoredNumber for each word that is not
 * reserved; recalling walks kRecallOrder instead, looks up each control's field and hands its word
 * to SetFromStored. The switches in those two functions mirror each other, so a changed rule must
 * change in both or a recall no longer gives back what was captured.
 */
#include "memory/StoreRecall.h"

#include <algorithm>
#include <limits>
#include <string>

#include "panel/NumericText.h"

namespace tambrel {

namespace {

// A slider at 100 is stored as 127 - 100 = 27, and recalling 27 gives 127 - 27 = 100 again.
constexpr int kInvertFrom = 127;

std::int16_t Saturated16(int value) {
    return static_cast<std::int16_t>(
        std::clamp<int>(value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

std::string Name(const PatchField& f) { return std::string(f.control); }

} // namespace

std::int16_t StoredNumber(const Panel& panel, const PatchField& f) {
    switch (f.rule) {
    case Stored::Inverted:
        return Saturated16(kInvertFrom - panel.slider(Name(f)).Value());
    case Stored::Direct:
        return Saturated16(panel.slider(Name(f)).Value());
    case Stored::CheckBox:
        return Saturated16(panel.checkBox(Name(f)).Value());
    case Stored::NoteOffset:
        // A value beyond the field's 16 bits keeps the nearest end (the text 40000 stores 32767).
        return RoundToInt16(NumericTextValue(panel.textBox(Name(f)).Text()));
    case Stored::Reserved:
        break;
    }
    // CapturePanel skips reserved fields, so this 0 does not overwrite their words there.
    return 0;
}

void SetFromStored(Panel& panel, const PatchField& f, std::int16_t stored) {
    auto setSlider = [&](int value) {
        // In int, so that 127 minus -32768 cannot overflow before it is brought into range.
        auto& slider = panel.slider(Name(f));
        // An inverted 200 arrives as -73 and ends at the slider's minimum if that is higher.
        slider.setValue(std::clamp(value, slider.range().min, slider.range().max));
    };
    switch (f.rule) {
    case Stored::Inverted:
        setSlider(kInvertFrom - int{stored});
        return;
    case Stored::Direct:
        setSlider(stored);
        return;
    case Stored::CheckBox:
        // Any number as it stands: only 1 counts as checked.
        panel.checkBox(Name(f)).setValue(stored);
        return;
    case Stored::NoteOffset:
        panel.textBox(Name(f)).setText(std::to_string(stored));
        return;
    case Stored::Reserved:
        return;
    }
}

void CapturePanel(const Panel& panel, PatchRecord& record) {
    for (const auto& f : kPatchRecordLayout)
        if (f.rule != Stored::Reserved) record[f] = StoredNumber(panel, f);
}

void SetPanelFrom(Panel& panel, const PatchRecord& record) {
    for (auto control : kRecallOrder) {
        const auto& f = PatchFieldOf(control);
        SetFromStored(panel, f, record[f]);
    }
}

} // namespace tambrel
