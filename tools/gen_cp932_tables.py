#!/usr/bin/env python3
"""Generates src/platform/cp932_tables.h: the code page 932 <-> Unicode tables that
src/platform/encoding.cc converts with.

Every entry is the answer of the C library's "CP932" converter (iconv, called through
ctypes) on this machine: each single byte 0x00-0xFF and each pair of bytes 0x00-0xFF x
0x00-0xFF decoded, and each Unicode scalar value 0..0x10FFFF encoded on its own. The
reverse table is what the converter answers, not the forward table turned round: several
code points share one code and a code decodes to one of them. Before writing, the script
checks that the converter works character by character as encoding.cc assumes (see
decoding and check_encoding); a converter that does not stops it with a message.

The tables:
  kDecodeSingle[256]   a byte's code point, or kCp932Lead (the byte starts a pair) or
                       kCp932None (no character)
  kDecodeLeadSlot[256] the row of a lead byte in kDecodePairs, kCp932NoSlot for others
  kDecodePairs         per lead byte, one code point (or kCp932None) for each second
                       byte kCp932TrailFirst .. kCp932TrailFirst + kCp932TrailCount - 1
  kEncodeBlock         for each block of 2^kCp932EncodeShift code points below
                       kCp932EncodeLimit, its row in kEncodeCodes (row 0: no character
                       has a form)
  kEncodeCodes         per block, the code of each code point: a byte b as 0x00bb, a pair
                       as 0xLLTT, kCp932NoCode when there is no form
  kCp932DroppedFirst .. kCp932DroppedLast
                       code points above the tables that the converter accepts and writes
                       nothing for (the Unicode tag characters)

Usage: python3 tools/gen_cp932_tables.py [--check]
  (run from anywhere; writes src/platform/cp932_tables.h next to encoding.cc, or with
  --check fails when that file differs from what this machine's C library answers)
It takes a few seconds.
"""
import os
import sys

from c_iconv import EILSEQ, EINVAL, Iconv, write_or_check

HERE = os.path.dirname(os.path.abspath(__file__))
OUTPUT = os.path.join(HERE, '..', 'src', 'platform', 'cp932_tables.h')

NONE = 0xFFFF      # kCp932None: no character (U+FFFF is never a CP932 character)
LEAD = 0xFFFE      # kCp932Lead: a byte that starts a pair
NO_SLOT = 0xFF     # kCp932NoSlot
NO_CODE = 0xFFFF   # kCp932NoCode: no CP932 form (0xFF never starts a pair)
SHIFTS = range(4, 9)  # encoding block sizes tried: 16 to 256 code points

def fail(message):
    raise SystemExit('gen_cp932_tables.py: ' + message)


def one_code_point(utf8, what):
    text = utf8.decode('utf-8')
    if len(text) != 1 or ord(text) >= LEAD:
        fail('%s decodes to %r, not one character below U+FFFE' % (what, text))
    return ord(text)


def decoding(conv):
    """kDecodeSingle and the pair rows, checked against the converter's answers for
    every pair (alone and with an ASCII byte after it)."""
    single = []
    for b in range(256):
        out, used, error = conv.convert(bytes([b]))
        if error == 0 and used == 1:
            single.append(one_code_point(out, 'byte %02X' % b))
        elif error == EINVAL and used == 0 and not out:
            single.append(LEAD)
        elif error == EILSEQ and used == 0 and not out:
            single.append(NONE)
        else:
            fail('byte %02X: output %r, %d used, errno %d' % (b, out, used, error))
    pairs = {}
    for b1 in range(256):
        for b2 in range(256):
            data = bytes([b1, b2])
            got = conv.convert(data)
            if single[b1] == LEAD:
                if got[2] == 0 and got[1] == 2:
                    pairs[(b1, b2)] = one_code_point(got[0], 'pair %02X %02X' % (b1, b2))
                    want = got
                elif got[2] == EILSEQ and got[1] == 0 and not got[0]:
                    want = got
                else:
                    fail('pair %02X %02X: %r' % (b1, b2, got))
            elif single[b1] == NONE:
                want = (b'', 0, EILSEQ)
            else:
                rest = conv.convert(bytes([b2]))
                want = (chr(single[b1]).encode('utf-8') + rest[0], 1 + rest[1], rest[2])
            if got != want:
                fail('pair %02X %02X decodes as %r, not as its bytes one by one (%r)'
                     % (b1, b2, got, want))
            # A byte after the pair changes nothing about the pair.
            after = conv.convert(data + b'A')
            if (b1, b2) in pairs and after != (got[0] + b'A', 3, 0):
                fail('pair %02X %02X followed by A decodes as %r' % (b1, b2, after))
    leads = [b for b in range(256) if single[b] == LEAD]
    trails = sorted({b2 for (_, b2) in pairs})
    first, last = trails[0], trails[-1]
    rows = [[pairs.get((lead, t), NONE) for t in range(first, last + 1)] for lead in leads]
    return single, leads, first, rows


