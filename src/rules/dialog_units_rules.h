// Dialog units: control positions and sizes are given in quarters of the dialog font's average
// letter width and eighths of its height, and turned into pixels the way the window system does.
#pragma once

struct DialogBaseUnits {
    int x;  // pixels per 4 horizontal dialog units
    int y;  // pixels per 8 vertical dialog units
};

// Any thread. From the total advance of "A".."Z" followed by "a".."z" and the font's height:
// x = (total / 26 + 1) / 2, y = height (integer division throughout).
DialogBaseUnits BaseUnitsFromMetrics(int lettersWidth, int fontHeight);

// Any thread. value * numerator / denominator rounded to the nearest integer, halves away from
// zero; a zero denominator gives -1.
int MulDiv(int value, int numerator, int denominator);

// Any thread.
int DialogUnitsToPixelsX(int dialogUnits, DialogBaseUnits base);
int DialogUnitsToPixelsY(int dialogUnits, DialogBaseUnits base);
