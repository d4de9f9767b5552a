#!/bin/sh
# Rebuilds the seed corpora of the member decoders' fuzz targets: members
# packed by Debian's arc and arj (ZOO's LZW by the small coder below), each
# prefixed as the targets read it: method, original size (3 bytes), CRC (4).
# PAK's crushed and distilled seeds (arc_decoder/method10-*, method11-*),
# which no tool here writes, were packed once by the tests' own packers
# (tests/support/pak_packers.h) and are kept as they are.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
i=1
while [ $i -le 60 ]; do echo "line $i of a text that repeats $((i * 7919 % 1000))"; i=$((i + 1)); done > lines.txt
printf '%060d\220%060d' 0 0 | tr 0 A > runs.txt
awk 'BEGIN { srand(7); s = "aaaaaaaabbbbccd";
  for (i = 0; i < 600; i++) printf "%s", substr(s, int(rand() * 15) + 1, 1) }' > skew.txt

# seed OUT METHOD ORIGINAL PACKED-FILE CRC-HEX
seed() {
  python3 - "$@" <<'PY'
import sys
out, method, original, packed, crc = sys.argv[1:]
data = open(packed, 'rb').read()
size = int(original)
head = bytes([int(method), size & 255, (size >> 8) & 255, size >> 16]) + int(crc, 16).to_bytes(4, 'little')
open(out, 'wb').write(head + data)
PY
}

# ARC: the first member of a one-member archive, its header read here.
arc_member() {
  python3 - "$1" "$2" <<'PY'
import sys
arc = open(sys.argv[1], 'rb').read()
method, packed = arc[1], int.from_bytes(arc[15:19], 'little')
crc, original = int.from_bytes(arc[23:25], 'little'), int.from_bytes(arc[25:29], 'little')
open(sys.argv[2] + '.data', 'wb').write(arc[29:29 + packed])
print(method, original, '%x' % crc)
PY
}
mkdir -p "$here/corpus/arc_decoder" "$here/corpus/arj_decoder" "$here/corpus/zoo_decoder"
for made in "a lines.txt" "a runs.txt" "a skew.txt" "aq lines.txt" "as lines.txt"; do
  set -- $made  # the arc command and the file it packs
  rm -f T.ARC
  arc "$1" T.ARC "$2" >/dev/null
  set -- $(arc_member T.ARC member) "$1"
  seed "$here/corpus/arc_decoder/method$1-$4" "$1" "$2" member.data "$3"
done

# ARJ: the one member of an archive made with -mN.
for method in 0 1 2 3 4; do
  rm -f T.ARJ
  arj a -m$method -y T.ARJ lines.txt >/dev/null
  python3 - T.ARJ member.data > fields <<'PY'
import sys
arj = open(sys.argv[1], 'rb').read()
at = 4 + int.from_bytes(arj[2:4], 'little') + 6  # past the archive's own header
basic = at + 4
size = int.from_bytes(arj[at + 2:at + 4], 'little')
data = basic + size + 6
packed = int.from_bytes(arj[basic + 12:basic + 16], 'little')
open(sys.argv[2], 'wb').write(arj[data:data + packed])
print(arj[basic + 5], int.from_bytes(arj[basic + 16:basic + 20], 'little'),
      '%x' % int.from_bytes(arj[basic + 20:basic + 24], 'little'))
PY
  set -- $(cat fields)
  seed "$here/corpus/arj_decoder/method$method" "$1" "$2" member.data "$3"
done

# ZOO: stored, and LZW (9-bit codes low bit first; 256 clears, 257 ends).
python3 - lines.txt zoo.data <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
codes, free, width, bits, held, out = {}, 258, 9, 0, 0, bytearray()
def emit(code):
    global bits, held
    bits |= code << held; held += width
    while held >= 8: out.append(bits & 255); bits >>= 8; held -= 8
emit(256)
s = data[0]
for b in data[1:]:
    if (s, b) in codes: s = codes[(s, b)]; continue
    emit(s); codes[(s, b)] = free; free += 1
    if free > (1 << width) and width < 13: width += 1
    s = b
emit(s); emit(257)
if held: out.append(bits & 255)
open(sys.argv[2], 'wb').write(out)
PY
crc=$(python3 -c "
import sys
crc = 0
for b in open('lines.txt', 'rb').read():
    crc ^= b
    for _ in range(8): crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
print('%x' % crc)")
size=$(wc -c < lines.txt)
seed "$here/corpus/zoo_decoder/stored" 0 "$size" lines.txt "$crc"
seed "$here/corpus/zoo_decoder/lzw" 1 "$size" zoo.data "$crc"
