#!/usr/bin/env python3
"""Writes the resident fuzzer's seeds into seeds/: one file of every record kind in the
current version, and one per older version the reader knows. Run it after a change of the
file format; compiler.residents tests read every seed (ResidentSeeds)."""
import os
import struct

# A tag is its four letters as a big-endian number, stored little-endian like every word.
def tag(t): return struct.pack("<I", int.from_bytes(t.encode(), "big"))

def u8(v): return struct.pack("<B", v & 0xFF)
def u16(v): return struct.pack("<H", v & 0xFFFF)
def u32(v): return struct.pack("<I", v & 0xFFFFFFFF)
def u64(v): return struct.pack("<Q", v & 0xFFFFFFFFFFFFFFFF)
def text(s): return s.encode() + b"\0"
def f64(x): return struct.unpack("<Q", struct.pack("<d", x))[0]

def header(version): return tag("QUOR") + u32(0) + tag(version)
def chunk(t, body): return tag(t) + u32(len(body)) + body

TypeLong, TypeStructure, TypeString, TypeDouble, TypeList, TypeArray, TypeMap, TypeByte, TypeInteger = 5, 7, 8, 12, 14, 15, 22, 1, 21

def field(name, type_, offset, size, count=-1, flags=0, type_name="", tail=b""):
    return text(name) + u8(type_) + u16(flags) + text(type_name) + u32(offset) + u32(size) + u32(count) + tail

def structure(name, size, members, flags=0, largest=4, alignment=0):
    return text(name) + u32(size) + u16(len(members)) + u16(flags) + u8(largest) + u32(alignment) + b"".join(members)

def every_kind():
    srct = structure("Inner", 4, [field("v", TypeLong, 0, 4)])
    srct += structure("Outer", 40, [
        field("in", TypeStructure, 0, 4, type_name="Inner"),
        field("items", TypeList, 8, 0, tail=u8(TypeStructure) + u32(3) + u32(4) + text("Inner")),
        field("grid", TypeArray, 16, 0, tail=u8(TypeLong) + u8(2) + u32(4) + u32(0) + u32(3) + u32(5)),
        field("index", TypeMap, 24, 0, tail=u8(TypeString) + u32(0) + u32(64) + u32(8)),
        field("tag", TypeByte, 32, 1, count=8, flags=1),
        field("next", TypeStructure, 36, 4, flags=1, type_name="Outer"),
    ], largest=8, alignment=-1)
    method = u8(3) + u8(0x20) + u8(2) + text("Draw") + u8(TypeLong) + u8(TypeString) + u8(TypeDouble)
    method += text("none") + u64(f64(1.5))
    srct += structure("IShape", 8, [method], flags=4)
    cnst = b""
    cnst += text("RtByte") + u8(0) + u8(100)
    cnst += text("RtWord") + u8(1) + u16(-129)
    cnst += text("RtLong") + u8(2) + u32(40000)
    cnst += text("RtQuad") + u8(3) + u64(5000000000)
    cnst += text("RtHalf") + u8(5) + u64(f64(1.5))
    cnst += text("RtSmall") + u8(4) + u32(7)
    cnst += text("RtText$") + u8(6) + text("tw")
    macr = text("Twice") + u32(1) + u8(2) + text("x") + text("y") + u8(1) + text("1") + text("((x) * 2 + y)")
    macr += text("Quad") + u32(1) + u8(1) + text("v") + u8(0) + text("Twice(Twice(v, 0), 0)")
    macr += text("Hello") + u32(1) + u8(0) + u8(0) + text('Debug "hello"\x01Debug #RtLong')
    prot = text("ProtoCall") + u8(1) + u16(16) + u8(2) + u8(1) + u32(0)
    prot += u8(TypeLong) + u8(8) + u16(0) + u32(0) + u8(TypeString) + u8(8) + u16(0) + u32(0) + text("def")
    return header("RES9") + chunk("SRCT", srct) + chunk("CNST", cnst) + chunk("MACR", macr) + chunk("PROT", prot)

def old_field(layout_a, name, type_, offset, extra):
    rec = u32(0) + u8(type_)
    if layout_a:
        rec += u8(0) + u16(0) + u16(offset) + u8(4) + u8(0) + u16(0) + u16(-1)
    else:
        rec += u8(0) + u16(0) + u32(offset) + u32(4) + u32(-1) + u32(0)
    rec += text(name) + text("") + b"\xEE" * extra
    return u32(len(rec)) + rec

def older():
    files = {}
    srct = text("Old1") + u32(8) + u16(2) + u16(0xFFFF) + old_field(True, "a", 5, 0, 0) + old_field(True, "b", 5, 4, 0)
    files["old1.res"] = header("RES1") + chunk("SRCT", srct) + chunk("CNST", text("OldOne") + u32(-7))
    srct = text("Old3") + u32(8) + u16(2) + u8(0) + old_field(False, "x", 5, 0, 3) + old_field(False, "y", 5, 4, 1)
    cnst = text("OldText") + u8(8) + text("abc") + text("OldNumber") + u8(0) + u32(-2)
    files["old3.res"] = header("RES3") + chunk("SRCT", srct) + chunk("CNST", cnst)
    head = bytearray(16)
    head[8], head[9], head[10] = 2, 0x20, 1
    srct = text("IOld") + u32(8) + u16(1) + u8(4) + bytes(head) + text("Run") + u8(5) + u8(8) + text("dflt")
    files["old4.res"] = header("RES4") + chunk("SRCT", srct)
    srct = text("Old7") + u32(4) + u16(1) + u8(0) + u8(4)
    srct += text("f") + u8(5) + u16(0) + text("") + u32(0) + u32(4) + u32(-1)
    files["old7.res"] = header("RES7") + chunk("SRCT", srct)
    files["old8.res"] = header("RES8") + chunk("SRCT", text("Old8") + u32(0) + u16(0) + u16(0) + u8(2))
    return files

def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds")
    os.makedirs(folder, exist_ok=True)
    files = {"every.res": every_kind(), **older()}
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

if __name__ == "__main__":
    main()
