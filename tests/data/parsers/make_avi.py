#!/usr/bin/env python3
# Hand-made AVI files for what ffmpeg does not write: an OpenDML "AVIX"
# extension form, a top-level JUNK chunk between the forms, "rec " lists in
# movi, odd and zero-size data chunks. Beside each file, <file>.chunks.txt
# lists the data chunks in file order as "id size".
import struct


def chunk(fcc, data):
    pad = b"\0" if len(data) % 2 else b""
    return fcc.encode() + struct.pack("<I", len(data)) + data + pad


def lst(kind, fcc, body):
    return kind.encode() + struct.pack("<I", len(body) + 4) + fcc.encode() + body


def avih(streams):
    return chunk("avih", struct.pack("<14I", 40000, 0, 0, 0x10, 4, 0, streams, 0, 3, 1, 0, 0, 0, 0))


def strh(fcc_type, handler, scale, rate, length, size, sample_size):
    return chunk("strh", fcc_type.encode() + handler.encode() +
                 struct.pack("<IHHIIIIIIIIhhhh", 0, 0, 0, 0, scale, rate, 0, length, size, 0xFFFFFFFF, sample_size,
                             0, 0, 0, 0))


def video_strl():
    # 3x1 rgb24, BI_RGB: rows padded to 4 bytes, 12 bytes a frame.
    bih = struct.pack("<IiiHHIIiiII", 40, 3, 1, 1, 24, 0, 12, 0, 0, 0, 0)
    return lst("LIST", "strl", strh("vids", "\0\0\0\0", 1, 25, 4, 12, 0) + chunk("strf", bih) + chunk("strn", b"video\0"))


def audio_strl():
    wfx = struct.pack("<HHIIHHH", 1, 1, 8000, 8000, 1, 8, 0)
    return lst("LIST", "strl", strh("auds", "\0\0\0\0", 1, 8000, 1000, 251, 1) + chunk("strf", wfx))


def header():
    return lst("LIST", "hdrl", avih(2) + video_strl() + audio_strl())


def frame(n):
    return bytes((n * 7 + i) & 0xFF for i in range(12))


def sound(n, size):
    return bytes(0x80 + ((n + i) % 16) for i in range(size))


def write(name, data, chunks):
    with open(name, "wb") as f:
        f.write(data)
    with open(name + ".chunks.txt", "w") as f:
        for fcc, size in chunks:
            f.write("%s %d\n" % (fcc, size))


# An AVI form and an AVIX form, each with a movi list; no idx1, no indx.
first = [("00dc", frame(0)), ("01wb", sound(0, 251)), ("00dc", frame(1)), ("01wb", sound(1, 250))]
second = [("00dc", frame(2)), ("01wb", sound(2, 249)), ("00dc", frame(3)), ("01wb", sound(3, 250))]
riff_avi = lst("RIFF", "AVI ", header() + lst("LIST", "movi", b"".join(chunk(f, d) for f, d in first)))
riff_avix = lst("RIFF", "AVIX", lst("LIST", "movi", b"".join(chunk(f, d) for f, d in second)))
write("avi_hand_avix.avi", riff_avi + riff_avix, [(f, len(d)) for f, d in first + second])
# The same with a JUNK chunk between the forms: the walk ends there.
write("avi_hand_junk.avi", riff_avi + chunk("JUNK", b"\0" * 16) + riff_avix, [(f, len(d)) for f, d in first])

# "rec " lists grouping one frame and its sound, with a zero-size audio chunk
# and a JUNK chunk inside movi, and an idx1 after movi.
body = chunk("JUNK", b"\0" * 4)
listed = []
entries = b""
for n in range(4):
    size = 0 if n == 2 else 251 - n
    # Offsets count from the "movi" type; the rec list header takes 12 bytes.
    at = 4 + len(body) + 12
    video = chunk("00dc", frame(n))
    body += lst("LIST", "rec ", video + chunk("01wb", sound(n, size)))
    entries += struct.pack("<4sIII", b"00dc", 0x10, at, 12) + struct.pack("<4sIII", b"01wb", 0x10, at + len(video), size)
    listed += [("00dc", 12)] + ([("01wb", size)] if size else [])
movi = lst("LIST", "movi", body)
index = chunk("idx1", entries)
write("avi_hand_rec.avi", lst("RIFF", "AVI ", header() + movi + index), [("JUNK", 4)] + listed)
