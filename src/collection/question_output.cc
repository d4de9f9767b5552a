// Text and JSON forms of the collection's answers.
#include "collection/question_output.h"

#include <cstdio>

#include "collection/json_text.h"

namespace mirnovet {

namespace {

// Bytes as they are, but for control bytes: a tab or a line break in a
// name must not make two fields or two lines of it.
std::string Shown(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // The cast matters where char is signed: a byte such as 0x90 would be negative, test below
    // 0x20 and be escaped. Tab becomes the four characters \x09.
    if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

// The volume is shown only when there are several: volume 2 of 3 in a.img is "a.img 2/3", a lone
// volume just "a.img".
std::string DiskName(const std::string& path, int volume, int volumes) {
  std::string name = Shown(path);
  if (volumes > 1) name += " " + std::to_string(volume) + "/" + std::to_string(volumes);
  return name;
}

std::string Crc(std::uint32_t crc, int bits) {
  char text[16];
  // The padding shows the width of the checksum: value 1 is 0001 for 16 bits and 00000001
  // otherwise.
  std::snprintf(text, sizeof text, bits == 16 ? "%04X" : "%08X", crc);
  return text;
}

std::string TextStamp(std::string stamp) {
  // Index 10 follows a ten-character date, so 1988-02-15T09:25:12 gets a space there. A shorter or
  // empty stamp is returned unchanged.
  if (stamp.size() > 10 && stamp[10] == 'T') stamp[10] = ' ';
  return stamp;
}

void Field(std::string& out, const char* key, std::string_view bytes) {
  // The object must already hold its opening brace: a size of 1 means this is the first field and
  // needs no comma. The key is written without escaping, so it must be a plain literal.
  if (out.size() > 1) out += ',';
  out += '"';
  out += key;
  out += "\":";
  AppendJsonString(out, bytes);
}

// Narrower integers convert to this overload, and 64 signed bits hold any 32-bit checksum without
// a sign. JSON therefore carries the CRC in decimal, where the text form shows hex.
void Field(std::string& out, const char* key, std::int64_t value) {
  if (out.size() > 1) out += ',';
  out += '"';
  out += key;
  out += "\":";
  out += std::to_string(value);
}

// Ends without a newline, because FormatFound makes it a line of its own while FormatDuplicates
// sets it inside an array. Names go in unescaped by Shown, since AppendJsonString does its own
// escaping.
std::string PlaceJson(const MemberPlace& p) {
  std::string out = "{";
  Field(out, "disk", p.diskPath);
  Field(out, "volume", p.volume);
  Field(out, "volumes", p.volumes);
  Field(out, "directory", p.directory);
  Field(out, "archive", p.archive);
  Field(out, "name", p.storedName);
  Field(out, "short_name", p.shortName);
  Field(out, "size", static_cast<std::int64_t>(p.size));
  Field(out, "stamp", p.stamp);
  Field(out, "crc", p.crc);
  Field(out, "crc_bits", p.crcBits);
  return out + "}";
}

}  // namespace

// One line a member in either form, and an empty string when nothing was found. The text form has
// six tab-separated columns; directory and short name appear only in JSON.
std::string FormatFound(const std::vector<MemberPlace>& found, AnswerForm form) {
  std::string out;
  for (const MemberPlace& p : found) {
    if (form == AnswerForm::kJson) {
      out += PlaceJson(p) + "\n";
      continue;
    }
    out += DiskName(p.diskPath, p.volume, p.volumes) + "\t" + Shown(p.archive) + "\t" +
           Shown(p.storedName) + "\t" + std::to_string(p.size) + "\t" + TextStamp(p.stamp) + "\t" +
           Crc(p.crc, p.crcBits) + "\n";
  }
  return out;
}

std::string FormatDuplicates(const std::vector<DuplicateGroup>& groups, AnswerForm form) {
  std::string out;
  for (const DuplicateGroup& g : groups) {
    if (form == AnswerForm::kJson) {
      std::string object = "{";
      Field(object, "size", static_cast<std::int64_t>(g.size));
      Field(object, "crc", g.crc);
      Field(object, "crc_bits", g.crcBits);
      Field(object, "waste", static_cast<std::int64_t>(g.Waste()));
      // Written by hand, as Field has no form for arrays. The leading comma is right because
      // fields always precede it; the bracket is closed after the loop.
      object += ",\"copies\":[";
      for (std::size_t i = 0; i < g.copies.size(); ++i) {
        object += (i == 0 ? "" : ",") + PlaceJson(g.copies[i]);
      }
      out += object + "]}\n";
      continue;
    }
    out += std::to_string(g.copies.size()) + " copies of " + std::to_string(g.size) +
           " bytes, CRC " + Crc(g.crc, g.crcBits) + ": " + std::to_string(g.Waste()) +
           " bytes wasted\n";
    // Copies are indented by a tab under their group's heading line, so a reader of the text can
    // tell the two apart.
    for (const MemberPlace& p : g.copies) {
      out += "\t" + DiskName(p.diskPath, p.volume, p.volumes) + "\t" + Shown(p.archive) + "\t" +
             Shown(p.storedName) + "\n";
    }
  }
  return out;
}

std::string FormatDisks(const std::vector<DiskStatus>& disks, AnswerForm form) {
  std::string out;
  for (const DiskStatus& d : disks) {
    if (form == AnswerForm::kJson) {
      std::string object = "{";
      Field(object, "disk", d.path);
      Field(object, "volume", d.volume);
      Field(object, "volumes", d.volumes);
      Field(object, "form", d.form);
      Field(object, "label", d.label);
      Field(object, "read_at", d.readAt);
      // Booleans are spelled out because Field would convert them to integers and write 1 or 0.
      object += std::string(",\"whole\":") + (d.whole ? "true" : "false");
      object += std::string(",\"read_again\":") + (d.MustBeReadAgain() ? "true" : "false");
      Field(object, "archives", d.archives);
      Field(object, "members", d.members);
      Field(object, "problems", d.problems);
      out += object + "}\n";
      continue;
    }
    std::string problems = Shown(d.problems);
    // Eight columns, with the problems last. The text form folds the state into one column taken
    // from MustBeReadAgain, while JSON gives `whole` and `read_again` separately.
    out += DiskName(d.path, d.volume, d.volumes) + "\t" + d.form + "\t" + Shown(d.label) + "\t" +
           d.readAt + "\t" + (d.MustBeReadAgain() ? "read again" : "whole") + "\t" +
           std::to_string(d.archives) + "\t" + std::to_string(d.members) + "\t" + problems + "\n";
  }
  return out;
}

}  // namespace mirnovet
