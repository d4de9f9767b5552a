// Adding a container is one reader and one row here.
#include "platform/drives/image_containers.h"

#include "platform/cd_dumps/cue_image.h"
#include "platform/cd_dumps/nrg_image.h"
#include "platform/cd_dumps/raw_cd.h"
#include "platform/compressed/gzip_image.h"
#include "platform/compressed/zip_image.h"
#include "platform/sector_files/imd_image.h"
#include "platform/sector_files/td0_image.h"
#include "platform/sector_files/vhd_image.h"

namespace mirnovet {
namespace {

// Lists the container probes in the order in which Open tries them; the first that recognises the
// file decides, so moving a row can change what a file is taken for. A kAtEnd row is passed over
// for a disk taken out of a container when its start already shows a volume. The text is the
// refusal given when nothing of a known kind is found inside.
constexpr ImageContainer kContainers[] = {
    {ProbeCueSheet, ContainerMark::kAtStart,
     "not a disk image: a CUE sheet's data track holding no disk of a known kind"},
    {ProbeGzip, ContainerMark::kAtStart,
     "not a disk image: a gzip file holding no disk of a known kind"},
    {ProbeZip, ContainerMark::kAtStart, "not a disk image: a ZIP file holding no image"},
    {ProbeImd, ContainerMark::kAtStart,
     "not a disk image: an ImageDisk file holding no disk of a known kind"},
    {ProbeTd0, ContainerMark::kAtStart,
     "not a disk image: a Teledisk file holding no disk of a known kind"},
    {ProbeDynamicVhd, ContainerMark::kAtEnd,
     "not a disk image: a dynamic VHD holding no disk of a known kind"},
    {ProbeNrg, ContainerMark::kAtEnd,
     "not a disk image: a Nero image holding no disk of a known kind"},
    {ProbeRawCd, ContainerMark::kAtStart,
     "not a disk image: a raw CD image holding no disk of a known kind"},
};

}  // namespace

// The span views a constant table that lives as long as the program, so callers may keep it.
std::span<const ImageContainer> ImageContainers() {
  return kContainers;
}

}  // namespace mirnovet
