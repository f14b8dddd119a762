// The undo history. Each sequence of changes runs on two engines side by side: the first records
// them and is then undone to the start and redone to the end; the second, the model, makes the
// same moves as a user would by hand (the dialog again with the old value, the other program
// button, the earlier theme file opened again). Both must hold the same documents, send the same
// messages, run the same timer and play the same ticks at every stage.
#include "playback/history.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "playback/control.h"
#include "playback/edits.h"
#include "playback/open_theme.h"
#include "playback_rig.h"
#include "theme_fixtures.h"
#include "themefile/scratch_folder.h"
#include "themefile/theme_file.h"

namespace {

// One engine and the state of the window's check box beside it.
struct Side {
    PlaybackRig rig;
    bool checked = false;
    Engine& engine() { return rig.engine; }
};

// The document as the window shows it, every text exactly, and the theme name.
std::string Shown(const ThemeDocument& doc, const ThemeName& name) {
    return ThemeFileText(doc) + " | " + (doc.themeName != nullptr ? name.c_str() : "(no name)");
}
std::string Shown(const Engine& engine) {
    return Shown(engine.doc, engine.themeName);
}
std::string Shown(const DocumentSnapshot& s) {
    return Shown(s.doc, s.name);
}

// A change as the window makes it. `value` is the chosen value: a number, a chord code, "+" or
// "-" for a program button, "1" or "0" for the check box, the name of a theme file to open, or a
// key and sixteen codes for a progression.
void Perform(Side& side, const ScratchFolder& themes, const Edit& edit, const std::string& value) {
    Engine& e = side.engine();
    const int n = TextToInt(value);
    const int direction = value == "+" ? +1 : -1;
    switch (edit.kind) {
        case EditKind::Chord:
            ApplyChordCode(e, edit.slotCode, value.c_str());
            break;
        case EditKind::Key:
            ApplyKey(e, n);
            break;
        case EditKind::Meter:
            ApplyMeter(e, n, side.checked);
            break;
        case EditKind::Tempo:
            ApplyTempo(e, n, side.checked);
            break;
        case EditKind::Range:
            ApplyRangeNote(e, n);
            break;
        case EditKind::TrebleVelocity:
            ApplyVelocity(e, Part::Treble, n);
            break;
        case EditKind::BassVelocity:
            ApplyVelocity(e, Part::Bass, n);
            break;
        case EditKind::BassInstrument:
            ApplyProgram(e, Part::Bass, n - 1);
            break;
        case EditKind::TrebleInstrument:
            ApplyProgram(e, Part::Treble, n - 1);
            break;
        case EditKind::BassProgramButton:
            StepProgram(e, Part::Bass, direction);
            break;
        case EditKind::TrebleProgramButton:
            StepProgram(e, Part::Treble, direction);
            break;
        case EditKind::Arpeggio:
            side.checked = value == "1";  // the click changes the box before the command runs
            CopyCheckBox(e, side.checked);
            ToggleArpeggio(e, side.checked);
            break;
        case EditKind::OpenedTheme:
            ASSERT_TRUE(OpenThemeFile(e, themes / (value + ".txt")));
            SendWindowMessage(e, WM_STOPPLAYBACK);
            break;
        case EditKind::Progression: {
            ThemeDocument source = e.doc;
            std::istringstream words(value);
            std::string word;
            words >> word;
            source.key.set(word);
            for (int p = 0; p < kSlotCount && words >> word; ++p) SlotText(source, p).set(word);
            ApplyProgression(e, source);
            break;
        }
    }
}

// The display refresh after a command sets the check box from the document.
void Refresh(Side& side) {
    side.checked = TextToInt(side.engine().doc.arpeggio) != 0;
}

void ExpectSameSound(Side& a, Side& b, const std::string& what) {
    EXPECT_EQ(Shown(a.engine()), Shown(b.engine())) << what;
    EXPECT_EQ(a.checked, b.checked) << what;
    EXPECT_EQ(a.rig.Take(), b.rig.Take()) << what << ": the messages of the command";
    EXPECT_EQ(a.rig.timer.armed(), b.rig.timer.armed()) << what;
    EXPECT_EQ(a.rig.timer.armCount(), b.rig.timer.armCount()) << what;
    EXPECT_EQ(a.rig.timer.periodMs(), b.rig.timer.periodMs()) << what;
    EXPECT_EQ(a.rig.timer.tick(), b.rig.timer.tick()) << what;
    EXPECT_EQ(a.engine().counters.slot, b.engine().counters.slot) << what;
    EXPECT_EQ(a.engine().counters.step, b.engine().counters.step) << what;
    EXPECT_EQ(a.rig.Fire(3), b.rig.Fire(3)) << what << ": the ticks after it";
}

struct Change {
    Edit edit;
    const char* value;     // what the change chooses
    const char* oldValue;  // what a user would choose to take it back by hand
};

struct Sequence {
    const char* what;
    bool playing;
    bool arpeggio;  // the check box at the start
    std::vector<Change> changes;
};

// The themes the sequences open, besides "start" (the small theme), which every sequence opens
// first so that undoing an open can be modelled by opening the earlier file again.
void WriteThemes(const ScratchFolder& themes) {
    ThemeDocument doc;
    SetSmallTheme(doc);
    doc.arpeggio.set("0");  // an empty text would leave no token in the file
    ASSERT_TRUE(WriteThemeFile(doc, themes / "start.txt"));
    doc.key.set("7");
    doc.bpm.set("90");
    doc.trebleProgram.set("12");
    doc.arpeggio.set("1");
    SlotText(doc, 3).set("O4/0");
    ASSERT_TRUE(WriteThemeFile(doc, themes / "second.txt"));
    doc.meter.set("3");
    doc.arpeggio.set("0");
    doc.bassVelocity.set("40");
    ASSERT_TRUE(WriteThemeFile(doc, themes / "third.txt"));
}

TEST(History, EverySequenceUndoesToTheStartAndRedoesToTheEndAsHandEditsWould) {
    using K = EditKind;
    const std::vector<Change> dialogs = {
        {{K::Chord, 11}, "P4/0", "O5/1"},   {{K::Key}, "12", "0"},
        {{K::Range}, "69", "60"},           {{K::Meter}, "2", "8"},
        {{K::Tempo}, "200", "120"},         {{K::TrebleVelocity}, "64", "100"},
        {{K::BassVelocity}, "30", "90"},    {{K::BassInstrument}, "20", "33"},
        {{K::TrebleInstrument}, "1", "41"}, {{K::Chord, 81}, "S2/0", "0"},
    };
    const std::vector<Change> buttonsAndBox = {
        {{K::BassProgramButton}, "+", "-"}, {{K::TrebleProgramButton}, "-", "+"},
        {{K::Arpeggio}, "1", "0"},          {{K::TrebleProgramButton}, "-", "+"},
        {{K::Tempo}, "60", "120"},          {{K::Meter}, "5", "8"},
        {{K::Arpeggio}, "0", "1"},          {{K::BassProgramButton}, "+", "-"},
    };
    const std::vector<Change> themes = {
        {{K::OpenedTheme}, "second", "start"},
        {{K::OpenedTheme}, "third", "second"},
        {{K::Tempo}, "300", "90"},
        {{K::Chord, 20}, "O6/0", "P4/0"},
        {{K::Key}, "3", "7"},
        {{K::Progression},
         "3 O1/0 O1/0 O4/0 O4/0 O5/0 O5/0 O1/0 O1/0 O2/0 O57/0 O1/0 O6/0 O4/0 D57/0 O5/0 O1/0",
         "3 O1/0 O5/1 O6/0 O4/0 0 0 0 0 0 0 0 0 0 0 0 0"},
        {{K::Progression},
         "16 O1/0 O1/0 O4/0 O4/0 O5/0 O5/0 O1/0 O1/0 O2/0 O57/0 O1/0 O6/0 O4/0 D57/0 O5/0 O1/0",
         "3 O1/0 O1/0 O4/0 O4/0 O5/0 O5/0 O1/0 O1/0 O2/0 O57/0 O1/0 O6/0 O4/0 D57/0 O5/0 O1/0"},
    };
    const Sequence sequences[] = {
        {"dialogs, stopped", false, false, dialogs},
        {"dialogs, block playback", true, false, dialogs},
        {"dialogs, arpeggio playback", true, true, dialogs},
        {"program buttons and the check box, stopped", false, false, buttonsAndBox},
        {"program buttons and the check box, block playback", true, false, buttonsAndBox},
        {"opened themes, block playback", true, false, themes},
    };

    ScratchFolder folder;
    WriteThemes(folder);
    for (const Sequence& s : sequences) {
        SCOPED_TRACE(s.what);
        Side a, b;  // a keeps the history, b is the model
        History history;
        for (Side* side : {&a, &b}) {
            side->checked = s.arpeggio;
            Perform(*side, folder, {K::OpenedTheme}, "start");
            CopyCheckBox(side->engine(), side->checked);
            if (s.playing) StartPlayback(side->engine(), side->checked);
        }
        ExpectSameSound(a, b, "start");

        std::vector<DocumentSnapshot> documents{TakeSnapshot(a.engine())};
        for (const Change& c : s.changes) {
            const DocumentSnapshot before = TakeSnapshot(a.engine());
            for (Side* side : {&a, &b}) {
                CopyCheckBox(side->engine(), side->checked);
                Perform(*side, folder, c.edit, c.value);
                Refresh(*side);
            }
            EXPECT_TRUE(RecordEdit(history, c.edit, before, a.engine())) << c.value;
            documents.push_back(TakeSnapshot(a.engine()));
            ExpectSameSound(a, b, std::string("change to ") + c.value);
        }

        for (std::size_t i = s.changes.size(); i-- > 0;) {
            const Change& c = s.changes[i];
            const std::string what = std::string("undo of ") + c.value;
            CopyCheckBox(a.engine(), a.checked);
            ASSERT_TRUE(Undo(history, a.engine(), a.checked)) << what;
            Refresh(a);
            CopyCheckBox(b.engine(), b.checked);
            Perform(b, folder, c.edit, c.oldValue);
            Refresh(b);
            EXPECT_EQ(Shown(a.engine()), Shown(documents[i])) << what;
            ExpectSameSound(a, b, what);
        }
        EXPECT_FALSE(CanUndo(history));
        EXPECT_FALSE(Undo(history, a.engine(), a.checked));

        for (std::size_t i = 0; i < s.changes.size(); ++i) {
            const Change& c = s.changes[i];
            const std::string what = std::string("redo of ") + c.value;
            CopyCheckBox(a.engine(), a.checked);
            ASSERT_TRUE(Redo(history, a.engine(), a.checked)) << what;
            Refresh(a);
            CopyCheckBox(b.engine(), b.checked);
            Perform(b, folder, c.edit, c.value);
            Refresh(b);
            EXPECT_EQ(Shown(a.engine()), Shown(documents[i + 1])) << what;
            ExpectSameSound(a, b, what);
        }
        EXPECT_FALSE(CanRedo(history));
        EXPECT_FALSE(Redo(history, a.engine(), a.checked));
    }
}

// One change made as the window makes it: snapshot, command, record.
bool Change1(History& history, Engine& engine, const Edit& edit,
             const std::function<void()>& command) {
    const DocumentSnapshot before = TakeSnapshot(engine);
    command();
    return RecordEdit(history, edit, before, engine);
}

TEST(History, KeepsTheNewestThousandStepsAndANewChangeDropsTheStepsToRedo) {
    PlaybackRig rig;
    Engine& e = rig.engine;
    History history;
    for (int bpm = 1; bpm <= 1001; ++bpm) {
        ASSERT_TRUE(Change1(history, e, {EditKind::Tempo}, [&] { ApplyTempo(e, bpm, false); }));
    }
    int undone = 0;
    while (Undo(history, e, false)) ++undone;
    EXPECT_EQ(undone, 1000);
    EXPECT_EQ(e.doc.bpm, "1") << "the first change (120 to 1) was dropped";

    ASSERT_TRUE(Redo(history, e, false));
    EXPECT_EQ(e.doc.bpm, "2");
    // A confirm that changes nothing is no step and keeps what can be redone.
    EXPECT_FALSE(Change1(history, e, {EditKind::Key}, [&] { ApplyKey(e, 0); }));
    EXPECT_FALSE(Change1(history, e, {EditKind::Progression}, [&] { ApplyProgression(e, e.doc); }));
    EXPECT_TRUE(CanRedo(history));
    ASSERT_TRUE(Change1(history, e, {EditKind::Key}, [&] { ApplyKey(e, 5); }));
    EXPECT_FALSE(CanRedo(history));
    EXPECT_FALSE(Redo(history, e, false));
    ASSERT_TRUE(Undo(history, e, false));
    EXPECT_EQ(e.doc.key, "0");
    EXPECT_EQ(e.doc.bpm, "2");
}

TEST(History, ChangesThatChangeNothingAreNoSteps) {
    PlaybackRig rig;
    Engine& e = rig.engine;
    e.doc.bassProgram.set("128");
    History history;
    EXPECT_FALSE(Change1(history, e, {EditKind::BassProgramButton},
                         [&] { StepProgram(e, Part::Bass, +1); }));
    EXPECT_FALSE(Change1(history, e, {EditKind::Tempo}, [&] { ApplyTempo(e, 120, false); }));
    EXPECT_FALSE(Change1(history, e, {EditKind::Chord, 11}, [&] { ApplyChordCode(e, 11, "0"); }));
    EXPECT_FALSE(
        Change1(history, e, {EditKind::Chord, 12}, [&] { ApplyChordCode(e, 12, "O1/0"); }));
    EXPECT_FALSE(Change1(history, e, {EditKind::TrebleInstrument},
                         [&] { ApplyProgram(e, Part::Treble, std::nullopt); }));
    EXPECT_FALSE(CanUndo(history));
}

// Texts only a hand-edited theme file holds come back as they were spelt, not as numbers.
TEST(History, UndoGivesBackTheSpellingOfATextFromAThemeFile) {
    PlaybackRig rig;
    Engine& e = rig.engine;
    SetSmallTheme(e.doc);
    e.doc.bpm.set("abc");
    e.doc.trebleProgram.set("0");
    e.doc.bassProgram.set("-99999999999");
    e.doc.bassVelocity.set("90x");
    e.doc.key.set(" 3");
    e.doc.arpeggio.set("");
    const std::string original = Shown(e);
    History history;
    ASSERT_TRUE(Change1(history, e, {EditKind::Tempo}, [&] { ApplyTempo(e, 100, false); }));
    ASSERT_TRUE(Change1(history, e, {EditKind::TrebleProgramButton},
                        [&] { StepProgram(e, Part::Treble, +1); }));
    ASSERT_TRUE(
        Change1(history, e, {EditKind::BassInstrument}, [&] { ApplyProgram(e, Part::Bass, 4); }));
    ASSERT_TRUE(
        Change1(history, e, {EditKind::BassVelocity}, [&] { ApplyVelocity(e, Part::Bass, 50); }));
    ASSERT_TRUE(Change1(history, e, {EditKind::Key}, [&] { ApplyKey(e, 4); }));
    ASSERT_TRUE(Change1(history, e, {EditKind::Arpeggio}, [&] { ToggleArpeggio(e, true); }));
    const std::string edited = Shown(e);
    rig.Take();
    while (Undo(history, e, false)) {
    }
    EXPECT_EQ(Shown(e), original);
    // The treble button's undo sends what Play sends for the text "0": program -1, clamped.
    Stream treble = OnChannel(rig.Take(), 1);
    ASSERT_FALSE(treble.empty());
    EXPECT_EQ(treble.back(), (Msg{0xC0, 0, 0}));
    while (Redo(history, e, true)) {
    }
    EXPECT_EQ(Shown(e), edited);
}

TEST(History, UndoOfAnOpenGivesBackTheEditedDocumentAndNoNameAndStopsAsAnOpenDoes) {
    ScratchFolder folder;
    WriteThemes(folder);
    PlaybackRig rig;
    Engine& e = rig.engine;
    SetSmallTheme(e.doc);  // nothing opened yet: no name
    History history;
    ASSERT_TRUE(Change1(history, e, {EditKind::Key}, [&] { ApplyKey(e, 9); }));
    const std::string edited = Shown(e);
    ASSERT_TRUE(Change1(history, e, {EditKind::OpenedTheme}, [&] {
        ASSERT_TRUE(OpenThemeFile(e, folder / "second.txt"));
        SendWindowMessage(e, WM_STOPPLAYBACK);
    }));
    const std::string opened = Shown(e);
    EXPECT_NE(opened.find("| second"), std::string::npos);

    StartPlayback(e, true);
    rig.Fire(2);
    ASSERT_TRUE(Undo(history, e, true));
    EXPECT_EQ(Shown(e), edited);
    EXPECT_EQ(e.doc.themeName, nullptr);
    EXPECT_FALSE(rig.timer.armed());
    EXPECT_EQ(e.playback.playing, 0);
    EXPECT_EQ(rig.Sounding(), Stream{});

    ASSERT_TRUE(Redo(history, e, false));
    EXPECT_EQ(Shown(e), opened);
    EXPECT_EQ(e.doc.themeName, e.themeName.c_str());
}

}  // namespace
