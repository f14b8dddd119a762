// The scroll requests of the tempo and velocity dialogs.
#include "rules/scroll_rules.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Of the requests tested, only ThumbTrack takes its value from thumb; the others start from
// working, as the ThumbPosition case with thumb 20 and result 333 shows.
struct ScrollCase {
    const char* what;
    ScrollScale scale;
    int working;
    ScrollRequest request;
    int thumb;
    int expected;
};

// A line moves by 1 and a page by 10, and the limits apply to the result. Tempo stops at 0 and
// 500, but a velocity above 127 becomes 0: 120 + 10 = 130 gives 0, not 127.
TEST(ScrollRules, RequestsMoveTheWorkingValueWithinTheScale) {
    using R = ScrollRequest;
    // The step comes before the limit: -7 + 1 = -6 gives 0, whereas clamping first would give 1.
    // Stepping from INT_MAX or INT_MIN must therefore not overflow. Requests that don't move the
    // value still limit it, so a stored tempo of 600 comes back as 500.
    const ScrollCase cases[] = {
        {"tempo line right", kTempoScale, 120, R::LineRight, 120, 121},
        {"tempo line left", kTempoScale, 120, R::LineLeft, 120, 119},
        {"tempo page right to the end", kTempoScale, 495, R::PageRight, 495, 500},
        {"tempo page left", kTempoScale, 120, R::PageLeft, 120, 110},
        {"tempo line left at 0", kTempoScale, 0, R::LineLeft, 0, 0},
        {"tempo track", kTempoScale, 120, R::ThumbTrack, 333, 333},
        {"tempo thumb position keeps", kTempoScale, 333, R::ThumbPosition, 20, 333},
        {"tempo left end keeps", kTempoScale, 250, R::LeftEnd, 0, 250},
        {"tempo end of scrolling keeps", kTempoScale, 250, R::EndScroll, 0, 250},
        {"stored tempo 600 clamps", kTempoScale, 600, R::EndScroll, 500, 500},
        {"stored tempo -7 clamps", kTempoScale, -7, R::LineRight, 0, 0},
        {"saturated tempo", kTempoScale, INT_MAX, R::PageRight, 500, 500},
        {"saturated negative tempo", kTempoScale, INT_MIN, R::PageLeft, 0, 0},
        {"velocity 127 line right wraps to 0", kVelocityScale, 127, R::LineRight, 127, 0},
        {"velocity 126 line right", kVelocityScale, 126, R::LineRight, 126, 127},
        {"velocity 120 page right", kVelocityScale, 120, R::PageRight, 120, 0},
        {"velocity 5 page left", kVelocityScale, 5, R::PageLeft, 5, 0},
        {"velocity 0 line left", kVelocityScale, 0, R::LineLeft, 0, 0},
        {"velocity track", kVelocityScale, 127, R::ThumbTrack, 64, 64},
        {"stored velocity 200", kVelocityScale, 200, R::ThumbPosition, 127, 0},
        {"saturated velocity", kVelocityScale, INT_MAX, R::LineRight, 127, 0},
    };
    for (const ScrollCase& c : cases) {
        EXPECT_EQ(ApplyScrollRequest(c.scale, c.working, c.request, c.thumb), c.expected) << c.what;
    }
}

}  // namespace
