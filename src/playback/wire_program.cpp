#include "playback/wire_program.h"

#include <climits>

// Any thread. A text below the int range reads as INT_MIN, which has no number below it (the
// output clamps it to 0 anyway).
int WireProgram(const FieldText& text) {
    const int program = TextToInt(text);
    return program > INT_MIN ? program - 1 : program;
}
