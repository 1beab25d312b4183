#!/usr/bin/env python3
"""Writes a copy of a TrueType font under another family name.

    rename_font.py <source.ttf> <target.ttf> <family> [<style>]

The program's own font families ("VelmorSans", "VelmorMono", ...) are copies of
freely licensed fonts whose licence asks for a new name on modified copies:
only the naming table is replaced; every other table is copied unchanged."""

import struct
import sys


def checksum(data):
    data += b'\0' * ((4 - len(data) % 4) % 4)
    return sum(struct.unpack('>%dI' % (len(data) // 4), data)) & 0xffffffff


def name_table(family, subfamily):
    full = family if subfamily == 'Regular' else '%s %s' % (family, subfamily)
    names = {1: family, 2: subfamily, 3: '%s:%s' % (family, subfamily), 4: full, 6: full.replace(' ', '-')}
    records = []
    storage = b''
    for platform, encoding, language, codec in ((1, 0, 0, 'latin-1'), (3, 1, 0x409, 'utf-16-be')):
        for name_id in sorted(names):
            raw = names[name_id].encode(codec)
            records.append(struct.pack('>6H', platform, encoding, language, name_id, len(raw), len(storage)))
            storage += raw
    header = struct.pack('>3H', 0, len(records), 6 + 12 * len(records))
    return header + b''.join(records) + storage


def main(src, dst, family, subfamily='Regular'):
    data = open(src, 'rb').read()
    sfnt, num_tables = struct.unpack('>IH', data[:6])
    tables = {}
    for i in range(num_tables):
        tag, _, offset, length = struct.unpack('>4sIII', data[12 + 16 * i:28 + 16 * i])
        tables[tag] = data[offset:offset + length]

    tables[b'name'] = name_table(family, subfamily)
    head = bytearray(tables[b'head'])
    head[8:12] = b'\0\0\0\0'
    tables[b'head'] = bytes(head)

    tags = sorted(tables)
    n = len(tags)
    entry_selector = max(k for k in range(16) if 2 ** k <= n)
    search_range = 16 * 2 ** entry_selector
    out = struct.pack('>IHHHH', sfnt, n, search_range, entry_selector, n * 16 - search_range)
    offset = 12 + 16 * n
    directory = b''
    body = b''
    for tag in tags:
        t = tables[tag]
        directory += struct.pack('>4sIII', tag, checksum(t), offset + len(body), len(t))
        body += t + b'\0' * ((4 - len(t) % 4) % 4)
    font = bytearray(out + directory + body)

    # the whole-font checksum goes into the head table
    adjustment = (0xB1B0AFBA - checksum(bytes(font))) & 0xffffffff
    head_offset = 12 + 16 * n + sum(len(tables[t]) + (4 - len(tables[t]) % 4) % 4 for t in tags[:tags.index(b'head')])
    font[head_offset + 8:head_offset + 12] = struct.pack('>I', adjustment)
    open(dst, 'wb').write(bytes(font))
    return 0


if __name__ == '__main__':
    if len(sys.argv) not in (4, 5):
        sys.stderr.write(__doc__)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