def utf8_scalar_values():
    return [cp for cp in range(0x110000) if not 0xD800 <= cp <= 0xDFFF]


def encoding(conv, single, leads):
    """Code point -> code, from the converter's answer for each scalar value alone; and
    the one range of code points it accepts and writes nothing for (the tag characters)."""
    codes = {}
    silent = []
    for cp in utf8_scalar_values():
        data = chr(cp).encode('utf-8')
        out, used, error = conv.convert(data)
        if error == EILSEQ and used == 0 and not out:
            continue
        if error != 0 or used != len(data):
            fail('U+%04X: output %r, %d of %d bytes used, errno %d'
                 % (cp, out, used, len(data), error))
        if not out:
            silent.append(cp)
        elif len(out) == 1 and single[out[0]] not in (LEAD, NONE):
            codes[cp] = out[0]
        elif len(out) == 2 and out[0] in leads:
            codes[cp] = (out[0] << 8) | out[1]
        else:
            fail('U+%04X encodes as %r, not one character' % (cp, out))
    if not silent or silent != list(range(silent[0], silent[-1] + 1)) or silent[0] <= max(codes):
        fail('the code points encoded as nothing are not one range above the others')
    return codes, silent[0], silent[-1]


def check_encoding(conv, codes, silent):
    """Characters in a row encode as each one alone, so one table lookup per character
    gives the converter's answer for any text."""
    encodable = sorted(codes) + [silent]
    codes = dict(codes)
    codes[silent] = None
    step = 97  # a spread of neighbours, not every pair: the pairs would take hours
    for i in range(0, len(encodable) - 1, step):
        text = ''.join(chr(cp) for cp in encodable[i:i + 8])
        out, used, error = conv.convert(text.encode('utf-8'))
        want = b''.join(code_bytes(codes[ord(c)]) for c in text)
        if error != 0 or out != want:
            fail('%r encodes as %r, not as %r' % (text, out, want))


def code_bytes(code):
    if code is None:
        return b''
    return bytes([code]) if code < 0x100 else bytes([code >> 8, code & 0xFF])


def encode_blocks(codes):
    """The smallest two-level form: (shift, limit, block index, rows)."""
    limit = max(codes) + 1
    best = None
    for shift in SHIFTS:
        size = 1 << shift
        count = (limit + size - 1) >> shift
        rows = [[NO_CODE] * size]
        index = []
        for block in range(count):
            row = [codes.get((block << shift) + i, NO_CODE) for i in range(size)]
            if row == rows[0]:
                index.append(0)
            else:
                index.append(len(rows))
                rows.append(row)
        index_bytes = 1 if len(rows) <= 0x100 else 2
        total = len(index) * index_bytes + len(rows) * size * 2
        if best is None or total < best[0]:
            best = (total, shift, count << shift, index, rows)
    return best[1:]


def library_version():
    try:
        return os.confstr('CS_GNU_LIBC_VERSION') or 'unknown version'
    except (ValueError, OSError):
        return 'unknown version'


def hex_lines(values, width, digits, indent='    '):
    lines = []
    for i in range(0, len(values), width):
        lines.append(indent + ', '.join('0x%0*X' % (digits, v) for v in values[i:i + width]) + ',')
    return lines


