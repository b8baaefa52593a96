#!/usr/bin/env python3
"""Makes the fixtures of the real-file reading tests (tests/RealFiles) by
patching the committed ffmpeg files: structures that real files from other
writers have and that ffmpeg does not write, and the damage of files that
must not read as complete. Each patch keeps every other byte where it was.
Rerunning reproduces the outputs in tests/data/reading byte for byte, copies
them as seeds into the essence and file-reader fuzz corpora (with the
descriptor fixtures of tests/data/realfiles), and records
ffprobe's packets of the clip-wrapped file (the others keep the essence of
the file they were made from, whose packets tests/data already holds).

    python3 make_reading_fixtures.py
"""
import os
import shutil
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "reading")
FUZZ = os.path.join(HERE, "..", "..", "fuzz")
sys.path.insert(0, FUZZ)
from klvwalk import packets  # noqa: E402  (offset, key, header size, value length)

FILL = bytes.fromhex("060e2b34010101020301021001000000")
PACK = bytes.fromhex("060e2b34020501010d01020101")
SEGMENT = bytes.fromhex("060e2b34025301010d01020101100100")
RIP = bytes.fromhex("060e2b34020501010d01020101110100")
LOCAL_SET = bytes.fromhex("060e2b340253")


def items(data, at, head, length):
    """(tag, offset of the value, value length) of each item of a local set."""
    p = at + head
    while p + 4 <= at + head + length:
        tag, n = struct.unpack(">HH", data[p:p + 4])
        yield tag, p + 4, n
        p += 4 + n


def local_sets(data, key=None):
    for at, k, head, length in packets(data):
        if k[:6] == LOCAL_SET and (key is None or k[:7] + k[8:15] == key[:7] + key[8:15]):
            yield at, head, length


def set_item(data, at, head, length, tag, value, old=None):
    """Writes an item of the same size in place; with old, only where it holds old."""
    for t, p, n in items(data, at, head, length):
        if t == tag and (old is None or data[p:p + n] == old):
            assert n == len(value), (tag, n, len(value))
            data[p:p + n] = value


def replace_items(data, tag, old, new):
    for at, head, length in list(local_sets(data)):
        set_item(data, at, head, length, tag, new, old)


def replace_all(data, old, new):
    assert len(old) == len(new)
    count = data.count(old)
    assert count > 0, old.hex()
    data[:] = data.replace(old, new)
    return count


def pack_field(data, pack_at, head, field_offset, size, value):
    """A field of a partition pack's value, by its offset in the value."""
    p = pack_at + head + field_offset
    data[p:p + size] = value.to_bytes(size, "big")


def partition_packs(data):
    return [(at, head, length) for at, k, head, length in packets(data) if k[:13] == PACK and k[13] in (2, 3, 4)]


def rational(n, d):
    return struct.pack(">ii", n, d)


def u64(v):
    return struct.pack(">Q", v)


def fill(total):
    """A fill item of total bytes with a 4-byte BER length."""
    return FILL + b"\x83" + (total - 20).to_bytes(3, "big") + bytes(total - 20)


def index_segment(instance, rate, duration, index_sid, body_sid, offsets):
    """An index table segment of one entry per edit unit, one delta entry."""
    def item(tag, value):
        return struct.pack(">HH", tag, len(value)) + value
    entries = b"".join(struct.pack(">bbBQ", 0, 0, 0x80, o) for o in offsets)
    value = (item(0x3C0A, instance) + item(0x3F0B, rational(*rate)) + item(0x3F0C, u64(0)) +
             item(0x3F0D, u64(duration)) + item(0x3F05, struct.pack(">I", 0)) +
             item(0x3F06, struct.pack(">I", index_sid)) + item(0x3F07, struct.pack(">I", body_sid)) +
             item(0x3F08, b"\x00") + item(0x3F09, struct.pack(">II", 1, 6) + bytes(6)) +
             item(0x3F0A, struct.pack(">II", len(offsets), 11) + entries))
    return SEGMENT + b"\x83" + len(value).to_bytes(3, "big") + value


def essence_packets(data, prefix):
    return [(at, head, length) for at, k, head, length in packets(data) if k.startswith(prefix)]


