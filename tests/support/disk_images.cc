// Each image is made by the tools a user would have used, so the reader is
// checked against real layouts, not against our own idea of them.
#include "support/disk_images.h"

#include <time.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/run_command.h"

namespace mirnovet::testing {
namespace {

const std::vector<std::string> kUtc = {"TZ=UTC", "MTOOLS_SKIP_CHECK=1"};
constexpr std::uint64_t kSector = 512;

// Returns standard output, which the listing functions below parse; a non-zero exit throws
// instead, so they never parse the output of a failed tool.
std::string Run(const std::vector<std::string>& argv) {
  const CommandResult result = RunCommand(argv, kUtc);
  if (result.exitStatus != 0) {
    throw std::runtime_error(argv[0] + " failed: " + result.error + result.output);
  }
  return result.output;
}

// Bare names of files and subdirectories, sorted because directory iteration has no fixed order.
std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Starts from a new empty file, so the whole length reads as zeros and nothing of an earlier image
// remains.
void MakeSizedFile(const std::string& path, std::uint64_t bytes) {
  std::filesystem::remove(path);
  std::ofstream(path, std::ios::binary).close();
  std::filesystem::resize_file(path, bytes);
}

}  // namespace

// Sector 0 holds the partition table, so partitionSector 0 can stand for an image without one.
// Otherwise mtools gets the start in bytes: sector 63 becomes "@@32256".
std::string MtoolsVolume(const std::string& image, const FatImageOptions& options) {
  if (options.partitionSector == 0) return image;
  return image + "@@" + std::to_string(options.partitionSector * kSector);
}

void MakeFatImage(const std::string& image, const std::string& fromDir,
                  const FatImageOptions& options) {
  std::vector<std::string> mkfs = {"mkfs.fat", "-F", std::to_string(options.fatBits)};
  if (!options.label.empty()) mkfs.insert(mkfs.end(), {"-n", options.label});
  // Widened before the multiplication, so that the product is formed in 64 bits.
  const std::uint64_t volumeBytes = std::uint64_t{options.sizeKiB} * 1024;
  if (options.partitionSector == 0) {
    // mkfs.fat -C creates the image itself and refuses to replace an existing file.
    std::filesystem::remove(image);
    mkfs.insert(mkfs.end(), {"-C", image, std::to_string(options.sizeKiB)});
  } else {
    // The file must have its full length before sfdisk checks the partition against it. With
    // partitionSector 63 and 16384 KiB it holds 32256 + 16777216 bytes, and the table entry gets
    // size=32768.
    MakeSizedFile(image, options.partitionSector * kSector + volumeBytes);
    const std::string table = "start=" + std::to_string(options.partitionSector) +
                              ", size=" + std::to_string(volumeBytes / kSector) + ", type=6\n";
    const std::string script = image + ".sfdisk";
    std::ofstream(script) << "label: dos\n" << table;
    Run({"sh", "-c", "sfdisk --quiet \"$0\" < \"$1\"", image, script});
    std::filesystem::remove(script);
    // --offset is in sectors but the size after the image is in KiB. Without -C, mkfs.fat writes
    // into the existing file and leaves the partition table alone.
    mkfs.insert(mkfs.end(), {"--offset", std::to_string(options.partitionSector), image,
                             std::to_string(options.sizeKiB)});
  }
  Run(mkfs);
  const std::vector<std::string> names = NamesIn(fromDir);
  // mcopy needs a source, so an empty directory leaves a formatted, empty volume.
  if (names.empty()) return;
  // -s takes subdirectories along, and -m keeps the modification times, which would otherwise be
  // the time of copying.
  std::vector<std::string> copy = {"mcopy", "-s", "-m", "-i", MtoolsVolume(image, options)};
  for (const std::string& name : names) copy.push_back(fromDir + "/" + name);
  copy.push_back("::/");
  Run(copy);
}

void MakeIsoImage(const std::string& image, const std::string& fromDir,
                  const IsoImageOptions& options) {
  std::vector<std::string> argv = {"genisoimage", "-quiet", "-o", image};
  if (!options.label.empty()) argv.insert(argv.end(), {"-V", options.label});
  // Joliet and Rock Ridge names are stored beside the primary ones, which stay short unless -l
  // allows up to 31 characters.
  if (options.longNames) argv.insert(argv.end(), {"-J", "-R"});
  if (options.longPrimaryNames) argv.push_back("-l");
  argv.push_back(fromDir);
  Run(argv);
}

void SetUtcTime(const std::string& path, std::string_view utcTime) {
  std::tm fields{};
  // strptime needs a terminating NUL, which a string_view does not promise.
  const std::string text(utcTime);
  if (strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &fields) == nullptr) {
    throw std::runtime_error("bad time " + text);
  }
  const time_t seconds = timegm(&fields);
  const utimbuf times{seconds, seconds};
  if (utime(path.c_str(), &times) != 0) throw std::runtime_error("utime failed on " + path);
}

