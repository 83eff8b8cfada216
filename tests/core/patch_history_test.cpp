#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/PatchHistory.h"

namespace tambrel::testing {
namespace {

// A step as it went in, to be compared with what the history gives back.
struct Pushed {
    StepName name;
    std::optional<OriginChange> origin;
    FieldChanges fields;
    std::string bank; // the extras' bank; none when the step has no extras
};

void Push(PatchHistory& history, const Pushed& step) {
    std::unique_ptr<StepExtras> extras;
    if (!step.bank.empty()) {
        extras = std::make_unique<StepExtras>();
        extras->bank = step.bank;
    }
    history.push(step.name, step.origin, step.fields, std::move(extras));
}

void ExpectSame(const std::optional<PatchStep>& got, const Pushed& want) {
    ASSERT_TRUE(got);
    EXPECT_EQ(got->name.kind, want.name.kind);
    EXPECT_EQ(got->name.a, want.name.a);
    EXPECT_EQ(got->name.b, want.name.b);
    ASSERT_EQ(got->origin.has_value(), want.origin.has_value());
    if (want.origin) {
        EXPECT_EQ(got->origin->before, want.origin->before);
        EXPECT_EQ(got->origin->after, want.origin->after);
    }
    EXPECT_EQ(got->fields, want.fields);
    ASSERT_EQ(got->extras != nullptr, !want.bank.empty());
    if (got->extras) {
        EXPECT_EQ(got->extras->bank, want.bank);
    }
}

// Every field of the patch, with values that take two bytes each.
FieldChanges AllFieldsWide() {
    FieldChanges fields;
    for (const auto& f : kPatchRecordLayout)
        if (f.rule != Stored::Reserved)
            fields.push_back({static_cast<std::uint8_t>(f.offset / 2), static_cast<std::int16_t>(-1000 - f.offset),
                              static_cast<std::int16_t>(1000 + f.offset)});
    return fields;
}

constexpr auto kLow = std::numeric_limits<std::int16_t>::min();
constexpr auto kHigh = std::numeric_limits<std::int16_t>::max();

// Steps of every shape the history packs: each comes back as it went in, undone and redone.
TEST(PatchHistoryTest, EveryShapeOfStepComesBackAsItWent) {
    const std::vector<Pushed> steps{
        // A click on the "Global" Saw box: the box and its three copies.
        {{StepKind::Control, 9}, {}, {{20, 0, 1}, {24, 0, 1}, {28, 1, 0}, {32, 0, 1}}, {}},
        // Values at and beyond the ends of half a byte and of a byte.
        {{StepKind::Control, 12}, {}, {{2, 0, 15}, {3, 15, 16}, {4, 16, 0}, {5, 100, 127}, {6, 127, 0}}, {}},
        {{StepKind::Control, 16}, {}, {{16, -1, 256}, {17, 255, 0}, {18, kLow, kHigh}, {51, 127, -128}}, {}},
        {{StepKind::Randomize}, {}, AllFieldsWide(), {}},
        {{StepKind::Store, 4}, OriginChange{0, 4}, {}, "Live.TBR"},
        {{StepKind::SwapMemories, 3, 20}, OriginChange{20, 3}, {}, "Default.TBR"},
        {{StepKind::Recall, 20}, OriginChange{-1, 20}, AllFieldsWide(), {}},
        {{StepKind::Control, 47}, OriginChange{2, 1}, {{0, 5, 6}}, "Other.TBR"},
        {{StepKind::StartUp}, {}, {}, {}},
    };
    PatchHistory history;
    for (const auto& step : steps)
        Push(history, step);
    ASSERT_EQ(history.size(), steps.size());
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        ExpectSame(history.undoStep(), *step);
        history.stepBack();
        ExpectSame(history.redoStep(), *step);
    }
    EXPECT_FALSE(history.undoStep());
    for (const auto& step : steps) {
        ExpectSame(history.redoStep(), step);
        history.stepForward();
    }
    EXPECT_FALSE(history.redoStep());
}

// Beyond the capacity the oldest go, and undo walks back over exactly the newest ones.
TEST(PatchHistoryTest, TheOldestStepsGoBeyondTheCapacity) {
    constexpr std::size_t kMore = 7;
    const auto step = [](std::size_t i) {
        const auto value = static_cast<std::int16_t>(i);
        return Pushed{{StepKind::Control, static_cast<std::uint8_t>(i % 48)},
                      {},
                      {{static_cast<std::uint8_t>(i % 52), value, static_cast<std::int16_t>(-value)}},
                      i % 100 == 0 ? "bank " + std::to_string(i) : std::string()};
    };
    PatchHistory history;
    for (std::size_t i = 0; i < PatchHistory::kCapacity + kMore; ++i)
        Push(history, step(i));
    EXPECT_EQ(history.size(), PatchHistory::kCapacity);
    for (std::size_t i = PatchHistory::kCapacity + kMore; i-- > kMore;) {
        ExpectSame(history.undoStep(), step(i));
        history.stepBack();
    }
    EXPECT_FALSE(history.undoStep());
    ExpectSame(history.redoStep(), step(kMore));
}

// A gesture that goes on changes the newest step in place, whatever its fields grow to; steps left
// out from the middle leave their neighbours whole.
TEST(PatchHistoryTest, TheOpenStepChangesAndStepsLeaveFromTheMiddle) {
    const Pushed first{{StepKind::Store, 2}, OriginChange{0, 2}, {}, "Default.TBR"};
    const Pushed second{{StepKind::Control, 3}, {}, {{3, 10, 11}}, {}};
    Pushed third{{StepKind::ImportPatch}, {}, {{1, 1, 2}}, "Imported.TBR"};
    PatchHistory history;
    Push(history, first);
    Push(history, second);
    Push(history, third);
    ASSERT_TRUE(history.topOpen());
    for (FieldChanges fields : {AllFieldsWide(), FieldChanges{{7, 300, 0}}}) {
        history.changeTop(fields);
        third.fields = fields;
        ExpectSame(history.undoStep(), third);
    }

    history.stepBack();
    EXPECT_FALSE(history.topOpen());
    history.changeTop({{9, 9, 9}}); // undone: no longer open
    ExpectSame(history.redoStep(), third);
    history.dropUndoStep();
    ExpectSame(history.undoStep(), first);
    ExpectSame(history.redoStep(), third);
    history.dropRedoStep();
    EXPECT_FALSE(history.redoStep());
    EXPECT_EQ(history.size(), 1u);
    history.dropTop();
    EXPECT_EQ(history.size(), 0u);
    EXPECT_FALSE(history.undoStep());
}

} // namespace
} // namespace tambrel::testing
