/*
 * Converts between single-byte terminal text and UTF-8 using a table indexed by byte minus 0x80.
 * DecodeTerminalText looks up each high byte in a given table, writes the result with AppendUtf8
 * and replaces control codes with '?'. EncodeTerminalText goes the other way: it searches the
 * Windows1250() table for each two- or three-byte UTF-8 character and copies everything else
 * through unchanged. Utf8CharacterAt is a separate, stricter decoder that reads one character.
 */
#include "link/windows_1250.h"

#include <algorithm>

const CodePageTable& Windows1250()
{
    // Entry i is the code point for byte 0x80 + i. Zero entries decode to '?' and are never
    // matched when encoding.
    static constexpr CodePageTable kTable{
        0x20AC, 0,      0x201A, 0,      0x201E, 0x2026, 0x2020, 0x2021, 0,      0x2030, 0x0160,
        0x2039, 0x015A, 0x0164, 0x017D, 0x0179, 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0,      0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0,
        0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB,
        0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6,
        0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1,
        0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A,
        0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
        0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2,
        0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED,
        0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159,
        0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
    };
    return kTable;
}

void AppendUtf8(std::string& out, char32_t c)
{
    // Picks the shortest UTF-8 form by range; for example 0xE9 gives 0xC3 0xA9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// at must be below text.size(). Returns the code point and the bytes consumed; any malformed
// sequence gives U+FFFD with length 1, so callers step one byte and resync.
std::pair<char32_t, std::size_t> Utf8CharacterAt(std::string_view text, std::size_t at)
{
    constexpr std::pair<char32_t, std::size_t> kNone{0xFFFD, 1};
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return {lead, 1};
    // Bare continuation bytes, 0xC0, 0xC1 and leads above 0xF4 get length 0, because they only
    // start invalid or out-of-range forms.
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || length > text.size() - at)
        return kNone;
    // Keeps the payload bits of the lead: the mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    char32_t point = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return kNone;
        point = (point << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and points past Unicode are no characters.
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kLeast[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return kNone;
    return {point, length};
}

std::string DecodeTerminalText(std::string_view bytes, const CodePageTable& codePage)
{
    std::string text;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes below 0x80 stand for themselves; byte 0x85, for example, reads codePage[5].
        const char32_t decoded = b < 0x80 ? b : codePage[b - 0x80];
        // Control codes, DEL and zero table entries become '?'.
        if (decoded < 0x20 || decoded == 0x7F)
            text += '?';
        else
            AppendUtf8(text, decoded);
    }
    return text;
}

std::string EncodeTerminalText(std::string_view utf8)
{
    const CodePageTable& table = Windows1250();
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // Two- and three-byte sequences hold every character of the table.
        const std::size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 1;
        char32_t point = 0;
        // A sequence cut off at the end of the input is copied raw.
        bool valid = length > 1 && i + length <= utf8.size();
        if (valid) {
            point = lead & (length == 2 ? 0x1F : 0x0F);
            for (std::size_t k = 1; k < length; ++k) {
                const auto next = static_cast<unsigned char>(utf8[i + k]);
                valid = valid && (next & 0xC0) == 0x80;
                point = (point << 6) | (next & 0x3F);
            }
        }
        const auto* found = valid ? std::find(table.begin(), table.end(), point) : table.end();
        // The 0x80 floor stops overlong forms such as 0xC0 0x80, which decode to 0, from matching
        // a zero entry.
        if (point >= 0x80 && found != table.end()) {
            // The entry's offset gives the byte, so entry 5 becomes 0x85.
            bytes += static_cast<char>(0x80 + (found - table.begin()));
            i += length;
        } else {
            // Unmatched characters advance one byte at a time, so their UTF-8 bytes reach the
            // output unchanged.
            bytes += utf8[i];
            ++i;
        }
    }
    return bytes;
}
