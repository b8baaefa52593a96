"""What the corpus scripts share: a walk over the KLV packets of a file."""


def packets(data):
    """(offset, key, header size, value length) of each packet, in order."""
    p = 0
    while p + 17 <= len(data):
        first = data[p + 16]
        if first < 0x80:
            length, head = first, 17
        else:
            n = first & 0x7f
            length, head = int.from_bytes(data[p + 17:p + 17 + n], 'big'), 17 + n
        yield p, data[p:p + 16], head, length
        p += head + length
