/*
 * Moves a scroll value by one request and brings the result back into its scale.
 */
#include "rules/scroll_rules.h"

int BringIntoScale(const ScrollScale& scale, std::int64_t value) {
    if (value >= 0 && value <= scale.maximum) return static_cast<int>(value);
    // Only a clamping scale gets past this line with a value above the maximum: 505 becomes 500
    // for the tempo, but 130 becomes 0 for the velocity.
    if (scale.outOfRange == OutOfRange::Zero || value < 0) return 0;
    return scale.maximum;
}

int ApplyScrollRequest(const ScrollScale& scale, int working, ScrollRequest request,
                       int thumbPosition) {
    std::int64_t value = working;
    switch (request) {
        case ScrollRequest::LineLeft:
            value -= 1;
            break;
        case ScrollRequest::LineRight:
            value += 1;
            break;
        case ScrollRequest::PageLeft:
            value -= 10;
            break;
        case ScrollRequest::PageRight:
            value += 10;
            break;
        case ScrollRequest::ThumbTrack:
            value = thumbPosition;
            break;
        // The value stays, yet still passes through the scale below, so an out-of-range working
        // value is corrected even here.
        default:
            break;
    }
    return BringIntoScale(scale, value);
}
