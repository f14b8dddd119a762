// Saving a theme: the 25 tokens, CR LF after each but the last, written so that a failed or
// interrupted save never damages the file that was there before.
#include "document/document_fields.h"
#include "files/atomic_file.h"
#include "themefile/theme_file.h"

std::string ThemeFileText(const ThemeDocument& doc) {
    std::string text;
    for (int k = 0; k < kDocumentFieldCount; ++k) {
        text += FieldTextAt(doc, k);
        if (k + 1 < kDocumentFieldCount) text += "\r\n";
    }
    return text;
}

bool WriteThemeFile(const ThemeDocument& doc, const std::string& path, std::string* error) {
    std::string reason;
    if (WriteFileAtomically(path, ThemeFileText(doc), reason)) return true;
    if (error) *error = reason;
    return false;
}
