// The main window's face as data: the child controls in the order they are created, and the
// labels the window paints itself. Positions and sizes are client-area pixels.
#pragma once

#include <functional>
#include <iterator>

class QCheckBox;
class QWidget;
class CellLabel;

enum class ControlKind {
    ChordCell,   // framed static text, centred, reports clicks
    ValueCell,   // the same, left-aligned
    CheckBox,    // toggles itself when clicked, no text
    PushButton,  // text centred vertically
};

struct ControlPlace {
    int id;
    ControlKind kind;
    const char* text;  // UTF-8, the text at creation
    int x, y, width, height;
};

// The command ids of the controls.
enum CommandId : int {
    kFirstChordCell = 1001,  // 1001 + p shows playing position p
    kLastChordCell = 1016,
    kKeyCell = 1017,
    kMeterCell = 1018,
    kTempoCell = 1019,
    kThemeCell = 1020,
    kBassProgramCell = 1021,
    kTrebleProgramCell = 1022,
    kArpeggioCheckBox = 1023,
    kRangeCell = 1024,
    kTrebleVelocityCell = 1025,
    kBassVelocityCell = 1026,
    kSaveButton = 1200,
    kPlayButton = 1201,
    kStopButton = 1202,
    kBassProgramUp = 3000,
    kBassProgramDown = 3001,
    kTrebleProgramUp = 3002,
    kTrebleProgramDown = 3003,
};

// Any thread. The SlotCode (10 x measure + half) of chord cell `id`.
constexpr int ChordCellSlotCode(int id) {
    const int position = id - kFirstChordCell;
    return 10 * (position / 2 + 1) + position % 2;
}

inline constexpr ControlPlace kMainControls[] = {
    // Upper row of chord cells: measures 1 to 4, first and second half each.
    {kFirstChordCell + 0, ControlKind::ChordCell, "", 20, 20, 90, 28},
    {kFirstChordCell + 1, ControlKind::ChordCell, "", 120, 20, 90, 28},
    {kFirstChordCell + 2, ControlKind::ChordCell, "", 220, 20, 90, 28},
    {kFirstChordCell + 3, ControlKind::ChordCell, "", 320, 20, 90, 28},
    {kFirstChordCell + 4, ControlKind::ChordCell, "", 420, 20, 90, 28},
    {kFirstChordCell + 5, ControlKind::ChordCell, "", 520, 20, 90, 28},
    {kFirstChordCell + 6, ControlKind::ChordCell, "", 620, 20, 90, 28},
    {kFirstChordCell + 7, ControlKind::ChordCell, "", 720, 20, 90, 28},
    // Lower row: measures 5 to 8.
    {kFirstChordCell + 8, ControlKind::ChordCell, "", 20, 80, 90, 28},
    {kFirstChordCell + 9, ControlKind::ChordCell, "", 120, 80, 90, 28},
    {kFirstChordCell + 10, ControlKind::ChordCell, "", 220, 80, 90, 28},
    {kFirstChordCell + 11, ControlKind::ChordCell, "", 320, 80, 90, 28},
    {kFirstChordCell + 12, ControlKind::ChordCell, "", 420, 80, 90, 28},
    {kFirstChordCell + 13, ControlKind::ChordCell, "", 520, 80, 90, 28},
    {kFirstChordCell + 14, ControlKind::ChordCell, "", 620, 80, 90, 28},
    {kFirstChordCell + 15, ControlKind::ChordCell, "", 720, 80, 90, 28},
    {kKeyCell, ControlKind::ValueCell, "", 120, 160, 80, 28},
    {kMeterCell, ControlKind::ValueCell, "", 420, 160, 80, 28},
    {kTempoCell, ControlKind::ValueCell, "", 720, 160, 80, 28},
    {kBassProgramCell, ControlKind::ValueCell, "", 120, 200, 80, 28},
    {kTrebleProgramCell, ControlKind::ValueCell, "", 420, 200, 80, 28},
    {kThemeCell, ControlKind::ValueCell, "", 120, 250, 680, 28},
    {kArpeggioCheckBox, ControlKind::CheckBox, "", 720, 209, 13, 13},
    {kRangeCell, ControlKind::ValueCell, "", 120, 300, 80, 28},
    {kTrebleVelocityCell, ControlKind::ValueCell, "", 350, 300, 50, 28},
    {kBassVelocityCell, ControlKind::ValueCell, "", 450, 300, 50, 28},
    {kSaveButton, ControlKind::PushButton, "保存", 520, 300, 80, 28},
    {kPlayButton, ControlKind::PushButton, "再生", 620, 300, 80, 28},
    {kStopButton, ControlKind::PushButton, "停止", 720, 300, 80, 28},
    {kBassProgramUp, ControlKind::PushButton, "+", 200, 200, 20, 28},
    {kBassProgramDown, ControlKind::PushButton, "-", 220, 200, 20, 28},
    {kTrebleProgramUp, ControlKind::PushButton, "+", 500, 200, 20, 28},
    {kTrebleProgramDown, ControlKind::PushButton, "-", 520, 200, 20, 28},
};
inline constexpr int kMainControlCount = static_cast<int>(std::size(kMainControls));

struct PaintedLabel {
    const char* text;  // UTF-8; "：" is the full-width colon
    int x, y;          // top-left corner of the text
};

inline constexpr PaintedLabel kPaintedLabels[] = {
    {"調：", 20, 165},     {"拍子：", 320, 165},   {"BPM：", 620, 165},
    {"低音部：", 20, 205}, {"高音部：", 320, 205}, {"アルペジオ：", 620, 205},
    {"テーマ：", 20, 255}, {"音域：", 20, 305},    {"音量：", 220, 305},
    {"高：", 320, 305},    {"低：", 420, 305},
};

// The controls once made, in table order; every one carries its id as the property "commandId".
struct MainControls {
    QWidget* byIndex[kMainControlCount] = {};
    QCheckBox* arpeggio = nullptr;

    // Window thread. Null for an id that is not in the table.
    QWidget* control(int id) const;
    CellLabel* cell(int id) const;
};

// Window thread. Makes every control of kMainControls on `window`, in table order, and wires each
// one's click to `onCommand(id)`.
void CreateMainControls(QWidget* window, MainControls& controls,
                        const std::function<void(int)>& onCommand);
