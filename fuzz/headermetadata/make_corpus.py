#!/usr/bin/env python3
"""Seeds the header-metadata fuzz corpus: the header metadata (primer pack
and sets, as the partition pack's header byte count gives it) of every
partition of every fixture in tests/data."""
import glob
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
from klvwalk import packets  # noqa: E402
DATA = os.path.join(HERE, '..', '..', 'tests', 'data')
PARTITION = bytes.fromhex('060e2b34020501010d010201')
FILL = bytes.fromhex('060e2b3401010100030102100100')


def headers(data):
    pending = None
    for offset, key, head, length in packets(data):
        if pending is not None:
            if key[:7] == FILL[:7] and key[8:14] == FILL[8:14]:
                continue
            yield data[offset:offset + pending]
            pending = None
        if key[:12] == PARTITION and key[13] in (2, 3, 4):
            count = int.from_bytes(data[offset + head + 32:offset + head + 40], 'big')
            if count:
                pending = count


def main():
    out = os.path.join(HERE, 'corpus')
    for path in sorted(glob.glob(os.path.join(DATA, '*.mxf'))):
        name = os.path.splitext(os.path.basename(path))[0]
        with open(path, 'rb') as f:
            data = f.read()
        for i, header in enumerate(headers(data)):
            with open(os.path.join(out, '%s_%d' % (name, i)), 'wb') as f:
                f.write(header)


if __name__ == '__main__':
    main()
