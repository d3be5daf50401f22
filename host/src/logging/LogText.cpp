/*
 * Makes a message fit on one log line by copying it byte by byte, replacing control characters and
 * Unicode line breaks with visible escapes and cutting long input at a character boundary.
 */
#include "logging/LogText.h"

#include <cstdio>

namespace lumora::log {

namespace {

// Four characters and the terminating null fill the buffer: byte 0x1b becomes "\x1b".
void appendHex(std::string &out, unsigned char c) {
    char buf[5];
    std::snprintf(buf, sizeof buf, "\\x%02x", c);
    out += buf;
}

}  // namespace

// maxBytes limits the input that is read, not the result: escapes and the cut notice can make the
// output longer.
std::string escapedForLog(std::string_view text, std::size_t maxBytes) {
    std::size_t end = text.size() > maxBytes ? maxBytes : text.size();
    // Back to the start of a UTF-8 sequence, so the cut never splits one.
    if (end < text.size())
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
    std::string out;
    out.reserve(end + 16);
    for (std::size_t i = 0; i < end; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: appendHex(out, c);
            }
            continue;
        }
        // C1 controls (U+0080..U+009F) and the line and paragraph separators.
        if (c == 0xc2 && i + 1 < end) {
            const auto d = static_cast<unsigned char>(text[i + 1]);
            if (d >= 0x80 && d <= 0x9f) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(d));
                out += buf;
                ++i;
                continue;
            }
        }
        // U+2028 and U+2029 are the bytes e2 80 a8 and e2 80 a9. The bound on i keeps the
        // lookahead within the part that is kept.
        if (c == 0xe2 && i + 2 < end && static_cast<unsigned char>(text[i + 1]) == 0x80) {
            const auto e = static_cast<unsigned char>(text[i + 2]);
            if (e == 0xa8 || e == 0xa9) {
                out += e == 0xa8 ? "\\u2028" : "\\u2029";
                i += 2;
                continue;
            }
        }
        out += char(c);
    }
    // Gives the size of the whole message, not of the part dropped.
    if (end < text.size()) out += " ... (" + std::to_string(text.size()) + " bytes, cut)";
    return out;
}

}  // namespace lumora::log
