#!/usr/bin/env python3
"""Seeds the whole-graph fuzz corpus with the same inputs as the
header-metadata target: the header metadata of every partition of every
fixture in tests/data."""
import os
import runpy

HERE = os.path.dirname(os.path.abspath(__file__))
SEEDER = os.path.join(HERE, '..', 'headermetadata', 'make_corpus.py')


def main():
    seeder = runpy.run_path(SEEDER)
    out = os.path.join(HERE, 'corpus')
    data = os.path.join(HERE, '..', '..', 'tests', 'data')
    for name in sorted(os.listdir(data)):
        if not name.endswith('.mxf'):
            continue
        with open(os.path.join(data, name), 'rb') as f:
            content = f.read()
        for i, header in enumerate(seeder['headers'](content)):
            with open(os.path.join(out, '%s_%d' % (name[:-4], i)), 'wb') as f:
                f.write(header)


if __name__ == '__main__':
    main()
