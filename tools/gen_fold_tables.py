#!/usr/bin/env python3
"""Generates src/text/fold_tables.cc: the two fold tables in their stored form.

A table is a list of rows (key -> replacement), written here in UTF-8. Each row becomes
six bytes: the key's code page 932 bytes padded with spaces to four, then the
replacement's bytes padded with spaces to two. Rows are stored in eight groups by the
first byte of the key, each group ended by one zero byte; within a group a longer key
comes before a shorter one, so a key that begins another never hides it.

Every text goes through the C library's converter (iconv "CP932", the converter the
program uses for typed keys and packed data) and must come back unchanged.

Usage: gen_fold_tables.py [--check] [OUTPUT]   (default src/text/fold_tables.cc;
--check: fail when OUTPUT differs from what would be generated)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_texts  # noqa: E402  (the one CP932 conversion of the generators)

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(HERE, '..', 'src', 'text', 'fold_tables.cc')

# Full-width katakana and their half-width forms of the same sound.
KANA = 'アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン'
HALF = 'ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜｦﾝ'
VOICED = 'ガギグゲゴザジズゼゾダヂヅデドバビブベボ'
VOICED_BASE = 'カキクケコサシスセソタチツテトハヒフヘホ'
SEMI = 'パピプペポ'
SEMI_BASE = 'ハヒフヘホ'


def half(kana):
    return HALF[KANA.index(kana)]


def katakana_rows():
    rows = [(k, half(k)) for k in KANA]
    rows += [(v, half(b) + 'ﾞ') for v, b in zip(VOICED, VOICED_BASE)]
    rows += [(p, half(b) + 'ﾟ') for p, b in zip(SEMI, SEMI_BASE)]
    return rows


def pairs(keys, replacements):
    assert len(keys) == len(replacements), (keys, replacements)
    return list(zip(keys, replacements))


DIGITS_LETTERS = (pairs('０１２３４５６７８９', '0123456789') +
                  pairs('ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ',
                        'ABCDEFGHIJKLMNOPQRSTUVWXYZ'))
LOWER_WIDE = 'ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ'

DISPLAY = (
    # Removed.
    [('\r', ''), ('\n', ''), ('.', '')] +
    # Full-width digits and letters; case is kept.
    DIGITS_LETTERS + pairs(LOWER_WIDE, 'abcdefghijklmnopqrstuvwxyz') +
    # Full-width signs.
    pairs('・．／、。，：；？！‘’＋＜＞￥＄％＃＆＊＠＝－ー',
          '･./､｡,:;?!\'\'+<>\\$%#&*@=-ｰ') +
    # Brackets.
    pairs('（〔【）〕】［］｛｝〈〉', '((()))[]{}<>') +
    [('《', '<<'), ('》', '>>')] +
    pairs('「『」』', '｢｢｣｣') +
    # Katakana, small kana kept small (but ヵ ヶ ヮ).
    katakana_rows() +
    pairs('ァィゥェォッャュョヵヶヮ', 'ｧｨｩｪｫｯｬｭｮｶｹﾜ') +
    # Other katakana.
    [('ヴ', 'ﾌﾞ'), ('ヴァ', 'ﾊﾞ'), ('ヴィ', 'ﾋﾞ'), ('ヴェ', 'ﾍﾞ'), ('ヴォ', 'ﾎﾞ'),
     ('ヰ', 'ｲ'), ('ヱ', 'ｴ')]
)

MATCH = (
    # Removed.
    [('\r', ''), ('\n', ''), ('.', ''), ('\u3000', ''), ('・', ''), ('．', ''), ('。', ''),
     ('･', '')] +
    # ASCII letters to upper case.
    pairs('abcdefghijklmnopqrstuvwxyz', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ') +
    # Full-width digits and letters to ASCII upper case.
    DIGITS_LETTERS + pairs(LOWER_WIDE, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ') +
    # Full-width signs to ASCII.
    pairs('／、，：；？！‘’＋￥＄％＃＆＊＠＝－', '/,,:;?!\'\'+\\$%#&*@=-') +
    # Long vowel marks.
    [('ー', '-'), ('ｰ', '-')] +
    # Every kind of bracket to parentheses.
    pairs('（［｛〔〈《「『【＜[{', '((((((((((((') +
    pairs('）］｝〕〉》」』】＞]}', '))))))))))))') +
    # Katakana to half-width; small kana to large.
    katakana_rows() +
    pairs('ァィゥェォヵヶッャュョヮ', 'ｱｲｳｴｵｶｹﾂﾔﾕﾖﾜ') +
    pairs('ｧｨｩｪｫｯｬｭｮ', 'ｱｲｳｴｵﾂﾔﾕﾖ') +
    # Obsolete kana.
    [('ヰ', 'ｲ'), ('ヱ', 'ｴ'), ('ゐ', 'い'), ('ゑ', 'え')] +
    # Kana spellings that are merged.
    [('ティ', 'ﾁ'), ('ﾃｨ', 'ﾁ'), ('ムズ', 'ﾑｽ'), ('ﾑｽﾞ', 'ﾑｽ'), ('スン', 'ｿﾝ'), ('ｽﾝ', 'ｿﾝ'),
     ('ヴ', 'ﾌﾞ'), ('ヴァ', 'ﾊﾞ'), ('ヴィ', 'ﾋﾞ'), ('ヴェ', 'ﾍﾞ'), ('ヴォ', 'ﾎﾞ'),
     ('ｳﾞ', 'ﾌﾞ'), ('ｳﾞｧ', 'ﾊﾞ'), ('ｳﾞｨ', 'ﾋﾞ'), ('ｳﾞｪ', 'ﾍﾞ'), ('ｳﾞｫ', 'ﾎﾞ')] +
    # Kanji variants.
    pairs('國桝傳斉崑寶寳澤聰齋眞', '国舛伝斎昆宝宝沢総斎真')
)

TABLES = [('kDisplayFoldTable', DISPLAY, 198), ('kMatchFoldTable', MATCH, 264)]


def to_cp932(text):
    return gen_texts.to_cp932(text) if text else b''


def group_of(first):
    if first < 0x2F:
        return 0
    if first <= 0x5A:
        raise ValueError('key begins with a byte that is never looked up: 0x%02X' % first)
    if first <= 0x7F:
        return 1
    if first == 0x81:
        return 2
    if first == 0x82:
        return 3
    if first == 0x83:
        return 4
    if first <= 0x9F:
        return 5
    if first <= 0xDF:
        return 6
    return 7


def encode_rows(name, rows):
    """Converts every row at once (one iconv run per table) and checks the row rules."""
    texts = []
    for key, rep in rows:
        texts += [key, rep]
    # One conversion of all texts joined by a separator that no row uses.
    try:
        data = to_cp932('\x01'.join(texts)).split(b'\x01')
    except ValueError:
        for key, rep in rows:  # name the row at fault
            for text in (key, rep):
                try:
                    to_cp932(text)
                except ValueError as e:
                    raise ValueError('%s row %r: %s' % (name, key, e))
        raise
    assert len(data) == len(texts)
    out, seen = [], set()
    for i, (key, rep) in enumerate(rows):
        kb, rb = data[2 * i], data[2 * i + 1]
        where = '%s row %r' % (name, key)
        if not 1 <= len(kb) <= 4 or b' ' in kb or b'\0' in kb:
            raise ValueError('%s: a key has one to four bytes, no space, no zero' % where)
        if len(rb) > 2 or b' ' in rb or b'\0' in rb:
            raise ValueError('%s: a replacement has at most two bytes, no space' % where)
        if len(rb) > len(kb):
            raise ValueError('%s: a replacement may not be longer than its key' % where)
        if len(kb) == 1 and (0x81 <= kb[0] <= 0x9F or kb[0] >= 0xE0):
            # the folding loops always read a lead byte together with the byte behind it
            raise ValueError('%s: a one-byte key may not be a lead byte' % where)
        if kb in seen:
            raise ValueError('%s: key given twice' % where)
        seen.add(kb)
        out.append((key, rep, kb, rb))
    return out


def stored_groups(name, rows):
    groups = [[] for _ in range(8)]
    for row in encode_rows(name, rows):
        groups[group_of(row[2][0])].append(row)
    # Longer keys first (stable), so a key that begins another never hides it.
    return [sorted(g, key=lambda r: -len(r[2])) for g in groups]


def show(text):
    names = {'\r': 'CR', '\n': 'LF', '\u3000': 'full-width space', '': '(removed)',
             '\\': '0x5C'}
    return names.get(text, text)


def generate():
    lines = ['// Generated by tools/gen_fold_tables.py; do not edit.',
             '// The fold tables in their stored form: 6-byte rows (key padded with spaces to',
             '// four bytes, replacement padded with spaces to two) in eight groups by the first',
             '// byte of the key, each group ended by one zero byte.',
             '#include "text/fold_tables.h"', '', 'namespace veldor {', '',
             'namespace {', '']
    for name, rows, want in TABLES:
        if len(rows) != want:
            raise ValueError('%s has %d rows, not %d' % (name, len(rows), want))
        lines.append('constexpr unsigned char %sBytes[] = {' % name)
        for number, group in enumerate(stored_groups(name, rows)):
            lines.append('    // group %d: %d rows' % (number, len(group)))
            for key, rep, kb, rb in group:
                cells = list(kb.ljust(4, b' ')) + list(rb.ljust(2, b' '))
                hexes = ', '.join('0x%02X' % c for c in cells)
                lines.append('    %s,  // %s -> %s' % (hexes, show(key), show(rep)))
            lines.append('    0x00,')
        lines.append('};')
        lines.append('')
    lines.append('}  // namespace')
    lines.append('')
    for name, _, _ in TABLES:
        lines.append('const FoldTable %s{%sBytes, sizeof %sBytes};' % (name, name, name))
    lines += ['', '}  // namespace veldor', '']
    return '\n'.join(lines)


def main(argv):
    check = '--check' in argv
    rest = [a for a in argv if a != '--check']
    out_path = rest[0] if rest else DEFAULT_OUT
    text = generate()
    old = open(out_path, encoding='utf-8').read() if os.path.exists(out_path) else None
    if old == text:
        return 0
    if check:
        print('stale: %s (run tools/gen_fold_tables.py)' % out_path)
        return 1
    with open(out_path, 'w', encoding='utf-8') as f:
        f.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
