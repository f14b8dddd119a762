// The Japanese Gothic faces the window and the dialogs ask for by name are not installed on this
// platform; the program maps those names to an installed Japanese Gothic face, so that kana,
// kanji and Latin letters all come from one font.
#pragma once

// The label font of the main window and the dialog font.
inline constexpr const char* kLabelFaceName = "ＭＳＰ ゴシック";
inline constexpr const char* kDialogFaceName = "ＭＳ Ｐゴシック";

// Window thread, once, after the QApplication exists and before any widget is made.
void InstallFontSubstitutions();
