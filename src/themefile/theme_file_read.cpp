// Reading a theme: any bytes become 25 terminated texts, each within its field's capacity.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

#include "document/document_fields.h"
#include "themefile/theme_file.h"

namespace {

// White space as isspace counts it in the "C" locale; no other byte separates tokens, whatever
// the process locale says.
bool IsSeparator(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Fills a fresh document token by token from bytes that arrive in pieces.
struct TokenReader {
    ThemeDocument& doc;
    int token = 0;           // the token being read, or the next one to start
    bool inToken = false;    // the last byte seen belongs to a token
    std::size_t length = 0;  // bytes stored into the current token's field
    bool closed = false;     // the field took all it can (full, or a NUL ended its text)

    // Past the 25th token, or inside it once its field can take nothing more.
    bool done() const {
        return token >= kDocumentFieldCount ||
               (token == kDocumentFieldCount - 1 && inToken && closed);
    }

    // Reads as far as the piece goes or the 25th token ends.
    void Feed(const unsigned char* bytes, std::size_t size) {
        for (std::size_t i = 0; i < size && !done(); ++i) {
            const unsigned char c = bytes[i];
            if (IsSeparator(c)) {
                if (inToken) EndToken();
                continue;
            }
            if (!inToken) {
                inToken = true;
                length = 0;
                closed = false;
            }
            if (closed) continue;  // the rest of an over-long or NUL-ended token is dropped
            const FieldSlot field = FieldAt(doc, token);
            if (c == '\0') {
                // The text ends here; the bytes up to the next separator still belong to this
                // token.
                closed = true;
                continue;
            }
            field.bytes[length++] = static_cast<char>(c);
            if (length == field.maxLength) closed = true;
        }
    }

    // The end of the bytes ends a token that is still open.
    void Finish() {
        if (inToken) EndToken();
    }

    void EndToken() {
        inToken = false;
        ++token;
    }
};

}  // namespace

ThemeDocument ReadThemeText(std::string_view bytes) {
    ThemeDocument fresh;  // every field starts as an empty, fully zeroed text
    TokenReader reader{fresh};
    reader.Feed(reinterpret_cast<const unsigned char*>(bytes.data()),
                std::min(bytes.size(), kThemeReadLimit));
    reader.Finish();
    return fresh;
}

bool ReadThemeFile(const std::string& path, ThemeDocument& out) {
    // O_NONBLOCK keeps a FIFO from hanging the open; only regular files are themes (a device such
    // as /dev/zero would never end its first token).
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }

    ThemeDocument fresh;
    TokenReader reader{fresh};
    unsigned char piece[16 * 1024];
    bool failed = false;
    std::size_t left = kThemeReadLimit;
    while (!reader.done() && left > 0) {
        const ssize_t got = ::read(fd, piece, std::min(sizeof piece, left));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            failed = true;
            break;
        }
        if (got == 0) break;
        left -= static_cast<std::size_t>(got);
        reader.Feed(piece, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (failed) return false;  // a read error leaves the caller's document as it was
    reader.Finish();
    out = fresh;
    return true;
}
