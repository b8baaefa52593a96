#!/usr/bin/env python3
"""Seeds of the mxfwrite fuzz target: the configurations of the writing
tests in the input layout that mxfwrite.cpp reads (flags, units per
partition, period in 1/25 s, repetition, spare, source count, then per
source its kind byte, unit count, one byte per unit and a last-unit byte)."""
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")

def source(kind, count, unit=0x02, kag=0, body=0, footer=0, units=None, last=0):
    kind_byte = kind | kag << 2 | body << 4 | footer << 6
    units = units if units is not None else [unit] * count
    return bytes([kind_byte, len(units)] + units + [last])

SEEDS = {
    "no_source": bytes([0, 0, 0, 0, 0, 0]),
    "defaults": bytes([0, 0, 0, 0, 0, 1]) + source(0, 10, footer=1),
    "units_per_partition": bytes([0, 7, 0, 0, 0, 1]) + source(0, 30, body=1, footer=1),
    "multiplex_period": bytes([0, 0, 5, 0, 0, 2]) + source(0, 12, unit=0x32) + source(0, 12, unit=0x32),
    "header_without_essence": bytes([1, 0, 0, 0, 0, 2]) + source(0, 5) + source(0, 5),
    "repetition": bytes([0, 5, 0, 2, 0, 1]) + source(0, 20),
    "no_rip_kag": bytes([0x12, 4, 0, 0, 9, 1]) + source(0, 12, kag=2, body=1, footer=2),
    "drained_empty_units": bytes([0, 0, 0, 0, 0, 2]) + source(2, 0, units=[0, 0, 2, 0, 2]) + source(0, 4),
    "stream_first": bytes([0, 0, 0, 0, 0, 2]) + source(1, 4) + source(0, 6),
    "stream_last": bytes([0, 0, 3, 0, 0, 2]) + source(0, 6) + source(1, 4, kag=1),
    "clip_style": bytes([0, 3, 2, 0, 0, 2]) + source(0, 0, units=[6, 6, 6, 6, 2] * 3)
                  + source(0, 0, units=[6, 6, 6, 6, 2] * 3),
    "spare_5": bytes([8, 0, 0, 0, 5, 1]) + source(0, 3),
    "last_unit_false": bytes([0, 0, 0, 0, 0, 1]) + source(0, 3, last=1),
    "updaters_no_split_end": bytes([0, 2, 1, 1, 0, 3]) + source(0, 0, units=[0x0a, 0x0e, 0x06])
                             + source(1, 0, units=[0x06, 0x06]) + source(2, 2),
}

os.makedirs(HERE, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)
