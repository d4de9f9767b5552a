#!/usr/bin/env python3
# Writes the hand-made seeds of fuzz/corpus/disk_image/ from its cd.iso and fat12.img:
# the CD as raw sectors (BIN, MDF with subchannel), a Nero image, a dynamic VHD of the
# floppy in 4 KiB blocks, and a CUE sheet. bchunk turns cd.bin back into cd.iso and
# qemu-img turns floppy.vhd back into fat12.img. Run from the repository's top.
import struct
C = 'fuzz/corpus/disk_image/'
iso = open(C + 'cd.iso', 'rb').read()
def edc(b):
    e = 0
    for x in b:
        e ^= x
        for _ in range(8):
            e = (e >> 1) ^ (0xD8018001 if e & 1 else 0)
    return e
def bcd(v): return ((v // 10) << 4) | (v % 10)
def raw(mode2, size):
    out = bytearray()
    for lba in range(len(iso) // 2048):
        s = bytearray(2352)
        s[0:12] = b'\x00' + b'\xff' * 10 + b'\x00'
        f = lba + 150
        s[12:15] = bytes([bcd(f // 75 // 60), bcd(f // 75 % 60), bcd(f % 75)])
        s[15] = 2 if mode2 else 1
        d = iso[lba * 2048:(lba + 1) * 2048]
        if mode2:
            s[16:24] = bytes([0, 0, 8, 0, 0, 0, 8, 0])
            s[24:2072] = d
            s[2072:2076] = struct.pack('<I', edc(s[16:2072]))
        else:
            s[16:2064] = d
            s[2064:2068] = struct.pack('<I', edc(s[0:2064]))
        out += s
        if size == 2448: out += bytes(96)
    return out
open(C + 'cd.bin', 'wb').write(raw(False, 2352))
open(C + 'cd.mdf', 'wb').write(raw(True, 2448))
# Nero: the ISO, a DAOX chunk, END!, the NER5 footer
dao = struct.pack('>I', 0) + b'0' * 13 + bytes([0, 0, 1, 1, 1]) + b' ' * 12 + struct.pack('>HB3x', 2048, 0) + struct.pack('>QQQ', 0, 0, len(iso))
nrg = iso + b'DAOX' + struct.pack('>I', len(dao)) + dao + b'END!' + struct.pack('>I', 0) + b'NER5' + struct.pack('>Q', len(iso))
open(C + 'cd.nrg', 'wb').write(nrg)
# A dynamic VHD of fat12.img in 4 KiB blocks, the empty ones unallocated.
fat = open(C + 'fat12.img', 'rb').read()
block = 4096
entries = len(fat) // block
def footer(kind, dataOffset):
    f = bytearray(512)
    f[0:8] = b'conectix'
    struct.pack_into('>IIQ', f, 8, 2, 0x00010000, dataOffset)
    f[28:32] = b'test'
    struct.pack_into('>QQ', f, 40, len(fat), len(fat))
    struct.pack_into('>HBB', f, 56, 4, 1, 32)
    struct.pack_into('>I', f, 60, kind)
    struct.pack_into('>I', f, 64, (~sum(f) & 0xFFFFFFFF))
    return f
header = bytearray(1024)
header[0:8] = b'cxsparse'
struct.pack_into('>QQIII', header, 8, 0xFFFFFFFFFFFFFFFF, 512 + 1024, 0x00010000, entries, block)
struct.pack_into('>I', header, 36, (~sum(header) & 0xFFFFFFFF))
bat_at = 512 + 1024
bat_size = (entries * 4 + 511) // 512 * 512
data = bytearray()
table = []
next_sector = (bat_at + bat_size) // 512
for i in range(entries):
    chunk = fat[i * block:(i + 1) * block]
    if chunk.strip(b'\x00') == b'':
        table.append(0xFFFFFFFF)
        continue
    table.append(next_sector)
    data += b'\xff' + bytes(511) + chunk  # the sector bitmap, then the data
    next_sector += 1 + block // 512
bat = b''.join(struct.pack('>I', t) for t in table)
bat += b'\xff' * (bat_size - len(bat))
vhd = footer(3, 512) + header + bat + data + footer(3, 512)
open(C + 'floppy.vhd', 'wb').write(vhd)
cue = 'FILE "CD.BIN" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n'
open(C + 'cd.cue', 'w').write(cue)
