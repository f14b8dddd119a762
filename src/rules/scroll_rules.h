// The tempo and velocity dialogs move a working value by the scroll bar's requests; the value is
// brought back into the scale by the scale's own rule after every request.
#pragma once

#include <cstdint>

#include "document/theme_document.h"

// Request codes of a horizontal scroll bar.
enum class ScrollRequest : int {
    LineLeft = 0,
    LineRight = 1,
    PageLeft = 2,
    PageRight = 3,
    ThumbPosition = 4,  // drag released
    ThumbTrack = 5,     // while dragging; carries the thumb's position
    LeftEnd = 6,
    RightEnd = 7,
    EndScroll = 8,
};

enum class OutOfRange {
    Clamp,  // below 0 becomes 0, above the maximum the maximum
    Zero,   // anything outside 0..maximum becomes 0
};

struct ScrollScale {
    int maximum;
    OutOfRange outOfRange;
};

inline constexpr ScrollScale kTempoScale{500, OutOfRange::Clamp};
inline constexpr ScrollScale kVelocityScale{127, OutOfRange::Zero};

// Any thread. The scale's rule applied to any value (wide, so a step from a saturated stored
// value cannot overflow).
int BringIntoScale(const ScrollScale& scale, std::int64_t value);
// Any thread. The working value after one request: line +-1, page +-10, track := the thumb's
// position, every other request unchanged; then the scale's rule.
int ApplyScrollRequest(const ScrollScale& scale, int working, ScrollRequest request,
                       int thumbPosition);