# A clip-wrapped sound file whose index has one entry per frame, counted from
# the clip's key (entry 0 = 24, the first value byte behind an 8-byte BER
# length), as immersive-audio track files are: ffmpeg's OP-Atom PCM relabelled
# clip-wrapped, its 9,600 samples described as 5 edit units of 1/25 s.
def clip_frame_index(src):
    data = bytearray(src)
    replace_all(data, bytes.fromhex("060e2b34040101010d01030102060100"),
                bytes.fromhex("060e2b34040101010d01030102060200"))
    (clip_at, head, length), = essence_packets(data, bytes.fromhex("060e2b34010201010d010301"))
    assert head == 25
    fill_at = clip_at + head + length
    assert data[fill_at:fill_at + 16] == FILL
    fill_head, fill_length = 20, int.from_bytes(data[fill_at + 17:fill_at + 20], "big")
    # The 9-byte length becomes an 8-byte one; the fill behind takes the byte.
    value = bytes(data[clip_at + head:fill_at])
    data[clip_at:fill_at + fill_head + fill_length] = (
        data[clip_at:clip_at + 16] + b"\x87" + length.to_bytes(7, "big") + value + fill(fill_head + fill_length + 1))
    frames, frame_bytes = 5, length // 5
    replace_items(data, 0x4B01, rational(48000, 1), rational(25, 1))
    replace_items(data, 0x0202, u64(9600), u64(frames))
    replace_items(data, 0x3001, rational(48000, 1), rational(25, 1))
    replace_items(data, 0x3002, u64(9600), u64(frames))
    (segment_at, segment_head, segment_length), = [
        (at, h, n) for at, k, h, n in packets(data) if k == SEGMENT]
    instance = next(bytes(data[p:p + n]) for t, p, n in items(data, segment_at, segment_head, segment_length)
                    if t == 0x3C0A)
    after = segment_at + segment_head + segment_length
    assert data[after:after + 16] == FILL
    area = segment_head + segment_length + 20 + int.from_bytes(data[after + 17:after + 20], "big")
    segment = index_segment(instance, (25, 1), frames, 2, 1, [24 + k * frame_bytes for k in range(frames)])
    data[segment_at:segment_at + area] = segment + fill(area - len(segment))
    return data


# ffmpeg's OP1a MPEG-2 and PCM with the sound made a data track under a
# private key that ends in its track number.
def private_key_data(src):
    data = bytearray(src)
    for at, head, length in essence_packets(data, bytes.fromhex("060e2b34010201010d01030116")):
        data[at:at + 12] = bytes.fromhex("060e2b34010201050e090601")
    replace_all(data, bytes.fromhex("060e2b34040101010103020202000000"),
                bytes.fromhex("060e2b34040101010103020203000000"))
    return data


# ffmpeg's OP-Atom PCM whose descriptor is a set of a private class that no
# register defines.
def private_descriptor(src):
    data = bytearray(src)
    (at, _, _), = local_sets(data, bytes.fromhex("060e2b34025301010d01010101014800"))
    data[at:at + 16] = bytes.fromhex("060e2b34025301050e09050200000000")
    return data


# Every index entry points 16 MiB further, past the end of the file.
def index_past_end(src):
    data = bytearray(src)
    for at, k, head, length in packets(data):
        if k != SEGMENT:
            continue
        for tag, p, n in items(data, at, head, length):
            if tag != 0x3F0A:
                continue
            count, size = struct.unpack(">II", data[p:p + 8])
            for e in range(count):
                q = p + 8 + e * size + 3
                data[q:q + 8] = u64(int.from_bytes(data[q:q + 8], "big") + (1 << 24))
    return data


def header_sets(data):
    return list(local_sets(data))[:27]


# The 22nd of the header's 27 sets (the first with a 4-byte length) claims a
# length that runs 64 bytes past the header metadata, into the body.
def set_past_area(src):
    data = bytearray(src)
    (pack_at, pack_head, _), = partition_packs(data)[:1]
    hbc = int.from_bytes(data[pack_at + pack_head + 32:pack_at + pack_head + 40], "big")
    area_end = 512 + hbc
    at, head, length = header_sets(data)[21]
    assert head == 20
    data[at + 17:at + 20] = (area_end - (at + head) + 64).to_bytes(3, "big")
    return data


# The header's HeaderByteCount ends ten bytes into its 8th set.
def hbc_inside_set(src):
    data = bytearray(src)
    pack_at, pack_head, _ = partition_packs(data)[0]
    at, _, _ = header_sets(data)[7]
    pack_field(data, pack_at, pack_head, 32, 8, at + 10 - 512)
    return data


# The file package's sound track takes the picture track's number.
def duplicate_track_number(src):
    data = bytearray(src)
    replace_items(data, 0x4804, bytes.fromhex("16010300"), bytes.fromhex("15010500"))
    return data


