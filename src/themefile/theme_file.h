// The theme file: 25 tokens, the document's text fields, CR LF after each but the last.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "document/theme_document.h"

// Any thread. The exact bytes of a theme file (80 bytes for the default theme).
std::string ThemeFileText(const ThemeDocument& doc);

// Window thread. Replaces `path` whole or not at all, as files/atomic_file.h writes any file
// (links, modes, read-only files, temporaries). False with `error` set to one line naming the
// path and the cause; the previous file is then untouched.
bool WriteThemeFile(const ThemeDocument& doc, const std::string& path, std::string* error = nullptr);

// A theme is under 1 KiB; only its first 1 MiB is read, and what lies beyond counts as the end
// of the file, so a huge file without white space answers at once.
inline constexpr std::size_t kThemeReadLimit = 1 << 20;

// Any thread. Reads tokens from the first kThemeReadLimit bytes into a fresh document (themeName
// stays null): white space as isspace counts it separates tokens; token k fills field k, truncated to its capacity (the rest of an
// over-long token is dropped); a NUL byte ends that field's text; missing tokens leave empty
// fields; everything after the 25th token is ignored.
ThemeDocument ReadThemeText(std::string_view bytes);
// Window thread. The same from a file, read in pieces and only as far as the 25th token or the
// limit. False when the file cannot be opened for reading.
bool ReadThemeFile(const std::string& path, ThemeDocument& out);

// Any thread. The theme name from a file title: up to the first ".txt", else up to the first case-insensitive
// ".txt", else the whole title; at most 99 bytes, cut on a UTF-8 character boundary.
void ThemeNameFromTitle(std::string_view title, ThemeName& name);
