// Writing and reading the JSON of JSON Lines.
#include "collection/json_text.h"

#include <cstdio>
#include <tuple>

namespace mirnovet {

namespace {

// The length of the valid UTF-8 sequence at `at`, or 0.
std::size_t Utf8Length(std::string_view bytes, std::size_t at) {
  // `at` must lie inside `bytes`, since the lead byte is read without a check. The cast keeps
  // bytes from 0x80 up from turning negative where char is signed.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint32_t low = 0;
  // Leads C0 and C1 could only begin overlong forms, and F5 and above would pass U+10FFFF, so they
  // fall through to 0 with the stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    // `low` is the smallest code point that needs this many bytes; a smaller decoded value means
    // an overlong form.
    length = 2, low = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, low = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, low = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid, and this test keeps the loop below from
  // reading past it.
  if (at + length > bytes.size()) return 0;
  // The shift leaves the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
  // For C3 A9 that is 3, then 3 << 6 | 0x29 = 0xE9.
  std::uint32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(at + i) & 0x3F);
  }
  // No overlong form, no surrogate, nothing past U+10FFFF.
  if (code < low || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

void AppendEscape(std::string& out, unsigned code) {
  // Backslash, u, four digits and the terminator take seven bytes; the callers pass nothing above
  // 0xDCFF, so four digits are enough.
  char text[8];
  std::snprintf(text, sizeof text, "\\u%04x", code);
  out += text;
}

// Does not check for surrogates or the upper limit; Escape has sorted those out before calling.
// U+1F600 takes the last branch and gives F0 9F 98 80.
void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A cursor over one line, moving forward only. It holds a view, so the text must outlive it. After
// an error the position is wherever reading stopped, and parsing is not resumed from there.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  void SkipBlanks() {
    // A carriage return counts as a blank, so a line split at \n from a CRLF file still parses. A
    // line feed does not.
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  // Blanks are skipped even when the character does not match, which is harmless because the next
  // call would skip them too.
  bool Take(char c) {
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == c) return ++at_, true;
    return false;
  }
  bool AtEnd() {
    SkipBlanks();
    return at_ == text_.size();
  }
  char Peek() {
    SkipBlanks();
    return at_ < text_.size() ? text_[at_] : '\0';
  }

