#!/usr/bin/env python3
"""Seeds the file-reader fuzz corpus: the small fixtures of tests/data whole,
the header and tail of the large ones, and damaged variants of two small
files (run-in, RIP stripped, FooterPartition zeroed, truncated, byte counts
damaged, an index area ending inside the body's first key)."""
import glob
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
from klvwalk import packets  # noqa: E402
DATA = os.path.join(HERE, '..', '..', 'tests', 'data')
PACK = bytes.fromhex('060e2b34020501010d010201')
RIP = bytes.fromhex('060e2b34020501010d0102010111')
SEGMENT = bytes.fromhex('060e2b34025301010d01020101100100')
FILL = bytes.fromhex('060e2b34010101020301021001000000')
SMALL = 65536


def packs(data):
    return [(o, h) for o, k, h, _ in packets(data) if k[:12] == PACK and k[13] in (2, 3, 4)]


def put64(data, at, value):
    data[at:at + 8] = value.to_bytes(8, 'big')


def variants(data):
    out = {}
    out['garbage_runin'] = bytes(range(65, 91)) * 10 + data
    out['fill_runin'] = FILL + b'\x83\x00\x00\x50' + bytes(80) + data
    rip = [o for o, k, _, _ in packets(data) if k[:14] == RIP]
    stripped = data[:rip[-1]] if rip else data
    out['rip_stripped'] = stripped
    zeroed = bytearray(stripped)
    for o, h in packs(stripped):
        put64(zeroed, o + h + 24, 0)
    out['footer_zeroed'] = bytes(zeroed)
    all_packs = packs(data)
    out['cut_before_footer'] = data[:all_packs[-1][0]]
    out['cut_mid'] = data[:len(data) // 2]
    small = bytearray(data)
    put64(small, all_packs[0][0] + all_packs[0][1] + 32, 10)
    out['hbc_below_primer'] = bytes(small)
    wrapped = bytearray(data)
    put64(wrapped, all_packs[0][0] + all_packs[0][1] + 32, 2 ** 64 - 100)
    put64(wrapped, all_packs[0][0] + all_packs[0][1] + 40, 300)
    out['counts_wrap'] = bytes(wrapped)
    for o, k, h, length in packets(data):
        if k == SEGMENT:
            owner = [p for p in all_packs if p[0] < o][-1]
            cut = bytearray(data)
            count_at = owner[0] + owner[1] + 40
            put64(cut, count_at, int.from_bytes(data[count_at:count_at + 8], 'big') - length // 2)
            out['ibc_into_segment'] = bytes(cut)
            # The index area ending 5 bytes into the key after the last
            # segment, with a body to read after it.
            into = bytearray(data)
            last = max(q for q, kk, _, _ in packets(data) if kk == SEGMENT and q > owner[0])
            after = last + [hh + ll for q, _, hh, ll in packets(data) if q == last][0]
            hbc_at = owner[0] + owner[1] + 32
            pack_end = [q + hh + ll for q, _, hh, ll in packets(data) if q == owner[0]][0]
            # The metadata (or the index area) starts after the fill items
            # that follow the pack.
            metadata = [q for q, kk, _, _ in packets(data) if q >= pack_end and kk != FILL][0]
            start = metadata + int.from_bytes(data[hbc_at:hbc_at + 8], 'big')
            put64(into, count_at, after + 5 - start)
            into[owner[0] + owner[1] + 60:owner[0] + owner[1] + 64] = (1).to_bytes(4, 'big')
            out['ibc_into_body_key'] = bytes(into)
            break
    return out


def main():
    out = os.path.join(HERE, 'corpus')
    for path in sorted(glob.glob(os.path.join(DATA, '*.mxf'))):
        name = os.path.splitext(os.path.basename(path))[0]
        with open(path, 'rb') as f:
            data = f.read()
        seeds = {}
        if len(data) <= SMALL:
            seeds['whole'] = data
        else:
            seeds['head'] = data[:8192]
            seeds['tail'] = data[-8192:]
        if name in ('op1a_pipe', 'gst_mpeg2_pcm'):
            seeds.update(variants(data))
        for kind, seed in seeds.items():
            with open(os.path.join(out, '%s_%s' % (name, kind)), 'wb') as f:
                f.write(seed)


if __name__ == '__main__':
    main()
