#!/usr/bin/env python3
"""Counts the stream offsets of a clip-wrapped file's index entries from the
clip's key, as immersive-audio and MGA track files do: entry 0 becomes 24
(key and 8-byte BER length) instead of 0, the first value byte. The library's
clip wrapper counts from the first value byte.

    patch_clip_index.py FILE

Rewrites FILE in place; only the 8-byte StreamOffset of each index entry
changes. Refuses a file whose first entry is not 0 (already patched) or
whose clip KLV has no 8-byte BER length.
"""

import os
import sys

# The KLV walk of the fuzz seed cutter.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'fuzz'))
from make_seeds import ESSENCE, INDEX, triplets  # noqa: E402

INDEX_ENTRY_ARRAY = 0x3F0A


def main():
    path = sys.argv[1]
    data = bytearray(open(path, 'rb').read())
    clips = [header for _, key, header, _ in triplets(data) if key[:12] == ESSENCE]
    if clips != [16 + 8]:
        sys.exit('%s: expected one clip KLV with an 8-byte BER length' % path)
    shift = clips[0]
    segments = 0
    for offset, key, header, length in triplets(bytes(data)):
        if key != INDEX:
            continue
        value = offset + header
        at = value
        while at < value + length:
            tag = int.from_bytes(data[at:at + 2], 'big')
            item = int.from_bytes(data[at + 2:at + 4], 'big')
            if tag == INDEX_ENTRY_ARRAY:
                count = int.from_bytes(data[at + 4:at + 8], 'big')
                entry = int.from_bytes(data[at + 8:at + 12], 'big')
                for n in range(count):
                    field = at + 12 + n * entry + 3
                    stream = int.from_bytes(data[field:field + 8], 'big')
                    if n == 0 and stream != 0:
                        sys.exit('%s: the first index entry is at %d, not 0' % (path, stream))
                    data[field:field + 8] = (stream + shift).to_bytes(8, 'big')
                segments += 1
            at += 4 + item
    if segments == 0:
        sys.exit('%s: no index entries' % path)
    open(path, 'wb').write(data)


if __name__ == '__main__':
    main()