  // Appends to `out` without clearing it, so callers pass an empty string; on an error the part
  // read so far stays in it. Raw bytes from 0x80 up are copied without a UTF-8 check.
  JsonError String(std::string& out) {
    if (!Take('"')) return JsonError::kBadString;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return JsonError::kNone;
      if (static_cast<unsigned char>(c) < 0x20) return JsonError::kBadString;
      if (c != '\\') {
        out += c;
      } else if (!Escape(out)) {
        return JsonError::kBadString;
      }
    }
    return JsonError::kBadString;
  }

  JsonError Value(JsonValue& value) {
    // Peek also moves past blanks, and both the word tests and Integer rely on standing at the
    // value's first character.
    const char c = Peek();
    if (c == '"') {
      value.kind = JsonKind::kString;
      return String(value.text);
    }
    for (const auto& [word, kind, number] :
         {std::tuple{"true", JsonKind::kBool, 1}, std::tuple{"false", JsonKind::kBool, 0},
          std::tuple{"null", JsonKind::kNull, 0}}) {
      // What follows the word is not looked at here: in {"a":truex} the x is refused by
      // ParseJsonObject, which wants a comma or a brace.
      if (text_.substr(at_).starts_with(word)) {
        at_ += std::string_view(word).size();
        value.kind = kind;
        value.number = number;
        return JsonError::kNone;
      }
    }
    // Arrays, objects and unknown words end here too and become kBadValue, as they begin with no
    // digit.
    return Integer(value);
  }

 private:
  JsonError Integer(JsonValue& value) {
    const bool negative = at_ < text_.size() && text_[at_] == '-';
    if (negative) ++at_;
    const std::size_t start = at_;
    std::uint64_t magnitude = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      // Tested before multiplying: a magnitude that passes still fits after * 10 + 9, so the
      // unsigned arithmetic cannot wrap.
      if (magnitude > (UINT64_MAX - 9) / 10) return JsonError::kBadValue;
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(text_[at_++] - '0');
    }
    // No digits, as in a lone minus sign, is an error. The limit applies to the magnitude, so the
    // negation below cannot overflow and the lowest value accepted is -INT64_MAX.
    if (at_ == start || magnitude > static_cast<std::uint64_t>(INT64_MAX)) {
      return JsonError::kBadValue;
    }
    // Without this test 1.5 would be read as 1 and the rest reported as kNotAnObject instead of
    // kBadValue.
    if (at_ < text_.size() && (text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E')) {
      return JsonError::kBadValue;
    }
    value.kind = JsonKind::kNumber;
    value.number =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return JsonError::kNone;
  }

  bool Hex4(std::uint32_t& code) {
    if (at_ + 4 > text_.size()) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      code <<= 4;
      if (c >= '0' && c <= '9') {
        code |= static_cast<std::uint32_t>(c - '0');
      } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
        code |= static_cast<std::uint32_t>((c | 0x20) - 'a' + 10);
      } else {
        return false;
      }
    }
    return true;
  }

  // Called with the cursor just past the backslash.
  bool Escape(std::string& out) {
    if (at_ >= text_.size()) return false;
    const char c = text_[at_++];
    // The two strings are paired by index: n is at 5 in kFrom, and kTo[5] is the line feed.
    constexpr std::string_view kFrom = "\"\\/bfnrt";
    constexpr std::string_view kTo = "\"\\/\b\f\n\r\t";
    if (const std::size_t i = kFrom.find(c); i != std::string_view::npos) {
      out += kTo[i];
      return true;
    }
    std::uint32_t code = 0;
    if (c != 'u' || !Hex4(code)) return false;
    // Must come before the test that refuses lone low surrogates, as this range lies within
    // theirs. The low half of a proper pair never gets here, being consumed in the branch below.
    if (code >= 0xDC80 && code <= 0xDCFF) {
      out += static_cast<char>(code - 0xDC00);  // a byte that was no UTF-8
      return true;
    }
    if (code >= 0xD800 && code <= 0xDBFF) {
      std::uint32_t low = 0;
      if (!text_.substr(at_).starts_with("\\u")) return false;
      at_ += 2;
      if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
      return false;
    }
    AppendUtf8(out, code);
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

void AppendJsonString(std::string& out, std::string_view bytes) {
  out += '"';
  for (std::size_t at = 0; at < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    const std::size_t length = Utf8Length(bytes, at);
    if (length == 0) {
      // A byte with length 0 is at least 0x80, so the code falls in DC80 to DCFF, the range Escape
      // turns back into a byte. Moving on by one byte lets a valid sequence right after it be
      // recognised.
      AppendEscape(out, 0xDC00 + byte);
      ++at;
    } else if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
      ++at;
    } else if (byte < 0x20 || byte == 0x7F) {
      AppendEscape(out, byte);
      ++at;
    } else {
      out.append(bytes.substr(at, length));
      at += length;
    }
  }
  out += '"';
}

// On an error `fields` keeps the members read before it, so the result must be checked before they
// are used.
JsonError ParseJsonObject(std::string_view line, std::map<std::string, JsonValue>& fields) {
  fields.clear();
  Reader reader(line);
  if (!reader.Take('{')) return JsonError::kNotAnObject;
  if (!reader.Take('}')) {
    do {
      std::string key;
      // Checked here so that a missing key, as in {a:1} or after a trailing comma, is
      // kNotAnObject; String would call it kBadString.
      if (reader.Peek() != '"') return JsonError::kNotAnObject;
      if (JsonError error = reader.String(key); error != JsonError::kNone) return error;
      if (!reader.Take(':')) return JsonError::kNotAnObject;
      // Made anew for each member, because String appends to the text it is given.
      JsonValue value;
      if (JsonError error = reader.Value(value); error != JsonError::kNone) return error;
      fields[key] = std::move(value);
    } while (reader.Take(','));
    if (!reader.Take('}')) return JsonError::kNotAnObject;
  }
  return reader.AtEnd() ? JsonError::kNone : JsonError::kTrailingText;
}

}  // namespace mirnovet
