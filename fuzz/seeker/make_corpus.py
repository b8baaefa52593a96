#!/usr/bin/env python3
"""Seeds the Seeker fuzz corpus from tests/data: the small frame- and
clip-wrapped fixtures whole, the long-GOP file whole and with its first body
partition's RIP entry removed."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, '..', '..', 'tests', 'data')
CORPUS = os.path.join(HERE, 'corpus')
RIP = bytes.fromhex('060e2b34020501010d0102010111')


def without_first_body_entry(data):
    """The RIP without its first entry of a non-zero BodySID."""
    at = data.rfind(RIP)
    first_length = data[at + 16]
    if first_length & 0x80:
        n = first_length & 0x7f
        size = int.from_bytes(data[at + 17:at + 17 + n], 'big')
        start = at + 17 + n
    else:
        size, start = first_length, at + 17
    value = data[start:start + size]
    entries = [value[i:i + 12] for i in range(0, size - 4, 12)]
    first = next(i for i, e in enumerate(entries) if struct.unpack('>I', e[:4])[0] != 0)
    del entries[first]
    body = b''.join(entries)
    length = len(body) + 4
    ber = bytes([length]) if length < 0x80 else b'\x83' + length.to_bytes(3, 'big')
    total = 16 + len(ber) + length
    return data[:at] + data[at:at + 16] + ber + body + total.to_bytes(4, 'big')

def main():
    os.makedirs(CORPUS, exist_ok=True)
    for name in ['op1a_mpeg2_pcm', 'op1a_pipe', 'gst_mpeg2_pcm', 'gst_jpeg2000', 'opatom_pcm',
                 'op1a_mpeg2_longgop_bodies']:
        with open(os.path.join(DATA, name + '.mxf'), 'rb') as f:
            data = f.read()
        with open(os.path.join(CORPUS, 'seed_' + name), 'wb') as out:
            out.write(data)
        if name == 'op1a_mpeg2_longgop_bodies':
            with open(os.path.join(CORPUS, 'seed_' + name + '_first_body_not_in_rip'), 'wb') as out:
                out.write(without_first_body_entry(data))


if __name__ == '__main__':
    main()
