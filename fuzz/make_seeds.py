#!/usr/bin/env python3
"""Cuts the fuzz seeds out of the committed MXF fixtures in tests/data.

Every seed this script writes is named seed_<what>_<fixture>; rerunning it
reproduces them byte for byte. Other files in the corpora (regressions found
by fuzzing, hand-made edge cases) are left alone. Each target's input layout
is described at the top of its source; the helpers below build those layouts.
"""
import os
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "tests", "data")
FUZZ = os.path.join(ROOT, "fuzz")
FIXTURES = ["op1a_mpeg2_pcm", "opatom_pcm", "d10_imx30", "op1a_mpeg2_longgop_bodies"]
SHORT = {"op1a_mpeg2_pcm": "op1a", "opatom_pcm": "opatom", "d10_imx30": "d10",
         "op1a_mpeg2_longgop_bodies": "longgop"}

PARTITION = bytes.fromhex("060e2b34020501010d01020101")
PRIMER = bytes.fromhex("060e2b34020501010d01020101050100")
RIP = bytes.fromhex("060e2b34020501010d01020101110100")
INDEX = bytes.fromhex("060e2b34025301010d01020101100100")
LOCAL_SET = bytes.fromhex("060e2b3402530101")
ESSENCE = bytes.fromhex("060e2b34010201010d010301")
SYSTEM_ITEM = bytes.fromhex("060e2b34020501010d010301")
SYSTEM_PACK = bytes.fromhex("060e2b34020501010d01030104010100")


def ber(data, at):
    first = data[at]
    if first < 0x80:
        return first, 1
    n = first & 0x7F
    return int.from_bytes(data[at + 1:at + 1 + n], "big"), 1 + n


def triplets(data):
    """(offset, key, header length, value length) of each KLV triplet."""
    at = 0
    while at + 17 <= len(data):
        length, n = ber(data, at + 16)
        yield at, data[at:at + 16], 16 + n, length
        at += 16 + n + length


def local_items(value):
    """(tag, bytes) of each item of a 2-byte tag, 2-byte length local set."""
    at = 0
    while at + 4 <= len(value):
        tag, length = struct.unpack(">HH", value[at:at + 4])
        yield tag, value[at + 4:at + 4 + length]
        at += 4 + length


# Type identifiers of the value factory (Types/TypeIdentifiers.h).
T = dict(Array=0, Batch=1, Boolean=2, Int32=6, ISO7=9, Length=11, LocalTag=12, Position=13,
         ProductVersion=14, Rational=15, Timestamp=16, UInt16=17, UInt32=18, UInt64=19, UInt8=20,
         UMID32=21, UL=23, UTF16String=26, UUID=27, VersionType=28, StrongReference=29,
         WeakReference=30, DeltaEntry=31, IndexEntry=32)

# Static local tags of the fixtures' sets and segments with their value types:
# a type name, or (collection, element) for arrays and batches.
TAG_TYPES = {
    0x3C0A: "UUID", 0x3C09: "UUID", 0x3B02: "Timestamp", 0x3B05: "VersionType",
    0x3B06: ("Array", "StrongReference"), 0x3B03: "StrongReference", 0x3B09: "UL",
    0x3B0A: ("Batch", "UL"), 0x3B0B: ("Batch", "UL"), 0x3B08: "WeakReference",
    0x3C01: "UTF16String", 0x3C02: "UTF16String", 0x3C03: "ProductVersion",
    0x3C04: "UTF16String", 0x3C05: "UUID", 0x3C06: "Timestamp", 0x3C07: "ProductVersion",
    0x3C08: "UTF16String", 0x1901: ("Batch", "StrongReference"),
    0x1902: ("Batch", "StrongReference"), 0x4401: "UMID32", 0x4402: "UTF16String",
    0x4403: ("Array", "StrongReference"), 0x4404: "Timestamp", 0x4405: "Timestamp",
    0x4701: "StrongReference", 0x4801: "UInt32", 0x4802: "UTF16String", 0x4803: "StrongReference",
    0x4804: "UInt32", 0x4B01: "Rational", 0x4B02: "Position", 0x0201: "UL", 0x0202: "Length",
    0x1001: ("Array", "StrongReference"), 0x1101: "UMID32", 0x1102: "UInt32", 0x1201: "Position",
    0x1501: "Position", 0x1502: "UInt16", 0x1503: "Boolean", 0x2701: "UMID32", 0x3F06: "UInt32",
    0x3F07: "UInt32", 0x3001: "Rational", 0x3002: "Length", 0x3004: "UL", 0x3006: "UInt32",
    0x3201: "UL", 0x3202: "UInt32", 0x3203: "UInt32", 0x320E: "Rational",
    0x320D: ("Array", "Int32"), 0x3D03: "Rational", 0x3D01: "UInt32", 0x3D07: "UInt32",
    0x3D0A: "UInt16", 0x3D09: "UInt32", 0x3F0B: "Rational", 0x3F0C: "Position", 0x3F0D: "Length",
    0x3F05: "UInt32", 0x3F08: "UInt8", 0x3F0E: "UInt8", 0x3F09: ("Array", "DeltaEntry"),
    0x3F0A: ("Array", "IndexEntry"),
}


