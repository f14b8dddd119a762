// A chord played into the real input port "Sorvanta in" while the chord dialog is open: every
// code of all 24 keys, voiced as a player might (harmony/player_voicing.h), comes back selected
// in the dialog of its key as the code itself or one that strikes the same pitch classes over the
// same bass. The keys come from a JACK client of the test's on a JACK server of its own.
#include <QTest>
#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dialogs/chord_dialog.h"
#include "harmony/chord_code.h"
#include "harmony/key_tables.h"
#include "harmony/player_voicing.h"
#include "harmony/resolve.h"
#include "midi/jack_keyboard.h"
#include "midi/jack_server.h"
#include "midi/midi_out.h"
#include "midi/play_along_in.h"
#include "midi/port_out_api.h"
#include "widgets/fonts.h"

namespace {

// What a code strikes as playback resolves it: its pitch classes and its bass's.
struct Sound {
    unsigned classes = 0;
    int bass = -1;
    auto operator<=>(const Sound&) const = default;
};

Sound SoundOf(std::string_view code, int key) {
    KeyTables tables{};
    BuildKeyTables(tables, PitchFrame{}, key);
    ResolvedSlots resolved{};
    ResolveSlot(resolved, tables, 0, code);
    const ResolvedSlot& slot = resolved[0];
    Sound sound;
    if (!HoldsChord(slot)) return sound;
    for (int k = 0; k < slot.count; ++k) sound.classes |= 1u << ((slot.chord[k] + 120) % 12);
    sound.bass = (slot.bass + 120) % 12;
    return sound;
}

// Strikes (`velocity` above 0) or lets go of the notes, all in the next cycle.
void Play(JackKeyboard& keys, const std::vector<int>& notes, int velocity) {
    for (const int note : notes) {
        keys.Play(0x90, static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity));
    }
}

std::vector<int> Held(MidiOut& out) {
    int notes[128];
    const int n = MidiOutHeldKeys(out, notes);
    return {notes, notes + n};
}

}  // namespace

class HeldChordPortTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        InstallFontSubstitutions();
        jack_set_error_function([](const char*) {});
        jack_set_info_function([](const char*) {});
    }

    void everyCodeOfEveryKeyPlayedIntoThePortIsSelectedInItsKeysDialog() {
        JackServer server;
        const std::string failure = server.Start("chords");
        QVERIFY2(failure.empty(), ("the test needs jackd (package jackd2): " + failure).c_str());
        MidiOut out;
        const PlayAlongSink sink{&out};
        {
            std::vector<std::unique_ptr<MidiBackend>> backends;
            backends.push_back(MakePortBackendOn(PortApi::kJack, &sink));
            QVERIFY2(backends.back() != nullptr, "no JACK port although the server runs");
            MidiOutOpen(out, std::move(backends));
        }
        JackKeyboard keys;
        QCOMPARE(QString::fromStdString(keys.Open("sorvanta-test-chords", /*listen=*/false)),
                 QString());
        // A new connection takes effect at some coming cycle: knock until a key arrives.
        bool arrived = false;
        for (int knock = 0; knock < 100 && !arrived; ++knock) {
            Play(keys, {1}, 1);
            arrived = QTest::qWaitFor([&] { return !Held(out).empty(); }, 50);
        }
        QVERIFY(arrived);
        Play(keys, {1}, 0);
        QTRY_VERIFY(Held(out).empty());

        // One dialog for each key, all open on slot 10 and looking at the same keys.
        QWidget owner;
        std::vector<std::unique_ptr<ThemeDocument>> docs;
        std::vector<std::unique_ptr<DialogContext>> contexts;
        std::vector<std::unique_ptr<ChordDialog>> dialogs;
        for (int key = 0; key < 24; ++key) {
            docs.push_back(std::make_unique<ThemeDocument>());
            SetDocumentDefaults(*docs.back());
            docs.back()->key.set(std::to_string(key));
            DialogPreview preview;
            preview.heldKeys = [&out] { return Held(out); };
            contexts.push_back(
                std::make_unique<DialogContext>(DialogContext{&owner, *docs.back(), preview}));
            dialogs.push_back(std::make_unique<ChordDialog>(*contexts.back(), 10));
            dialogs.back()->show();
        }

        // Every code of every key, gathered by what it strikes: one voicing of a sound is heard
        // by all 24 dialogs, and each key that has a code of that sound must select one.
        std::map<Sound, std::vector<int>> keysOf;
        int codes = 0;
        for (int key = 0; key < 24; ++key) {
            for (int r = 0; r < kRelatedKeyCount; ++r) {
                for (int degree = 1; degree <= 7; ++degree) {
                    for (const int count : {3, 4}) {
                        for (int inversion = 0; inversion < count; ++inversion) {
                            const Sound sound = SoundOf(WriteChordCode(static_cast<RelatedKey>(r),
                                                                       degree, count == 4,
                                                                       inversion),
                                                        key);
                            QVERIFY(sound.bass >= 0);
                            std::vector<int>& keysWithIt = keysOf[sound];
                            if (keysWithIt.empty() || keysWithIt.back() != key)
                                keysWithIt.push_back(key);
                            ++codes;
                        }
                    }
                }
            }
        }
        QCOMPARE(codes, 24 * 7 * 7 * 7);
        std::vector<std::pair<Sound, std::vector<int>>> sounds(keysOf.begin(), keysOf.end());
        std::mt19937 random(2);
        std::shuffle(sounds.begin(), sounds.end(), random);
        qInfo("%d codes strike %zu different chords", codes, sounds.size());

        for (const auto& [sound, keysWithIt] : sounds) {
            const std::vector<int> notes = VoiceAsAPlayerMight(sound.classes, sound.bass, random);
            const auto selected = [&, &sound = sound, &keysWithIt = keysWithIt] {
                for (const int key : keysWithIt) {
                    const BuiltChordCode code = BuildChordCode(dialogs[key]->selection());
                    if (SoundOf(code.view(), key) != sound) return false;
                }
                return true;
            };
            // A late cycle of the server can lose what the keyboard wrote in it: the chord is
            // played again then, and only then.
            bool all = false;
            for (int attempt = 0; attempt < 3 && !all; ++attempt) {
                const int xruns = keys.xruns();
                Play(keys, notes, 100);
                all = QTest::qWaitFor(selected, 3000);
                Play(keys, notes, 0);
                bool released = QTest::qWaitFor([&] { return Held(out).empty(); }, 2000);
                if (!released && keys.xruns() != xruns) {
                    Play(keys, Held(out), 0);
                    released = QTest::qWaitFor([&] { return Held(out).empty(); }, 2000);
                }
                QVERIFY2(released, "the keys let go are still held");
                if (all || keys.xruns() == xruns) break;
                qWarning("chord played again after %d late cycles", keys.xruns() - xruns);
            }
            if (!all) {
                for (const int key : keysWithIt) {
                    const BuiltChordCode code = BuildChordCode(dialogs[key]->selection());
                    if (SoundOf(code.view(), key) != sound)
                        qWarning("key %d selected %s", key, std::string(code.view()).c_str());
                }
            }
            QVERIFY2(all, ("a chord of bass " + std::to_string(sound.bass) + " and classes " +
                           std::to_string(sound.classes) + " was not selected")
                              .c_str());
        }
        dialogs.clear();
        MidiOutClose(out);
    }
};

QTEST_MAIN(HeldChordPortTest)
#include "held_chord_port_qtest.moc"
