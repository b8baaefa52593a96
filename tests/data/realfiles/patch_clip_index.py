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

import sys

INDEX_SEGMENT = bytes.fromhex('060e2b34025301010d01020101100100')
INDEX_ENTRY_ARRAY = 0x3F0A
# The first bytes of every generic-container essence element key.
ESSENCE_PREFIX = bytes.fromhex('060e2b34010201')


def ber(data, at):
    first = data[at]
    if first < 0x80:
        return first, 1
    size = first & 0x7F
    return int.from_bytes(data[at + 1:at + 1 + size], 'big'), 1 + size


def klvs(data):
    at = 0
    while at < len(data):
        length, size = ber(data, at + 16)
        yield at, data[at:at + 16], at + 16 + size, length, size
        at += 16 + size + length


def main():
    path = sys.argv[1]
    data = bytearray(open(path, 'rb').read())
    clips = [(at, size) for at, key, _, _, size in klvs(data) if key[:7] == ESSENCE_PREFIX]
    if len(clips) != 1 or clips[0][1] != 8:
        sys.exit('%s: expected one clip KLV with an 8-byte BER length' % path)
    shift = 16 + 8
    segments = 0
    for _, key, value, length, _ in klvs(bytes(data)):
        if key != INDEX_SEGMENT:
            continue
        at = value
        while at < value + length:
            tag = int.from_bytes(data[at:at + 2], 'big')
            item = int.from_bytes(data[at + 2:at + 4], 'big')
            if tag == INDEX_ENTRY_ARRAY:
                count = int.from_bytes(data[at + 4:at + 8], 'big')
                entry = int.from_bytes(data[at + 8:at + 12], 'big')
                for n in range(count):
                    offset = at + 12 + n * entry + 3
                    stream = int.from_bytes(data[offset:offset + 8], 'big')
                    if n == 0 and stream != 0:
                        sys.exit('%s: the first index entry is at %d, not 0' % (path, stream))
                    data[offset:offset + 8] = (stream + shift).to_bytes(8, 'big')
                segments += 1
            at += 4 + item
    if segments == 0:
        sys.exit('%s: no index entries' % path)
    open(path, 'wb').write(data)


if __name__ == '__main__':
    main()
