/*
 * Keeps the user's playing choices in an INI file: loading checks the whole file before any setter
 * runs, so a bad file changes nothing in the engine. Saving reads the choices back from the engine
 * and writes them under the same keys. The chord naming travels apart: it is returned by the load
 * and written by its own function, because the engine does not hold it. A key added here has to be
 * known to the check, the load and one of the writers, or the next start rejects the file.
 */
#include "shell/remembered_settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <algorithm>
#include <cstdio>

#include "playback/count_in.h"
#include "playback/drums.h"
#include "playback/engine.h"
#include "playback/grooves.h"
#include "playback/keys_follow.h"
#include "playback/metronome.h"
#include "playback/ramp.h"

namespace {

const QString kMetronome = QStringLiteral("metronome");
const QString kDrums = QStringLiteral("drums");
const QString kDrumVolume = QStringLiteral("drumVolume");
const QString kCountIn = QStringLiteral("countIn");
const QString kRampEvery = QStringLiteral("rampEveryPasses");
const QString kRampStep = QStringLiteral("rampStep");
const QString kRampLimit = QStringLiteral("rampLimit");
const QString kRampKey = QStringLiteral("rampKeyMove");  // 0 none, 1 a fifth, 2 a semitone
const QString kChordNaming = QStringLiteral("chordNaming");  // ChordNaming's value, 0-4
const QString kKeysFollow = QStringLiteral("keysFollowChord");

// Window thread. Whether the file holds only our keys, each with a value of its kind.
bool WellFormed(const QSettings& settings, const QStringList& keys) {
    // Only keys that are present are checked, so a file lacking some of them passes and the load
    // fills in defaults. One unknown key or one bad value rejects the whole file.
    for (const QString& key : keys) {
        const QString text = settings.value(key).toString();
        bool number = false;
        text.toInt(&number);
        if (key == kMetronome || key == kKeysFollow) {
            // Stricter than QVariant::toBool(), which would also take "1" or "yes" as true.
            if (text != QStringLiteral("true") && text != QStringLiteral("false")) return false;
        } else if (key == kDrumVolume || key == kCountIn || key == kRampEvery ||
                   key == kRampStep || key == kRampLimit || key == kRampKey ||
                   key == kChordNaming) {
            // An empty value or "12x" fails toInt() and lands here. Ranges are not looked at, so
            // "-5" passes and is left to the load.
            if (!number) return false;
        } else if (key != kDrums) {
            return false;
        }
    }
    return true;
}

}  // namespace

QString RememberedSettingsPath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset variable gives an empty string, which is not absolute either. "/tmp/cfg" gives
    // /tmp/cfg/sorvanta/settings.ini, while "cfg" falls back to ~/.config/sorvanta/settings.ini.
    if (!QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/sorvanta/settings.ini");
}

ChordNaming LoadRememberedSettings(Engine& engine) {
    const QString path = RememberedSettingsPath();
    if (!QFile::exists(path)) return ChordNaming::Names;  // a first start: the defaults
    QSettings settings(path, QSettings::IniFormat);
    const QStringList keys = settings.allKeys();  // reads the file: only then is its status known
    QFile file(path);
    if (settings.status() != QSettings::NoError || !file.open(QIODevice::ReadOnly) ||
        !WellFormed(settings, keys)) {
        std::fprintf(stderr, "Sorvanta: the settings in %s cannot be read; starting with the "
                             "defaults\n",
                     QFile::encodeName(path).constData());
        return ChordNaming::Names;
    }
    SetMetronome(engine, settings.value(kMetronome, false).toBool());
    SetKeysFollow(engine, settings.value(kKeysFollow, false).toBool());
    SetDrumVolume(engine, settings.value(kDrumVolume, 100).toInt());
    SetCountIn(engine, settings.value(kCountIn, 0).toInt());
    // Clamped before the cast so that the enum only gets 0, 1 or 2: a stored 7 becomes 2, a stored
    // -3 becomes 0.
    const int keyMove = std::clamp(settings.value(kRampKey, 0).toInt(), 0, 2);
    SetRamp(engine, settings.value(kRampEvery, 0).toInt(), settings.value(kRampStep, 1).toInt(),
            settings.value(kRampLimit, kMaxRampBpm).toInt(), static_cast<RampKeyMove>(keyMove));
    // Stored by name rather than by index, so the choice still finds its groove when the library's
    // order changes. Without a name or a library the engine's groove is left alone.
    const QString groove = settings.value(kDrums).toString();
    if (!groove.isEmpty() && engine.grooves != nullptr)
        SetDrums(engine, FindGroove(*engine.grooves, groove.toStdString()));
    // Unlike the ramp's key move, a value out of range is not clamped to the nearest: -1 and
    // kChordNamingCount both give Names.
    const int naming = settings.value(kChordNaming, 0).toInt();
    return naming > 0 && naming < kChordNamingCount ? static_cast<ChordNaming>(naming)
                                                    : ChordNaming::Names;
}

void SaveRememberedSettings(Engine& engine) {
    const QString path = RememberedSettingsPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Opening the existing file keeps the keys not set here, so the chord naming written by
    // RememberChordNaming() survives.
    QSettings settings(path, QSettings::IniFormat);
    const int groove = DrumsChosen(engine);
    settings.setValue(kMetronome, MetronomeOn(engine));
    // A negative index means no groove is chosen and must not reach the array.
    settings.setValue(kDrums, groove >= 0 && engine.grooves != nullptr
                                  ? QString::fromStdString(engine.grooves->grooves[groove].name)
                                  : QString());
    settings.setValue(kDrumVolume, DrumVolume(engine));
    settings.setValue(kCountIn, CountInMeasures(engine));
    const RampSettings ramp = RampOf(engine);
    settings.setValue(kRampEvery, ramp.everyPasses);
    settings.setValue(kRampStep, ramp.step);
    settings.setValue(kRampLimit, ramp.limit);
    settings.setValue(kRampKey, static_cast<int>(ramp.keyMove));
    settings.setValue(kKeysFollow, KeysFollowOn(engine));
    settings.sync();
}

void RememberChordNaming(ChordNaming naming) {
    const QString path = RememberedSettingsPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(kChordNaming, static_cast<int>(naming));
    settings.sync();
}
