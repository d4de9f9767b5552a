# Sourced by scripts/run and scripts/test: makes sure the Debian packages that
# the build needs are installed, installing them when it can.
# Usage: need_packages PACKAGE...

need_packages() {
  missing=""
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing="$missing $package"
  done
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" = 0 ]; then
    sudo=""
  elif command -v sudo >/dev/null 2>&1; then
    sudo="sudo"
  else
    echo "Missing Debian packages:$missing" >&2
    echo "Install them as root with: apt-get install$missing" >&2
    exit 1
  fi
  echo "Installing the missing Debian packages:$missing"
  $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing || {
    echo "Could not install:$missing" >&2
    exit 1
  }
}

# What building the program needs.
BUILD_PACKAGES="cmake ninja-build g++ pkg-config libncurses-dev libblkid-dev libtsk-dev zlib1g-dev
  libbz2-dev liblzma-dev liblhasa-dev libsqlite3-dev libxxhash-dev"
# What the tests need besides: GoogleTest, the real archiver that makes test
# archives, an independent lister to check against, a real terminal, and
# clang for the fuzz targets; the tools that make and check disk images.
TEST_PACKAGES="libgtest-dev arc nomarch tmux clang dosfstools mtools fdisk genisoimage
  zip unzip arj unar lhasa p7zip-full jlha-utils bchunk libdsk-utils qemu-utils parallel sqlite3
  exfatprogs ntfs-3g"
# What CI checks besides: the code's format and the manual page.
CI_PACKAGES="clang-format man-db groff-base"