# Cut at the 8th content package: 7 of the 10 edit units the header
# metadata states, no footer, no index, no RIP.
def truncated_no_index(src):
    starts = [at for at, k, _, _ in packets(src) if k == bytes.fromhex("060e2b34020501010d01030104010100")]
    return bytearray(src[:starts[7]])


# The RIP lists the body partition under BodySID 0.
def rip_without_body(src):
    data = bytearray(src)
    (at, head, length), = [(at, h, n) for at, k, h, n in packets(data) if k == RIP]
    for p in range(at + head, at + head + length - 4, 12):
        sid, offset = struct.unpack(">IQ", data[p:p + 12])
        if sid == 1:
            data[p:p + 4] = bytes(4)
    return data


FIXTURES = [
    ("clip_pcm_frame_index", "opatom_pcm", clip_frame_index),
    ("private_key_data", "op1a_mpeg2_pcm", private_key_data),
    ("private_descriptor", "opatom_pcm", private_descriptor),
    ("index_past_end", "op1a_mpeg2_pcm", index_past_end),
    ("set_past_area", "op1a_mpeg2_pcm", set_past_area),
    ("hbc_inside_set", "op1a_mpeg2_pcm", hbc_inside_set),
    ("duplicate_track_number", "op1a_mpeg2_pcm", duplicate_track_number),
    ("truncated_no_index", "op1a_mpeg2_pcm", truncated_no_index),
    ("rip_without_body", "op1a_mpeg2_pcm", rip_without_body),
]

# Which corpus gets which fixture as a seed: the essence reader's target the
# essence structures, the file reader's the partition and header damage.
ESSENCE_SEEDS = ["clip_pcm_frame_index", "private_key_data", "index_past_end", "duplicate_track_number",
                 "truncated_no_index", "rip_without_body"]
REALFILES_SEEDS = ["iab", "mga", "timedtext", "jpeg2000"]
READER_SEEDS = ["set_past_area", "hbc_inside_set", "index_past_end", "truncated_no_index", "rip_without_body"]


# GStreamer's JPEG 2000 file under the label IMF tools write for progressive
# frame wrapping (version byte 0D, byte 14 = 06); a seed only, the tests
# patch the label themselves.
def jpeg2000_p1(src):
    data = bytearray(src)
    replace_all(data, bytes.fromhex("060e2b34040101070d010301020c0100"),
                bytes.fromhex("060e2b340401010d0d010301020c0600"))
    return data


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, source, patch in FIXTURES:
        with open(os.path.join(HERE, source + ".mxf"), "rb") as f:
            src = f.read()
        with open(os.path.join(OUT, name + ".mxf"), "wb") as f:
            f.write(bytes(patch(src)))
    for name in ESSENCE_SEEDS:
        shutil.copyfile(os.path.join(OUT, name + ".mxf"), os.path.join(FUZZ, "essence", "corpus", "seed_reading_" + name))
    with open(os.path.join(HERE, "gst_jpeg2000.mxf"), "rb") as f:
        p1 = jpeg2000_p1(f.read())
    with open(os.path.join(FUZZ, "essence", "corpus", "seed_reading_jpeg2000_p1"), "wb") as f:
        f.write(bytes(p1))
    # The newer descriptor classes, written with the library (tests/data/realfiles).
    for name in REALFILES_SEEDS:
        shutil.copyfile(os.path.join(HERE, "realfiles", name + ".mxf"),
                        os.path.join(FUZZ, "essence", "corpus", "seed_realfiles_" + name))
    for name in READER_SEEDS:
        shutil.copyfile(os.path.join(OUT, name + ".mxf"),
                        os.path.join(FUZZ, "mxfreader", "corpus", "reading_" + name))
    # ffprobe's packets of the clip-wrapped file: stream, size, position.
    clip = os.path.join(OUT, "clip_pcm_frame_index.mxf")
    with open(os.path.join(OUT, "clip_pcm_frame_index.elements.csv"), "w") as f:
        subprocess.run(["ffprobe", "-v", "error", "-show_entries", "packet=stream_index,size,pos", "-of",
                        "csv=print_section=0", clip], stdout=f, check=True)
    with open(os.path.join(OUT, "ffprobe_version.txt"), "w") as f:
        f.write(subprocess.run(["ffprobe", "-version"], capture_output=True, text=True).stdout.splitlines()[0] + "\n")


if __name__ == "__main__":
    sys.exit(main())
