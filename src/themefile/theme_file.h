// The theme file: 25 tokens, the document's text fields, CR LF after each but the last.
#pragma once

#include <string>
#include <string_view>

#include "shell/engine.h"
#include "shell/theme_document.h"

// The exact bytes of a theme file (80 bytes for the default theme).
std::string ThemeFileText(const ThemeDocument& doc);

// Window thread. Replaces `path` atomically: writes a temporary file in the same folder, flushes
// and fsyncs it, renames it over the target. Returns false (with `error` set) on any failure; the
// previous file is then untouched and no temporary file is left behind.
bool WriteThemeFile(const ThemeDocument& doc, const std::string& path, std::string* error = nullptr);
// Window thread. The same replacement for any bytes.
bool WriteFileAtomically(const std::string& bytes, const std::string& path, std::string* error);

// Reads tokens from any bytes into a fresh document (themeName stays null): white space as isspace
// counts it separates tokens; token k fills field k, truncated to its capacity (the rest of an
// over-long token is dropped); a NUL byte ends that field's text; missing tokens leave empty
// fields; everything after the 25th token is ignored.
ThemeDocument ReadThemeText(std::string_view bytes);
// The same from a file, read in pieces and only as far as the 25th token. False when the file
// cannot be opened for reading.
bool ReadThemeFile(const std::string& path, ThemeDocument& out);

// The theme name from a file title: up to the first ".txt", else up to the first case-insensitive
// ".txt", else the whole title; at most 99 bytes, cut on a UTF-8 character boundary.
void ThemeNameFromTitle(std::string_view title, ThemeName& name);

// Window thread. The engine side of opening a theme: read the file into a fresh document, set the
// theme name, replace the document under the lock. False when the file cannot be opened (nothing
// changes). The caller then refreshes the display and sends WM_STOPPLAYBACK.
bool OpenThemeFile(Engine& engine, const std::string& path);
