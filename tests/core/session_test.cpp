// The panel's session: kept in a file of its own, and one undo step away after the start.
#include <gtest/gtest.h>

#include <string>

#include "design/Session.h"
#include "memory/PatchRanges.h"
#include "support/Rig.h"

namespace tambrel::testing {
namespace {

// A session unlike a fresh panel in every part: another patch, memory, steps and speed.
Session LastRun() {
    Session s;
    s.patch = AsThePanelHoldsIt(PatchRecord{});
    s.patch[PatchFieldOf("sA")] = 100;
    s.patch[PatchFieldOf("sA2")] = 5;
    s.patch[PatchFieldOf("sCutoff")] = 12000;
    s.patch[PatchFieldOf("cSaw3")] = 1;
    s.patch[PatchFieldOf("tNoteOffset")] = 36;
    s.memory = 7;
    s.performance.steps = {12, std::nullopt, -1000, 0, 72, 5, std::nullopt, 24};
    s.performance.speed = 11;
    return s;
}

std::string Text(const Session& s) { return EncodeSession(s); }

// `text` with the line that starts with `key ` put as `line` (or left out, for an empty one).
std::string WithLine(std::string text, const std::string& key, const std::string& line) {
    const auto at = text.find("\n" + key + " ");
    const auto end = text.find('\n', at + 1);
    return text.replace(at + 1, end - at, line.empty() ? "" : line + "\n");
}

TEST(SessionFile, ReadsBackAsWrittenAndPassesOverLinesItDoesNotKnow) {
    const Session s = LastRun();
    const auto back = DecodeSession(Text(s));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);
    EXPECT_EQ(Text(s).rfind("Tambrel session 1\nmemory 7\nspeed 11\nsteps 12 - -1000 0 72 5 - 24\nA 100\n", 0), 0u);
    EXPECT_EQ(DecodeSession(Text(s) + "later 3\n"), s);

    TempFolder folder;
    const std::string path = folder.path() + "/session";
    EXPECT_EQ(ReadSessionFile(path), std::nullopt);
    EXPECT_EQ(WriteSessionFile(path, s), std::nullopt);
    EXPECT_EQ(ReadSessionFile(path), s);
    EXPECT_EQ(folder.names().size(), 1u) << "no new file left beside it";
}

TEST(SessionFile, ADamagedFileIsNoSession) {
    const std::string good = Text(LastRun());
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"another format", "Tambrel session 2" + good.substr(good.find('\n'))},
        {"cut short", good.substr(0, good.size() / 2)},
        {"a value missing", WithLine(good, "Cutoff", "")},
        {"a value out of its range", WithLine(good, "Cutoff", "Cutoff 16384")},
        {"a value that is no number", WithLine(good, "A", "A 1x")},
        {"a memory beyond 20", WithLine(good, "memory", "memory 21")},
        {"a speed beyond the slider", WithLine(good, "speed", "speed 21")},
        {"a step that is no key", WithLine(good, "steps", "steps 12 - -1000 0 73 5 - 24")},
        {"seven steps", WithLine(good, "steps", "steps 12 - -1000 0 72 5 -")},
        {"a line twice", good + "A 100\n"},
        {"binary", std::string("\0\1\2\3", 4)},
        {"too large", good + std::string(kSessionFileMaxBytes, '\n')},
    };
    for (const auto& [what, text] : cases)
        EXPECT_EQ(DecodeSession(text), std::nullopt) << what;
}

// The panel started on a bank whose memory 7 differs from memory 0, so that a step to the last
// session moves the memory too.
struct SessionRig : Rig {
    SessionRig() : Rig(Port::Unopened) {
        tambrel.Form_Load();
        startMessages = take();
        tambrel.midi.MidiOpen(Tambrel::kOutputDevice);
    }
    Session now() const { return tambrel.design.CurrentSession(); }
    SoundDesign& design = tambrel.design;
    Messages startMessages;
};

TEST(LastSession, TheFirstUndoStepAfterTheStartSetsThePanelAsTheLastRunLeftItAsARecallDoes) {
    SessionRig rig;
    const Session start = rig.now();
    SessionRig plain; // a start without a session, as the panel's start always is
    rig.design.OfferLastSession(LastRun());
    EXPECT_EQ(rig.startMessages, plain.startMessages) << "the start sends what it always sends";
    EXPECT_EQ(rig.now(), start);
    EXPECT_EQ(rig.design.UndoLabel(), "start-up: back to the last session");

    rig.take();
    rig.design.Undo();
    EXPECT_EQ(rig.now(), LastRun()) << "patch, memory, steps and speed";
    EXPECT_EQ(rig.tambrel.sequencer.SeqReload(), 20 - 11);
    // What a Recall of the same patch sends from the same start.
    plain.tambrel.memory.memory()(7) = LastRun().patch;
    plain.take();
    plain.panel.buttonArray("kMemLoad").userClick(7);
    EXPECT_EQ(rig.take(), plain.take());

    rig.design.Redo();
    EXPECT_EQ(rig.now(), start);
    EXPECT_EQ(rig.take().back(), WholePatchOf(rig.panel).back());
}

TEST(LastSession, BackToTheLastSessionLaterIsOneStepAndNoneWhenThereIsNoSession) {
    SessionRig rig;
    rig.design.OfferLastSession(LastRun());
    rig.design.Undo();
    rig.panel.slider("sSeqSpeed").setValue(2);
    rig.tambrel.sequencer.SetLearned({});
    rig.panel.buttonArray("kMemLoad").userClick(3);
    const Session before = rig.now();

    rig.design.BackToLastSession();
    EXPECT_EQ(rig.design.UndoLabel(), "Back to the last session");
    EXPECT_EQ(rig.now(), LastRun());
    rig.design.Undo();
    EXPECT_EQ(rig.now(), before);
    EXPECT_EQ(rig.design.UndoLabel(), "Recall memory 3");

    // A start whose session was damaged is the start as it always is: nothing to undo.
    SessionRig damaged;
    if (const auto session = DecodeSession("Tambrel session 1\nmemory x\n")) damaged.design.OfferLastSession(*session);
    EXPECT_FALSE(damaged.design.HasLastSession());
    EXPECT_EQ(damaged.design.UndoLabel(), std::nullopt);
    damaged.design.BackToLastSession();
    EXPECT_EQ(damaged.design.UndoLabel(), std::nullopt);
}

} // namespace
} // namespace tambrel::testing