def render():
    decoder = Iconv('UTF-8', 'CP932')
    single, leads, trail_first, rows = decoding(decoder)
    encoder = Iconv('CP932', 'UTF-8')
    codes, silent_first, silent_last = encoding(encoder, single, leads)
    check_encoding(encoder, codes, silent_first)
    shift, limit, index, blocks = encode_blocks(codes)
    trail_count = len(rows[0])
    slot = [NO_SLOT] * 256
    for i, lead in enumerate(leads):
        slot[lead] = i
    index_type = 'uint8_t' if len(blocks) <= 0x100 else 'uint16_t'
    pair_count = sum(1 for row in rows for v in row if v != NONE)
    lines = [
        '// Generated by tools/gen_cp932_tables.py from the "CP932" converter of the C library',
        '// (%s); do not edit. %d single bytes and %d pairs decode to a character;'
        % (library_version(), sum(1 for v in single if v not in (LEAD, NONE)), pair_count),
        '// %d code points have a form.' % len(codes),
        '#pragma once',
        '',
        '#include <cstdint>',
        '',
        'namespace veldor {',
        '',
        'inline constexpr uint16_t kCp932None = 0x%04X;    // no character' % NONE,
        'inline constexpr uint16_t kCp932Lead = 0x%04X;    // the byte starts a pair' % LEAD,
        'inline constexpr uint8_t kCp932NoSlot = 0x%02X;     // not a lead byte' % NO_SLOT,
        'inline constexpr uint16_t kCp932NoCode = 0x%04X;  // no CP932 form' % NO_CODE,
        'inline constexpr unsigned kCp932TrailFirst = 0x%02X;' % trail_first,
        'inline constexpr unsigned kCp932TrailCount = %d;' % trail_count,
        'inline constexpr unsigned kCp932EncodeShift = %d;' % shift,
        'inline constexpr uint32_t kCp932EncodeLimit = 0x%X;' % limit,
        '// Code points above the tables that are accepted and dropped: nothing is written.',
        'inline constexpr uint32_t kCp932DroppedFirst = 0x%X;' % silent_first,
        'inline constexpr uint32_t kCp932DroppedLast = 0x%X;' % silent_last,
        '',
        '// Decoding: a byte\'s character (or kCp932Lead / kCp932None).',
        'inline constexpr uint16_t kDecodeSingle[256] = {',
    ]
    lines += hex_lines(single, 8, 4)
    lines += ['};', '',
              '// The row of a lead byte in kDecodePairs.',
              'inline constexpr uint8_t kDecodeLeadSlot[256] = {']
    lines += hex_lines(slot, 16, 2)
    lines += ['};', '',
              '// One row per lead byte, indexed by second byte - kCp932TrailFirst.',
              'inline constexpr uint16_t kDecodePairs[%d][kCp932TrailCount] = {' % len(rows)]
    for lead, row in zip(leads, rows):
        lines.append('    {  // %02X' % lead)
        lines += hex_lines(row, 11, 4, indent='        ')
        lines.append('    },')
    lines += ['};', '',
              '// Encoding: the row in kEncodeCodes of each block of code points.',
              'inline constexpr %s kEncodeBlock[kCp932EncodeLimit >> kCp932EncodeShift] = {'
              % index_type]
    wide = index_type == 'uint16_t'
    lines += hex_lines(index, 12 if wide else 16, 4 if wide else 2)
    lines += ['};', '',
              '// One row per block; row 0 is the blocks where nothing has a form.',
              'inline constexpr uint16_t kEncodeCodes[%d][1u << kCp932EncodeShift] = {'
              % len(blocks)]
    for i, row in enumerate(blocks):
        first = [b for b, r in enumerate(index) if r == i]
        lines.append('    {  // U+%04X' % (first[0] << shift) if i else '    {  // no form')
        lines += hex_lines(row, 11, 4, indent='        ')
        lines.append('    },')
    lines += ['};', '', '}  // namespace veldor', '']
    return '\n'.join(lines)


def main(argv):
    return write_or_check(OUTPUT, render(), argv,
                          '%s differs from this C library\'s CP932 converter' % OUTPUT)


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
