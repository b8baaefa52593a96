#!/usr/bin/env python3
"""Seeds of the local-set fuzz target: the primer pack of each fixture's
header partition followed by one header-metadata set, one seed per set key
of each file. Writes corpus/<file>_<n>."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, '..', '..', 'tests', 'data')
PRIMER = bytes.fromhex('060e2b34020501010d01020101050100')


def packets(data):
    p = 0
    while p + 17 <= len(data):
        key = data[p:p + 16]
        first = data[p + 16]
        if first < 0x80:
            ber, length = 1, first
        else:
            ber = 1 + (first & 0x7f)
            length = int.from_bytes(data[p + 17:p + 16 + ber], 'big')
        end = p + 16 + ber + length
        yield key, data[p:end]
        p = end


def main():
    out = os.path.join(HERE, 'corpus')
    os.makedirs(out, exist_ok=True)
    for name in sorted(os.listdir(DATA)):
        if not name.endswith('.mxf'):
            continue
        with open(os.path.join(DATA, name), 'rb') as f:
            data = f.read()
        primer, seen, n = None, set(), 0
        for key, klv in packets(data):
            if key == PRIMER:
                if primer is not None:
                    break  # the header partition's sets only
                primer = klv
            elif primer is not None and key[:5] == bytes.fromhex('060e2b3402') and key[5] == 0x53 \
                    and key not in seen:
                seen.add(key)
                with open(os.path.join(out, '%s_%02d' % (name[:-4], n)), 'wb') as f:
                    f.write(primer + klv)
                n += 1
            if primer is not None and key[:13] == bytes.fromhex('060e2b34020501010d01020101') \
                    and key[13] in (2, 3, 4) and n:
                break  # the next partition pack
    return 0


if __name__ == '__main__':
    sys.exit(main())
