// JSON written straight into a text, member after member, with no tree in between: what
// `generate --format json` prints for each progression. The bytes are those of
// nlohmann::json::dump() with no indentation and invalid UTF-8 replaced: no spaces, strings in
// UTF-8 as they are (a byte that is none becomes U+FFFD), the control characters escaped.
#pragma once

#include "model/Text.h"

#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace varto::cli {

class CJsonWriter {
public:
    explicit CJsonWriter(std::string& out) : m_out(out) {}

    void BeginObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void BeginArray() { Open('['); }
    void EndArray() { Close(']'); }

    // The name of the next member of an object.
    void Key(std::string_view name) {
        Separate();
        String(name);
        m_out += ':';
        m_first = true;
    }

    void Value(std::string_view text) {
        Separate();
        String(text);
    }
    void Value(const char* text) { Value(std::string_view(text)); }
    void Value(bool b) {
        Separate();
        m_out += b ? "true" : "false";
    }
    template <std::integral T>
    requires(!std::same_as<T, char>) void Value(T number) {
        Separate();
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, Widen(number)).ptr;
        m_out.append(digits, end);
    }

    // A number with a fraction, as nlohmann writes it: the shortest text that reads back the
    // same, ".0" after a whole number, null for what is not finite.
    void Number(double number) {
        Separate();
        if (!std::isfinite(number)) {
            m_out += "null";
            return;
        }
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        const std::string_view text(digits, static_cast<std::size_t>(end - digits));
        m_out += text;
        if (text.find_first_of(".e") == std::string_view::npos)
            m_out += ".0";
    }

    template <typename T> void Member(std::string_view name, const T& value) {
        Key(name);
        Value(value);
    }
    void Member(std::string_view name, const char* text) {
        Key(name);
        Value(text);
    }
    // An array member from a fixed array of numbers.
    template <typename T, std::size_t N>
    requires(!std::same_as<T, char>) void Member(std::string_view name, const T (&values)[N]) {
        Key(name);
        BeginArray();
        for (const T& v : values)
            Value(v);
        EndArray();
    }

private:
    // Characters (char, char8_t) are not numbers here; small integers such as std::uint8_t
    // are, as nlohmann prints them.
    template <std::integral T> static auto Widen(T n) {
        if constexpr (std::signed_integral<T>)
            return static_cast<long long>(n);
        else
            return static_cast<unsigned long long>(n);
    }

    static bool IsAscii(std::string_view text) {
        for (const char ch : text)
            if (static_cast<unsigned char>(ch) >= 0x80)
                return false;
        return true;
    }

    void Separate() {
        if (!m_first)
            m_out += ',';
        m_first = false;
    }
    void Open(char bracket) {
        Separate();
        m_out += bracket;
        m_first = true;
    }
    void Close(char bracket) {
        m_out += bracket;
        m_first = false;
    }

    void String(std::string_view text) {
        static constexpr char kHex[] = "0123456789abcdef";
        // Bytes that are no UTF-8 (a file name in another encoding) become U+FFFD.
        std::string valid;
        if (!IsAscii(text)) {
            valid = ValidUtf8(text);
            text = valid;
        }
        m_out += '"';
        std::size_t plain = 0; // start of the run of characters copied as they are
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c >= 0x20 && c != '"' && c != '\\')
                continue;
            m_out.append(text.data() + plain, i - plain);
            plain = i + 1;
            switch (c) {
            case '"':
                m_out += "\\\"";
                break;
            case '\\':
                m_out += "\\\\";
                break;
            case '\b':
                m_out += "\\b";
                break;
            case '\f':
                m_out += "\\f";
                break;
            case '\n':
                m_out += "\\n";
                break;
            case '\r':
                m_out += "\\r";
                break;
            case '\t':
                m_out += "\\t";
                break;
            default:
                m_out += "\\u00";
                m_out += kHex[c >> 4];
                m_out += kHex[c & 0xF];
            }
        }
        m_out.append(text.data() + plain, text.size() - plain);
        m_out += '"';
    }

    std::string& m_out;
    bool m_first = true; // nothing written yet at this level: no comma before the next item
};

} // namespace varto::cli
