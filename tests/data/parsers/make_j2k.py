#!/usr/bin/env python3
# Hand-made marker segments spliced into an opj_compress codestream: a CRG
# in the main header (j2k_crg.j2k) and a PPT in the first tile-part header
# (j2k_ppt.j2k, its Psot 0: the tile-part runs to the next marker), and
# j2k_plt_tlm.j2k with its first Psot 0 (j2k_plt_psot0.j2k), so that a
# parse reads the first tile-part header.
import struct

with open("j2k_plain.j2k", "rb") as f:
    stream = f.read()

sot = stream.index(b"\xff\x90")
# CRG for three components: (Xcrg, Ycrg) pairs.
crg = b"\xff\x63" + struct.pack(">H", 2 + 3 * 4) + struct.pack(">6H", 0, 0, 32768, 0, 0, 32768)
with open("j2k_crg.j2k", "wb") as f:
    f.write(stream[:sot] + crg + stream[sot:])


def clear_psot(data, sot):
    return data[:sot + 6] + b"\0\0\0\0" + data[sot + 10:]


# A PPT right after the SOT segment (12 bytes).
ppt = b"\xff\x61" + struct.pack(">H", 2 + 1 + 4) + b"\x00" + b"\x01\x02\x03\x04"
with open("j2k_ppt.j2k", "wb") as f:
    f.write(clear_psot(stream[:sot + 12] + ppt + stream[sot + 12:], sot))

with open("j2k_plt_tlm.j2k", "rb") as f:
    plt = f.read()
with open("j2k_plt_psot0.j2k", "wb") as f:
    f.write(clear_psot(plt, plt.index(b"\xff\x90")))
