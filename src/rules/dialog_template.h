// A dialog template as data: the caption, the size and the controls in template order, with
// positions and sizes in dialog units. One builder (TemplateDialog) turns any of them into widgets.
#pragma once

#include <span>

enum class DialogControlKind { GroupBox, Radio, PushButton, Label, HorizontalScrollBar, ListBox };

struct DialogControl {
    DialogControlKind kind;
    int id;
    const char* text;  // UTF-8
    int x, y, w, h;    // dialog units
    // Starts a group. A radio that starts a group opens a new radio group; every later radio
    // joins it until the next radio that starts one.
    bool groupStart;
    bool tabStop;
    bool isDefault;  // the default push button, pressed by Enter when no push button has focus
};

struct DialogTemplate {
    const char* name;
    const char* caption;  // UTF-8
    int w, h;             // client size in dialog units
    std::span<const DialogControl> controls;
};

// The seven templates.
extern const DialogTemplate kChordTemplate;       // IDD_CHORD
extern const DialogTemplate kKeyTemplate;         // IDD_KEY
extern const DialogTemplate kMeterTemplate;       // IDD_BEAT
extern const DialogTemplate kTempoTemplate;       // IDD_BPM
extern const DialogTemplate kInstrumentTemplate;  // IDD_SOUND
extern const DialogTemplate kRangeTemplate;       // IDD_DIST
extern const DialogTemplate kVelocityTemplate;    // IDD_VELO

// Control ids the dialogs act on.
inline constexpr int kChordOk = 1336, kChordCancel = 1337;
inline constexpr int kKeyOk = 1436, kKeyCancel = 1437;
inline constexpr int kMeterOk = 1516, kMeterCancel = 1517;
// The meter dialog's radios and group boxes (2拍子, 3拍子, 4拍子). Meter i of the table has radio
// 1503 + i as far as there is room below the group boxes; a meter beyond those takes the ids
// after the buttons, so the table may grow without two controls sharing an id.
inline constexpr int kFirstMeterRadio = 1503;
inline constexpr int kFirstMeterGroup = 1513;  // 1513-1515
constexpr int MeterRadioId(int meter) {
    constexpr int kBelowGroups = kFirstMeterGroup - kFirstMeterRadio;
    return meter < kBelowGroups ? kFirstMeterRadio + meter : kMeterCancel + 1 + meter - kBelowGroups;
}
inline constexpr int kTempoOk = 1604, kTempoCancel = 1605, kTempoScrollBar = 1606,
                     kTempoLabel = 1607;
inline constexpr int kVelocityOk = 1608, kVelocityCancel = 1609, kVelocityScrollBar = 1610,
                     kVelocityLabel = 1611;
inline constexpr int kInstrumentOk = 1700, kInstrumentCancel = 1701, kInstrumentList = 1703;
inline constexpr int kRangeOk = 1866, kRangeCancel = 1867;