class Seeds:
    def __init__(self):
        self.by_target = {}

    def add(self, target, name, data):
        seeds = self.by_target.setdefault(target, {})
        if data not in seeds.values():
            seeds.setdefault("seed_" + name, data)

    def write(self):
        for target, seeds in sorted(self.by_target.items()):
            corpus = os.path.join(FUZZ, target, "corpus")
            os.makedirs(corpus, exist_ok=True)
            for old in os.listdir(corpus):
                if old.startswith("seed_") and old not in seeds:
                    os.remove(os.path.join(corpus, old))
            for name, data in sorted(seeds.items()):
                with open(os.path.join(corpus, name), "wb") as out:
                    out.write(data)


def partition_selector(key):
    """The packs target's selector bits for a partition key."""
    kind, status = key[13], key[14]
    low = (kind - 1) & 3 if kind <= 4 else 3
    status_bits = 0x0F if status == 0x11 else status & 0x07
    return low | (status_bits << 2)


def dotted(b):
    return ".".join("%02x" % x for x in b)


def oid(b, arcs, first):
    out = ".".join(str(a) for a in arcs)
    pending = ""
    for x in b[first:]:
        if x == 0:
            pending += ".0"
        else:
            out += pending + "." + str(x)
            pending = ""
    return out


def rfc4122(b):
    h = b.hex()
    return "-".join([h[0:8], h[8:12], h[12:16], h[16:20], h[20:]])


