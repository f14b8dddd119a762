/*
 * Defines the dialogs' controls as constant tables and the templates that point at them. Small
 * constexpr helpers fill in the flags each kind of control shares, so a table row shows only id,
 * text and place. The ids are a contract with the rule code: chord_rules computes offsets from
 * them, choice_rules maps them to stored values, and RelatedKeyName reads a radio's text through
 * its id. A changed id or label therefore has to be checked against those users too.
 */
#include <array>

#include "document/letters.h"
#include "rules/chord_rules.h"
#include "rules/dialog_template.h"

namespace {

// Any thread (constant data).
constexpr DialogControl Group(int id, const char* text, int x, int y, int w, int h) {
    // A group box is only a frame. Its groupStart is false, and which radios exclude each other
    // depends on the radios' own flags.
    return {DialogControlKind::GroupBox, id, text, x, y, w, h, false, false, false};
}
constexpr DialogControl Radio(int id, const char* text, int x, int y, int w, int h,
                              bool startsGroup = false) {
    // By default a radio joins the group opened by the last radio that started one, so table order
    // matters even where the position on screen does not.
    return {DialogControlKind::Radio, id, text, x, y, w, h, startsGroup, false, false};
}
constexpr DialogControl Button(int id, const char* text, int x, int y, bool isDefault = false) {
    // Push buttons share one size, 50 x 14 units, and are tab stops.
    return {DialogControlKind::PushButton, id, text, x, y, 50, 14, false, true, isDefault};
}
constexpr DialogControl ValueLabel(int id, int x, int y, int w, int h) {
    return {DialogControlKind::Label, id, "", x, y, w, h, true, false, false};
}
constexpr DialogControl ScrollBar(int id, int x, int y, int w, int h) {
    return {DialogControlKind::HorizontalScrollBar, id, "", x, y, w, h, false, false, false};
}
constexpr DialogControl List(int id, int x, int y, int w, int h) {
    return {DialogControlKind::ListBox, id, "", x, y, w, h, false, true, false};
}

constexpr DialogControl kChordControls[] = {
    Group(1338, "関係調", 19, 14, 92, 140),
    Group(1339, "和音", 116, 14, 92, 140),
    Group(1340, "ベース音", 213, 14, 92, 140),
    Radio(1302, "主調", 24, 29, 61, 10, true),
    Radio(1303, "属調", 24, 44, 61, 10),
    Radio(1304, "下属調", 24, 59, 61, 10),
    Radio(1305, "平行調", 24, 74, 61, 10),
    Radio(1306, "属調平行調", 24, 89, 61, 10),
    Radio(1307, "下属調平行調", 24, 104, 64, 10),
    Radio(1308, "同主調", 24, 119, 61, 10),
    // The single-character Roman numerals U+2160-U+2166; the seventh radios add an ASCII 7.
    Radio(1309, "\u2160", 121, 29, 39, 10, true),
    Radio(1310, "\u2161", 121, 44, 39, 10),
    Radio(1311, "\u2162", 121, 59, 39, 10),
    Radio(1312, "\u2163", 121, 74, 39, 10),
    Radio(1313, "\u2164", 121, 89, 39, 10),
    Radio(1314, "\u2165", 121, 104, 39, 10),
    Radio(1315, "\u2166", 121, 119, 39, 10),
    Radio(1316, "\u21607", 165, 29, 39, 10),
    Radio(1317, "\u21617", 165, 44, 39, 10),
    Radio(1318, "\u21627", 165, 59, 39, 10),
    Radio(1319, "\u21637", 165, 74, 39, 10),
    Radio(1320, "\u21647", 165, 89, 39, 10),
    Radio(1321, "\u21657", 165, 104, 39, 10),
    Radio(1322, "\u21667", 165, 119, 39, 10),
    Radio(1323, "第一転回形", 218, 29, 80, 10, true),
    Radio(1324, "第\u30cb転回形", 218, 44, 80, 10),  // katakana ni, not the kanji two
    Radio(1325, "第三転回形", 218, 59, 80, 10),
    Radio(1326, "転回無し", 218, 74, 80, 10),
    Radio(kClearRadio, "クリア", 121, 161, 40, 10, true),
    Button(kChordCancel, "Cancel", 255, 159),
    Button(kChordOk, "OK", 200, 159),
};

// Only radio 1443 starts a group, so both columns are one choice of 24 keys; the buttons and the
// second box between the radios do not split it. The y value sets the row, not the table order:
// 1456 comes early in the table but stands at the bottom, at y 194. Each label must agree with the
// value of its id in kKeyRadios.
constexpr DialogControl kKeyControls[] = {
    Group(1470, "長調", 19, 14, 55, 200),  Radio(1443, "ハ", 24, 29, 40, 10, true),
    Radio(1444, "ト", 24, 44, 40, 10),     Radio(1445, "ニ", 24, 59, 40, 10),
    Radio(1446, "イ", 24, 74, 40, 10),     Radio(1447, "ホ", 24, 89, 40, 10),
    Radio(1448, "ロ", 24, 104, 40, 10),    Radio(1456, "ヘ", 24, 194, 40, 10),
    Button(kKeyCancel, "Cancel", 89, 219), Button(kKeyOk, "OK", 30, 219),
    Radio(1457, "嬰ヘ", 24, 119, 40, 10),  Radio(1450, "嬰ハ", 24, 134, 40, 10),
    Radio(1451, "変イ", 24, 149, 40, 10),  Radio(1452, "変ホ", 24, 164, 40, 10),
    Radio(1453, "変ロ", 24, 179, 40, 10),  Group(1471, "短調", 84, 14, 55, 200),
    Radio(1458, "イ", 89, 29, 40, 10),     Radio(1459, "ホ", 89, 44, 40, 10),
    Radio(1460, "ロ", 89, 59, 40, 10),     Radio(1461, "嬰ヘ", 89, 74, 40, 10),
    Radio(1462, "嬰ハ", 89, 89, 40, 10),   Radio(1463, "嬰ト", 89, 104, 40, 10),
    Radio(1464, "嬰ニ", 89, 119, 40, 10),  Radio(1465, "嬰イ", 89, 134, 40, 10),
    Radio(1466, "ヘ", 89, 149, 40, 10),    Radio(1467, "ハ", 89, 164, 40, 10),
    Radio(1468, "ト", 89, 179, 40, 10),    Radio(1469, "ニ", 89, 194, 40, 10),
};

// The index passed to MeterRadioId ties each label to its meter, so the rows may be out of index
// order, as "6 / 8" (3) and "6 / 4" (2) are. Indices 0-9 take ids 1503-1512, and an index 10 would
// take 1518, after the buttons. The three boxes share one radio group. The radio table in
// choice_rules grows with kMeterCount by itself, but a new meter needs its row added here by hand.
constexpr DialogControl kMeterControls[] = {
    Button(kMeterOk, "OK", 83, 177, true),  Button(kMeterCancel, "Cancel", 138, 177),
    Group(kFirstMeterGroup, "2拍子", 19, 18, 53, 145),
    Group(kFirstMeterGroup + 1, "3拍子", 77, 18, 53, 145),
    Group(kFirstMeterGroup + 2, "4拍子", 135, 18, 53, 145),
    Radio(MeterRadioId(0), "2 / 2", 24, 32, 38, 10, true),
    Radio(MeterRadioId(1), "2 / 4", 24, 47, 38, 10),
    Radio(MeterRadioId(3), "6 / 8", 24, 92, 38, 10),
    Radio(MeterRadioId(2), "6 / 4", 24, 107, 38, 10),
    Radio(MeterRadioId(4), "3 / 2", 82, 32, 38, 10),
    Radio(MeterRadioId(5), "3 / 4", 82, 47, 38, 10),
    Radio(MeterRadioId(6), "3 / 8", 82, 62, 38, 10),
    Radio(MeterRadioId(7), "9 / 8", 82, 92, 38, 10),
    Radio(MeterRadioId(8), "4 / 4", 140, 32, 38, 10),
    Radio(MeterRadioId(9), "12 / 8", 140, 92, 38, 10),
};

// The label's id 1607 is written as a number and has to stay equal to kTempoLabel. Its text starts
// empty.
constexpr DialogControl kTempoControls[] = {
    Button(kTempoOk, "OK", 42, 76, true),
    Button(kTempoCancel, "Cancel", 94, 76),
    ValueLabel(1607, 83, 23, 19, 8),
    ScrollBar(kTempoScrollBar, 5, 42, 176, 11),
};

// Same layout as the tempo dialog but with its own ids; 1611 has to stay equal to kVelocityLabel.
constexpr DialogControl kVelocityControls[] = {
    Button(kVelocityOk, "OK", 42, 76, true),
    Button(kVelocityCancel, "Cancel", 94, 76),
    ValueLabel(1611, 83, 23, 19, 8),
    ScrollBar(kVelocityScrollBar, 5, 42, 176, 11),
};

constexpr DialogControl kInstrumentControls[] = {
    Button(kInstrumentOk, "OK", 76, 179, true),
    Button(kInstrumentCancel, "Cancel", 131, 179),
    List(kInstrumentList, 5, 5, 176, 169),
};

// Ordered by letter, then octave, so a name's index is 8 * letter + octave: "A4" is at 8 * 5 + 4 =
// 44. RangeRadios uses the same order for its values.
constexpr const char* kRangeNames[56] = {
    "C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "D0", "D1", "D2", "D3", "D4", "D5",
    "D6", "D7", "E0", "E1", "E2", "E3", "E4", "E5", "E6", "E7", "F0", "F1", "F2", "F3",
    "F4", "F5", "F6", "F7", "G0", "G1", "G2", "G3", "G4", "G5", "G6", "G7", "A0", "A1",
    "A2", "A3", "A4", "A5", "A6", "A7", "B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7",
};

// Per letter a group box and its eight octave radios.
constexpr std::array<DialogControl, 2 + 7 * 9> MakeRangeControls() {
    // Two buttons, then seven letters with one box and eight radios each: 2 + 7 * 9 = 65 entries,
    // which the loops fill exactly.
    std::array<DialogControl, 2 + 7 * 9> controls{};
    controls[0] = Button(kRangeOk, "OK", 324, 149, true);
    controls[1] = Button(kRangeCancel, "Cancel", 379, 149);
    std::size_t n = 2;
    for (int letter = 0; letter < 7; ++letter) {
        controls[n++] = Group(1868 + letter, kLetterNames[letter], 5 + 62 * letter, 5, 52, 139);
        for (int octave = 0; octave < 8; ++octave) {
            // Letter 5, octave 4 gives radio 1854 at x 12 + 310 = 322 and y 19 + 60 = 79. Only the
            // very first radio opens a group, so all 56 notes exclude one another across the seven
            // boxes. The radios end at id 1865, just below the OK button's 1866.
            controls[n++] =
                Radio(1810 + 8 * letter + octave, kRangeNames[8 * letter + octave],
                      12 + 62 * letter, 19 + 15 * octave, 38, 10, letter == 0 && octave == 0);
        }
    }
    return controls;
}

constexpr std::array<DialogControl, 2 + 7 * 9> kRangeControls = MakeRangeControls();

}  // namespace

// A const object at namespace scope is local to its file unless declared extern before, so these
// definitions need the declarations in dialog_template.h to be seen by other files. Each template
// holds a span, not a copy, and the tables it views last for the whole program.
const DialogTemplate kChordTemplate{"IDD_CHORD", "コード選択", 323, 182, kChordControls};
const DialogTemplate kKeyTemplate{"IDD_KEY", "調選択", 157, 246, kKeyControls};
const DialogTemplate kMeterTemplate{"IDD_BEAT", "拍子選択", 209, 196, kMeterControls};
const DialogTemplate kTempoTemplate{"IDD_BPM", "BPM設定", 186, 95, kTempoControls};
const DialogTemplate kInstrumentTemplate{"IDD_SOUND", "音色選択", 186, 198, kInstrumentControls};
// The width leaves room for seven columns: the last box starts at 5 + 62 * 6 = 377 and ends at
// 429.
const DialogTemplate kRangeTemplate{"IDD_DIST", "音程選択", 435, 168, kRangeControls};
const DialogTemplate kVelocityTemplate{"IDD_VELO", "音量設定", 186, 95, kVelocityControls};
