#!/usr/bin/env python3
"""Writes the seeds of the s436m target: 436M element streams (byte 0 is the
piece size of the source). No fixture carries ANC or VBI data, so the
streams are built here from the element layout; rerunning reproduces them."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def packet(line, wrapping, coding, count, payload, item=1):
    return struct.pack(">HBBHII", line, wrapping, coding, count, len(payload) // item, item) + payload


def element(*packets):
    return struct.pack(">H", len(packets)) + b"".join(packets)


SEEDS = {
    "empty_elements": bytes([0]) + element() * 3,
    "one_anc": bytes([0]) + element(packet(9, 1, 4, 16, bytes(range(16)))),
    "anc_pieces_of_3": bytes([3]) + element(packet(9, 1, 4, 16, bytes(range(16)))) * 2,
    "vbi_two_lines": bytes([5]) + element(packet(21, 1, 1, 8, bytes(8)), packet(22, 1, 1, 8, b"\xff" * 8)),
    "items_of_4": bytes([0]) + element(packet(10, 2, 4, 4, bytes(range(16)), 4)),
    "cut_after_line": bytes([0]) + struct.pack(">HH", 1, 9),
    "payload_past_32_bits": bytes([0]) + struct.pack(">HHBBHII", 1, 9, 1, 4, 0, 0x10000, 0x10000),
    "stray_byte": bytes([1]) + element() + b"\x00",
}

for name, data in SEEDS.items():
    with open(os.path.join(HERE, "seed_" + name), "wb") as f:
        f.write(data)