// "a        txt         6 1991-03-05  14:07  long name"
// "SUB          <DIR>     2026-12-24   4:23"
// " Volume in drive : is UTILS 2"
// "                          1 455 616 bytes free"
MdirListing ListWithMdir(const std::string& volume, const std::string& dosDir) {
  MdirListing listing;
  std::istringstream lines(Run({"mdir", "-i", volume, dosDir}));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(" Volume in drive : is ", 0) == 0) {
      // The prefix is 22 characters long. For a label of blanks only, find_last_not_of gives npos,
      // and npos + 1 is 0, so the whole text is erased.
      listing.label = line.substr(22);
      listing.label.erase(listing.label.find_last_not_of(' ') + 1);
      continue;
    }
    if (line.find("bytes free") != std::string::npos) {
      std::string digits;
      // The number is grouped with blanks, so only its digits are gathered: "1 455 616" becomes
      // 1455616.
      for (char c : line) {
        if (c >= '0' && c <= '9') digits += c;
      }
      listing.bytesFree = std::stoull(digits);
      continue;
    }
    // Entries start in the first column; headings and totals start with a blank or are too short
    // to hold the columns cut out below.
    if (line.size() < 23 || line[0] == ' ' || line.rfind("Directory for", 0) == 0) continue;
    if (line.substr(0, 2) == ". " || line.substr(0, 3) == ".. ") continue;
    MdirEntry entry;
    // Fixed columns: 0 to 7 the base name, 8 a blank, 9 to 11 the extension. "a        txt"
    // becomes "A.TXT", and "SUB" gets no dot.
    std::string base = line.substr(0, 8);
    std::string ext = line.substr(9, 3);
    base.erase(base.find_last_not_of(' ') + 1);
    ext.erase(ext.find_last_not_of(' ') + 1);
    entry.name = ext.empty() ? base : base + "." + ext;
    std::transform(entry.name.begin(), entry.name.end(), entry.name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    std::istringstream fields(line.substr(12));
    std::string size;
    // Reading stops after the time, so a long name at the end of the line is ignored.
    fields >> size >> entry.date >> entry.time;
    entry.isDirectory = size == "<DIR>";
    if (!entry.isDirectory) entry.size = std::stoull(size);
    // mdir pads the hour with a blank, which the stream skips: " 4:23" arrives as "4:23" and
    // becomes "04:23".
    if (entry.time.size() == 4) entry.time = "0" + entry.time;
    listing.entries.push_back(entry);
  }
  return listing;
}

// "----------   0    0    0            6 Mar  5 1991 [     24 02]  A.TXT;1 "
std::vector<IsoinfoEntry> ListWithIsoinfo(const std::string& image, const std::string& isoDir) {
  // isoinfo lists the whole image, directory by directory. Each heading sets `current`, and
  // entries count only while it equals isoDir, which must therefore be written without a trailing
  // slash, except for the root "/".
  std::vector<IsoinfoEntry> entries;
  std::istringstream lines(Run({"isoinfo", "-l", "-i", image}));
  std::string line;
  std::string current;
  while (std::getline(lines, line)) {
    if (line.rfind("Directory listing of ", 0) == 0) {
      current = line.substr(21);
      if (current.size() > 1 && current.back() == '/') current.pop_back();
      continue;
    }
    if (current != isoDir || line.size() < 10 || line.find(']') == std::string::npos) continue;
    // Two blanks separate the bracket from the name, hence 3. The version stays in the name, as in
    // "A.TXT;1".
    std::string name = line.substr(line.find(']') + 3);
    name.erase(name.find_last_not_of(' ') + 1);
    if (name == "." || name == "..") continue;
    IsoinfoEntry entry;
    entry.name = name;
    entry.isDirectory = line[0] == 'd';
    // Behind the ten characters of type and permissions come three numbers to skip and then the
    // size, 6 in the sample line.
    std::istringstream fields(line.substr(10));
    std::string skip;
    fields >> skip >> skip >> skip >> entry.size;
    entries.push_back(entry);
  }
  return entries;
}

void PatchFile(const std::string& path, std::uint64_t offset,
               const std::vector<std::uint8_t>& bytes) {
  // Opening for reading as well keeps the present content, where writing alone would truncate it,
  // and fails if the file does not exist. That failure makes the seek and the write do nothing and
  // is caught by the check at the end.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot patch " + path);
}

}  // namespace mirnovet::testing
