/*
 * Holds the ten meters as constants, each pointing to the arpeggio row for its measure. Meters
 * with equally many eighths share a row, so editing one row changes every meter that points to it.
 * The table is checked while compiling, and MeterAt is the way in.
 */
#include "document/meters.h"

namespace {

// Entries past `steps` are filled with zeros, so a row has to list as many values as it has steps.
constexpr PatternRow kDuple8 = {  // 2/2 and 4/4
    8,
    {0, 2, 0, 1, 0, 2, 1, 0},
    {0, 0, 20, 40, 0, 20, 40, 20},
    {-12, -12, 0, 0, 12, 0, 0, 0}};
constexpr PatternRow kDuple4 = {  // 2/4
    4,
    {0, 2, 1, 0},
    {0, 20, 40, 0},
    {-12, -12, 0, 12}};
constexpr PatternRow kTwelve = {  // 6/4, 3/2 and 12/8
    12,
    {0, 2, 0, 0, 2, 1, 0, 2, 0, 0, 2, 1},
    {0, 0, 20, 0, 20, 40, 0, 0, 20, 0, 20, 40},
    {-12, -12, 0, 12, 0, 0, -12, -12, 0, 12, 0, 0}};
constexpr PatternRow kSix = {  // 6/8 and 3/4
    6,
    {0, 2, 0, 0, 2, 1},
    {0, 0, 20, 0, 20, 40},
    {-12, -12, 0, 12, 0, 0}};
constexpr PatternRow kThree = {  // 3/8
    3,
    {0, 1, 2},
    {0, 20, 0},
    {-12, 0, 0}};
constexpr PatternRow kNine = {  // 9/8
    9,
    {0, 1, 2, 0, 1, 2, 0, 2, 1},
    {0, 0, 20, 0, 20, 40, 0, 40, 20},
    {-12, -12, -12, 0, 0, 0, 12, 0, 0}};

// The meter field stores an index into this table, so the order matters: the default text "8"
// means 4 / 4.
constexpr Meter kMeters[kMeterCount] = {
    {"2 / 2", 2, 2, 2, 4, &kDuple8}, {"2 / 4", 2, 4, 2, 2, &kDuple4},
    {"6 / 4", 6, 4, 2, 6, &kTwelve}, {"6 / 8", 6, 8, 2, 3, &kSix},
    {"3 / 2", 3, 2, 3, 4, &kTwelve}, {"3 / 4", 3, 4, 3, 2, &kSix},
    {"3 / 8", 3, 8, 3, 1, &kThree},  {"9 / 8", 9, 8, 3, 3, &kNine},
    {"4 / 4", 4, 4, 4, 2, &kDuple8}, {"12 / 8", 12, 8, 4, 3, &kTwelve},
};

// Each row's steps are the eighths of its measure, and the beats fill the measure.
constexpr bool Consistent() {
    for (const Meter& m : kMeters) {
        // For 6 / 8 this is 6 * 8 / 8 = 6, which matches kSix and 2 beats of 3 eighths.
        const int eighths = m.numerator * 8 / m.denominator;
        if (m.pattern->steps != eighths || m.beatsPerMeasure * m.eighthsPerBeat != eighths)
            return false;
    }
    return true;
}
static_assert(Consistent());

}  // namespace

const Meter* MeterAt(int meter) {
    return meter >= 0 && meter < kMeterCount ? &kMeters[meter] : nullptr;
}
