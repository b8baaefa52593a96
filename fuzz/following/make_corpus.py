#!/usr/bin/env python3
"""Seeds the following fuzz corpus from tests/data: each fixture behind one
byte that sets how many pieces it arrives in (an open header written to a
pipe, DV with its index in the header, MPEG-2 with body partitions and an
index in them, OP-Atom clips)."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, '..', '..', 'tests', 'data')
CORPUS = os.path.join(HERE, 'corpus')


def main():
    os.makedirs(CORPUS, exist_ok=True)
    for name, pieces in [('op1a_pipe', 9), ('dv_pal', 5), ('op1a_mpeg2_pcm', 15), ('opatom_pcm', 7),
                         ('opatom_vc3', 3), ('op1a_mpeg2_longgop_bodies', 23)]:
        with open(os.path.join(DATA, name + '.mxf'), 'rb') as f:
            data = f.read()
        with open(os.path.join(CORPUS, 'seed_' + name), 'wb') as out:
            out.write(bytes([pieces - 1]) + data)


if __name__ == '__main__':
    main()
