// The remembered settings: the menu's choices survive a restart in the config folder; a broken or
// unreadable file starts with the defaults and says so once.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "playback/count_in.h"
#include "playback/drums.h"
#include "playback/grooves.h"
#include "playback/keys_follow.h"
#include "playback/metronome.h"
#include "playback/ramp.h"
#include "shell/remembered_settings.h"
#include "themefile/theme_file.h"
#include "shell_fixture.h"
#include "widgets/fonts.h"

// Runs the settings code against throwaway config folders, reached through XDG_CONFIG_HOME. A
// restart is played by building a second ShellFixture, whose engine gets nothing from the first
// but the settings file and the shared groove library. That library is loaded once and lent to the
// engines by pointer, so it must outlive them. Damaged files are loaded with stderr captured, to
// check both the defaults and the exact message.
class RememberedSettingsTest : public QObject {
    Q_OBJECT

    GrooveLibrary library_;
    // Replaced before each test function, which also deletes the previous test's folder; Stderr
    // keeps its capture file here.
    std::unique_ptr<QTemporaryDir> config_;

    // Runs `body` with stderr going to a file; returns what it wrote.
    template <class Body>
    QByteArray Stderr(Body body) {
        const QByteArray path = QFile::encodeName(config_->path() + "/stderr.txt");
        // Text buffered earlier must leave before the switch, or it would land in the capture
        // file.
        std::fflush(stderr);
        // Keeps the real stderr open under another number, so that it can be put back after
        // descriptor 2 is redirected.
        const int saved = dup(2);
        const int into = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(into, 2);
        close(into);
        body();
        // Must come before descriptor 2 is restored, or text still buffered would miss the file.
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        QFile file(QString::fromLocal8Bit(path));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return file.readAll();
    }

  private slots:
    void initTestCase() {
        InstallFontSubstitutions();
        std::string error;
        QVERIFY(LoadGrooveFile(SORVANTA_SOURCE_DIR "/data/grooves.txt", library_, error));
    }
    void init() {
        config_ = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", config_->path().toLocal8Bit());
    }

    void theChoicesSurviveARestart() {
        QCOMPARE(RememberedSettingsPath(), config_->path() + "/sorvanta/settings.ini");
        {
            // The inner block destroys this fixture before the second one is built.
            ShellFixture f;
            f.engine.grooves = &library_;
            QCOMPARE(LoadRememberedSettings(f.engine), ChordNaming::Names);  // no file: defaults
            QCOMPARE(DrumsChosen(f.engine), -1);
            QVERIFY(!MetronomeOn(f.engine));
            QVERIFY(!KeysFollowOn(f.engine));
            SetMetronome(f.engine, true);
            SetKeysFollow(f.engine, true);
            SetDrums(f.engine, FindGroove(library_, "jazz-waltz"));
            SetDrumVolume(f.engine, 75);
            SetCountIn(f.engine, 2);
            // Three different numbers, so swapped fields would fail below: 4 must return as
            // everyPasses, 3 as step, 140 as limit.
            SetRamp(f.engine, 4, 3, 140);
            SaveRememberedSettings(f.engine);
            RememberChordNaming(ChordNaming::Eb);
            // The naming is not handed to this call, so a save that dropped what it was not given
            // would lose Eb.
            SaveRememberedSettings(f.engine);  // keeps the naming
        }
        ShellFixture again;
        again.engine.grooves = &library_;
        QCOMPARE(LoadRememberedSettings(again.engine), ChordNaming::Eb);
        QVERIFY(MetronomeOn(again.engine));
        QVERIFY(KeysFollowOn(again.engine));
        QCOMPARE(DrumsChosen(again.engine), FindGroove(library_, "jazz-waltz"));
        QCOMPARE(DrumVolume(again.engine), 75);
        QCOMPARE(CountInMeasures(again.engine), 2);
        QCOMPARE(RampOf(again.engine).everyPasses, 4);
        QCOMPARE(RampOf(again.engine).step, 3);
        QCOMPARE(RampOf(again.engine).limit, 140);
        // Nothing of it went into the theme.
        ShellFixture plain;
        // `again` has loaded every choice and `plain` none, so equal texts show that loading
        // leaves the document alone.
        QCOMPARE(ThemeFileText(again.engine.doc), ThemeFileText(plain.engine.doc));
    }

    void aBrokenOrUnreadableFileStartsWithTheDefaultsAndSaysSoOnce() {
        const QByteArray broken[] = {"[General\ndrums=rock\n", "metronome=perhaps\n",
                                     "keysFollowChord=1\n",
                                     "\x01\xfe garbage [[\n", "countIn=two\n",
                                     "chordNaming=2\nchordNamingX=1\n", ""};
        for (const QByteArray& text : broken) {
            // A folder of its own for each: Qt keeps a file it parsed for the rest of the run.
            QTemporaryDir config;
            qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
            const QString folder = config.path() + "/sorvanta";
            QVERIFY(QDir().mkpath(folder));
            // The empty entry stands for the unreadable case and is not written as an empty file.
            if (text.isEmpty()) {
                QVERIFY(QDir().mkpath(folder + "/settings.ini"));  // a folder cannot be read
            } else {
                QFile file(folder + "/settings.ini");
                QVERIFY(file.open(QIODevice::WriteOnly));
                // A valid line after the damage: the volume must still come out as 100, not 50, so
                // one bad entry rejects the whole file.
                file.write(text + "drumVolume=50\n");
            }
            ShellFixture f;
            f.engine.grooves = &library_;
            // Starts as something other than the default, so the check for Names proves the load
            // returned it.
            ChordNaming naming = ChordNaming::Bb;
            const QByteArray said = Stderr([&] { naming = LoadRememberedSettings(f.engine); });
            QCOMPARE(naming, ChordNaming::Names);
            QVERIFY2(DrumVolume(f.engine) == 100, text.constData());
            QCOMPARE(DrumsChosen(f.engine), -1);
            QVERIFY(!MetronomeOn(f.engine));
            // An exact match, so a message printed twice or any extra output fails too.
            QCOMPARE(said, "Sorvanta: the settings in " + QFile::encodeName(folder) +
                               "/settings.ini cannot be read; starting with the defaults\n");
        }
    }
};

QTEST_MAIN(RememberedSettingsTest)
#include "remembered_settings_qtest.moc"
