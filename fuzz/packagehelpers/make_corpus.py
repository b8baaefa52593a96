#!/usr/bin/env python3
"""Seeds the package-helper fuzz corpus: the structural target's seeds (the
header metadata of the fixtures), plus a copy of each seed with a multiple
descriptor whose first sub-descriptor entry names the multiple descriptor
itself, so that the corpus holds a descriptor tree with a cycle."""
import glob
import os
import sys
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
from klvwalk import packets  # noqa: E402
SOURCE = os.path.join(HERE, '..', 'structural', 'corpus')
CORPUS = os.path.join(HERE, 'corpus')
MULTIPLE = bytes.fromhex('060e2b34025301010d01010101014400')
INSTANCE_UID = bytes.fromhex('3c0a')
SUB_DESCRIPTORS = bytes.fromhex('3f01')


def items(data, start, length):
    p = start
    while p + 4 <= start + length:
        size = int.from_bytes(data[p + 2:p + 4], 'big')
        yield data[p:p + 2], p + 4, size
        p += 4 + size


def cyclic(data):
    out = bytearray(data)
    changed = False
    for offset, key, head, length in packets(data):
        if key != MULTIPLE:
            continue
        found = dict((tag, (at, size)) for tag, at, size in items(data, offset + head, length))
        if INSTANCE_UID not in found or SUB_DESCRIPTORS not in found:
            continue
        uid_at, _ = found[INSTANCE_UID]
        array_at, size = found[SUB_DESCRIPTORS]
        if size < 8 + 16:
            continue
        out[array_at + 8:array_at + 24] = data[uid_at:uid_at + 16]
        changed = True
    return bytes(out) if changed else None


def main():
    os.makedirs(CORPUS, exist_ok=True)
    for path in sorted(glob.glob(os.path.join(SOURCE, '*'))):
        name = os.path.basename(path)
        shutil.copyfile(path, os.path.join(CORPUS, name))
        with open(path, 'rb') as f:
            seed = cyclic(f.read())
        if seed:
            with open(os.path.join(CORPUS, name + '_cyclic'), 'wb') as f:
                f.write(seed)


if __name__ == '__main__':
    main()
