// A zero-terminated text in a buffer of fixed capacity. Every write truncates to the capacity
// (terminator included), so no writer can overflow a field of the theme document.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

template <std::size_t Capacity>
struct FixedText {
    static_assert(Capacity >= 1);
    static constexpr std::size_t capacity = Capacity;
    static constexpr std::size_t maxLength = Capacity - 1;

    char bytes[Capacity] = {};

    // Replaces the text; keeps at most maxLength bytes and stops at the first NUL of `text`.
    void set(std::string_view text) {
        std::size_t n = 0;
        while (n < text.size() && n < maxLength && text[n] != '\0') {
            bytes[n] = text[n];
            ++n;
        }
        std::memset(bytes + n, 0, Capacity - n);
    }
    const char* c_str() const { return bytes; }
    std::string_view view() const { return std::string_view(bytes, ::strnlen(bytes, Capacity)); }
    bool operator==(std::string_view text) const { return view() == text; }
};
