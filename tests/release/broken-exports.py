#!/usr/bin/env python3
"""Writes a copy of a PE library whose first export points far outside the image, as a
link-time-optimised mingw-w64 build once made it, for checking that libcheck refuses it."""
import struct
import sys

src, dst = sys.argv[1], sys.argv[2]
data = bytearray(open(src, "rb").read())
u16 = lambda at: struct.unpack_from("<H", data, at)[0]
u32 = lambda at: struct.unpack_from("<I", data, at)[0]
pe = u32(0x3C)
optional = pe + 24
plus = u16(optional) == 0x20B
export_rva = u32(optional + (112 if plus else 96))
sections = optional + u16(pe + 20)


def offset(rva):
    for i in range(u16(pe + 6)):
        at = sections + 40 * i
        address, size, raw = u32(at + 12), max(u32(at + 8), u32(at + 16)), u32(at + 20)
        if address <= rva < address + size:
            return rva - address + raw
    raise SystemExit("address outside every section")


functions = offset(u32(offset(export_rva) + 28))
struct.pack_into("<I", data, functions, 0xC3220000)
open(dst, "wb").write(data)
