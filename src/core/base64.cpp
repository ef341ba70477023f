/*
 * Converts bytes to Base64 and back using one 64-symbol alphabet. Encoding turns each three bytes
 * into four symbols and pads a short tail with "=". Decoding first checks the symbols, the padding
 * and the length. Only then does it rebuild the bytes six bits at a time, and any failure returns
 * an Error that names an offset, with no partial output.
 */
#include "base64.h"

#include "fill.h"

#include <array>

namespace vone::core {

namespace {

constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps each byte to its index in the alphabet, or to -1 for bytes outside it. A symbol is then
// tested with one lookup, and the table is built at compile time.
constexpr std::array<int, 256> make_decode_table()
{
    std::array<int, 256> table {};
    for (auto& value : table)
        value = -1;
    for (std::size_t i = 0; i < ALPHABET.size(); ++i)
        table[static_cast<unsigned char>(ALPHABET[i])] = static_cast<int>(i);
    return table;
}

constexpr auto DECODE = make_decode_table();

Error invalid_symbol(std::size_t offset, unsigned char byte)
{
    return Error { fill("Invalid symbol {}, offset {}.", static_cast<unsigned>(byte), offset) };
}

} // namespace

std::string base64_encode(std::string_view bytes)
{
    std::string out;
    // Every started group of three bytes yields four symbols, so 5 bytes reserve (5 + 2) / 3 * 4 =
    // 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    auto const at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Packs three bytes into 24 bits, which are read back as four 6-bit indices from the top.
        std::uint32_t const group = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
        out.push_back(ALPHABET[(group >> 18) & 63]);
        out.push_back(ALPHABET[(group >> 12) & 63]);
        out.push_back(ALPHABET[(group >> 6) & 63]);
        out.push_back(ALPHABET[group & 63]);
    }
    std::size_t const rest = bytes.size() - i;
    // A one-byte tail gives two symbols plus "==". For example, "M" (77) gives indices 19 and 16,
    // which encode as "TQ==".
    if (rest == 1) {
        std::uint32_t const group = at(i) << 16;
        out.push_back(ALPHABET[(group >> 18) & 63]);
        out.push_back(ALPHABET[(group >> 12) & 63]);
        out.append("==");
    } else if (rest == 2) {
        std::uint32_t const group = (at(i) << 16) | (at(i + 1) << 8);
        out.push_back(ALPHABET[(group >> 18) & 63]);
        out.push_back(ALPHABET[(group >> 12) & 63]);
        out.push_back(ALPHABET[(group >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

Result<std::string> base64_decode(std::string_view text)
{
    // Symbols run up to the first "="; only "=" may follow it.
    std::size_t const symbols = std::min(text.find('='), text.size());
    for (std::size_t i = 0; i < symbols; ++i) {
        auto const byte = static_cast<unsigned char>(text[i]);
        if (DECODE[byte] < 0)
            return invalid_symbol(i, byte);
    }
    for (std::size_t i = symbols; i < text.size(); ++i) {
        if (text[i] != '=')
            return invalid_symbol(symbols, '=');
    }
    // One symbol holds only 6 bits, less than a byte, so a symbol count that leaves remainder 1
    // can never be valid.
    if (symbols % 4 == 1)
        return Error { fill("Invalid input length: {}", symbols) };
    std::size_t const padding = text.size() - symbols;
    // Padding must bring the text to a multiple of four. For example, 6 symbols need exactly 2
    // "=", and 8 symbols need none.
    if (padding != (4 - symbols % 4) % 4)
        return Error { "Invalid padding" };

    std::string out;
    out.reserve(symbols / 4 * 3 + 2);
    std::uint32_t accumulator = 0;
    int bits = 0;
    // Each symbol adds 6 bits. Whenever 8 or more are held, the top byte is emitted and the
    // leftover bits stay at the bottom. For "TQ==", the 12 bits give one byte and leave 4 bits,
    // which must be zero.
    for (std::size_t i = 0; i < symbols; ++i) {
        accumulator = (accumulator << 6) | static_cast<std::uint32_t>(DECODE[static_cast<unsigned char>(text[i])]);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((accumulator >> bits) & 0xFF));
        }
    }
    // The bits of the last symbol that carry no byte must be zero, so each byte string has one form.
    if (bits > 0 && (accumulator & ((1u << bits) - 1)) != 0)
        return Error { fill("Invalid last symbol {}, offset {}.", static_cast<unsigned>(static_cast<unsigned char>(text[symbols - 1])), symbols - 1) };
    return out;
}

} // namespace vone::core