def cut_fixture(seeds, name, data):
    short = SHORT[name]
    packs = 0
    system_packs = 0
    index_klvs = []
    labels, uuids, umids, tags, keys = [], [], [], [], []
    rationals = []
    kag = None
    for at, key, head, length in triplets(data):
        value = data[at + head:at + head + length]
        whole = data[at:at + head + length]
        if key not in keys and len(keys) < 6:
            keys.append(key)
        if key == SYSTEM_PACK and system_packs < 2:
            # The pack value alone.
            seeds.add("systempack", "pack%d_%s" % (system_packs, short), value)
            system_packs += 1
        if key[:13] == PARTITION and key[13] in (2, 3, 4):
            # Selector, BER sizes of the packet read and of the rewrite, value.
            if packs < 2:
                seeds.add("packs", "partition%d_%s" % (packs, short),
                          bytes([partition_selector(key), (head - 17) * 0x11]) + value)
                packs += 1
            kag = struct.unpack(">I", value[4:8])[0], at
            for i in range(struct.unpack(">I", value[80:84])[0]):
                labels.append(value[88 + 16 * i:104 + 16 * i])
            labels.append(value[64:80])
        elif key == PRIMER:
            seeds.add("packs", "primer_" + short, bytes([0, 0x22]) + value)
            for i in range(struct.unpack(">I", value[0:4])[0]):
                item = value[8 + 18 * i:26 + 18 * i]
                tags.append(item[0:2])
                labels.append(item[2:18])
        elif key == RIP:
            seeds.add("packs", "rip_" + short, bytes([0, 0x03]) + value)
            seeds.add("klv", "footer_" + short, data[max(0, at - 600):])
        elif key == INDEX:
            index_klvs.append(whole)
            seeds.add("index", "segment%d_%s" % (len(index_klvs), short), bytes([0]) + value)
            items = dict(local_items(value))
            slices = items.get(0x3F08, b"\0")[0] & 7
            positions = items.get(0x3F0E, b"\0")[0] & 7
            for tag in (0x3F09, 0x3F0A):
                if tag in items:
                    seeds.add("index", "array%x_%s" % (tag, short),
                              bytes([slices | positions << 3]) + items[tag])
        elif key[:8] == LOCAL_SET:
            for tag, item in local_items(value):
                kind = TAG_TYPES.get(tag)
                if kind is None:
                    continue
                if isinstance(kind, tuple):
                    head3 = bytes([T[kind[0]], 0x80 | T[kind[1]], 0])
                else:
                    head3 = bytes([T[kind], 0, 0])
                if tag not in value_tags:
                    value_tags.add(tag)
                    seeds.add("values", "%04x_%s" % (tag, short), head3 + item)
                if kind == "UUID" and len(item) == 16:
                    uuids.append(item)
                elif kind == "UMID32" and len(item) == 32:
                    umids.append(item)
                elif kind == "UL" and len(item) == 16:
                    labels.append(item)
                elif kind == "Rational" and len(item) == 8:
                    rationals.append(item)
        elif key[:12] in (ESSENCE, SYSTEM_ITEM) and "content_" + short not in seeds.by_target.get("klv", {}):
            # One content package: this element and the ones after it, to 4 KiB.
            package = data[at:at + 4096]
            seeds.add("klv", "content_" + short, package)
            seeds.add("streams", "content_" + short, bytes([0x5A, 0x3C, 0x96, 0x21]) + package[:1024])
            seeds.add("files", "content_" + short, bytes([0x07, 0x31]) + package[:2048])

    seeds.add("klv", "header_" + short, data[:min(len(data), 6144)])
    seeds.add("files", "header_" + short, bytes([0x00, 0x00]) + data[:1024])
    if len(index_klvs) > 1:
        # Every segment of the file as one KLV stream into one table.
        seeds.add("index", "stream_" + short, bytes([0x20]) + b"".join(index_klvs))

    # Identifier text: bytes mode (type) and text mode (0x80 | type); the
    # texts of the first identifier of each kind only.
    counts = {}
    kind_names = ["key", "label", "uuid", "umid32", "umid64", "tag", "strongref", "weakref"]

    def add_ident(kind, raw, texts):
        n = counts.get(kind, 0)
        counts[kind] = n + 1
        seeds.add("identifiers", "%s%d_%s" % (kind_names[kind], n, short), bytes([kind]) + raw)
        for form, text in texts if n == 0 else []:
            seeds.add("identifiers", "%s_%s_%s" % (kind_names[kind], form, short),
                      bytes([0x80 | kind]) + text.encode("ascii"))

    for key in keys[:3]:
        add_ident(0, key, [("dotted", dotted(key)), ("oid", oid(key, [1, 3, 52, 2], 5))])
    for label in labels[:3]:
        add_ident(1, label, [("dotted", dotted(label)), ("oid", oid(label, [1, 3, 52], 4))])
    for uuid in uuids[:2]:
        add_ident(2, uuid, [("rfc", rfc4122(uuid)), ("dotted", dotted(uuid))])
    for umid in umids[:2]:
        add_ident(3, umid, [("hex", "0x" + umid.hex()), ("dotted", dotted(umid))])
        extended = umid + bytes(range(32))
        add_ident(4, extended, [("hex", "0x" + extended.hex())])
    for tag in tags[:2]:
        add_ident(5, tag, [("hex", "0x" + tag.hex()), ("dotted", dotted(tag))])
    if uuids:
        add_ident(6, uuids[-1], [("dotted", dotted(uuids[-1]))])
        add_ident(7, uuids[0], [("dotted", dotted(uuids[0]))])

    # Rationals: an operation byte, two operands, an integer and an edit rate,
    # as 32-bit fields and widened to 64-bit ones.
    for i in range(0, min(len(rationals) - 2, 6), 3):
        fields = struct.unpack(">ii", rationals[i]) + struct.unpack(">ii", rationals[i + 1]) + (25,) + \
            struct.unpack(">ii", rationals[i + 2])
        seeds.add("rationals", "int%d_%s" % (i // 3, short), bytes([2 * i]) + struct.pack(">7i", *fields))
        seeds.add("rationals", "long%d_%s" % (i // 3, short),
                  bytes([2 * i + 1]) + struct.pack(">5q2i", *fields))

    # Timecode: the start timecode of a timecode component, and KAG fill of a partition.
    for at, key, head, length in triplets(data):
        if key[:8] == LOCAL_SET and key[14] == 0x14:
            items = dict(local_items(data[at + head:at + head + length]))
            if 0x1501 in items and 0x1502 in items:
                start = items[0x1501]
                rate = struct.unpack(">H", items[0x1502])[0]
                drop = items.get(0x1503, b"\0")[0]
                # fromCounter: rate, 8 little-endian count bytes, drop.
                count = struct.unpack(">q", start)[0]
                seeds.add("timecode", "start_" + short,
                          bytes([1, rate & 0xFF]) + struct.pack("<q", count) + bytes([drop]))
                # text: rate, flags (drop, mark, field phase digit), 8 count bytes.
                seeds.add("timecode", "text_" + short, bytes([3, rate & 0xFF, 6 | (drop & 1)]) + struct.pack("<q", count))
                break
    if kag:
        size, offset = kag
        # kag: grid, position, minimum fill, BER size selector (3: 4 bytes).
        seeds.add("timecode", "kag_" + short, bytes([4]) + struct.pack("<IQH", size, offset, 20) + bytes([3]))


value_tags = set()


def main():
    seeds = Seeds()
    for name in FIXTURES:
        with open(os.path.join(DATA, name + ".mxf"), "rb") as f:
            cut_fixture(seeds, name, f.read())
    seeds.write()
    for target, found in sorted(seeds.by_target.items()):
        print("%-12s %d seeds" % (target, len(found)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
