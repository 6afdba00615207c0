#!/usr/bin/env python3
"""Cross-checks the katakana rows of the generated fold tables against Unicode NFKC.

For every half-width katakana h (and every half-width kana with a voiced or semi-voiced
mark that NFKC composes into one character), NFKC(h) is the full-width kana K of the same
sound; both tables must turn K into h. Small kana are the exception of the match table,
which turns them into the large half-width kana.

Usage: fold_kana_nfkc.py PATH/TO/fold_tables.cc
"""
import re
import sys
import unicodedata

ROW = re.compile(r'^\s*((?:0x[0-9A-F]{2}, ){6})\s*//')
START = re.compile(r'constexpr unsigned char (k\w+)Bytes\[\] = \{')


def read_tables(path):
    tables, current = {}, None
    for line in open(path, encoding='utf-8'):
        m = START.search(line)
        if m:
            current = tables.setdefault(m.group(1), {})
            continue
        m = ROW.match(line)
        if m and current is not None:
            cells = bytes(int(x, 16) for x in re.findall(r'0x([0-9A-F]{2})', m.group(1)))
            key = cells[:4].rstrip(b' ').decode('cp932')
            rep = cells[4:].rstrip(b' ').decode('cp932')
            current[key] = rep
    return tables


SMALL_TO_LARGE = {'ｧ': 'ｱ', 'ｨ': 'ｲ', 'ｩ': 'ｳ', 'ｪ': 'ｴ', 'ｫ': 'ｵ', 'ｯ': 'ﾂ', 'ｬ': 'ﾔ',
                  'ｭ': 'ﾕ', 'ｮ': 'ﾖ'}


def expectations():
    """(full-width kana, half-width display form, half-width match form)."""
    out = []
    letters = [chr(c) for c in range(0xFF66, 0xFF9E) if c != 0xFF70]  # ｦ..ﾝ without ｰ
    for h in letters:
        k = unicodedata.normalize('NFKC', h)
        out.append((k, h, SMALL_TO_LARGE.get(h, h)))
        for mark in 'ﾞﾟ':
            composed = unicodedata.normalize('NFKC', h + mark)
            if len(composed) != 1 or h == 'ｳ':  # ヴ has rows of its own
                continue
            try:
                composed.encode('cp932')
            except UnicodeEncodeError:  # ヷ ヺ have no Shift-JIS code
                continue
            out.append((composed, h + mark, h + mark))
    return out


def main(argv):
    tables = read_tables(argv[0])
    display, match = tables['kDisplayFoldTable'], tables['kMatchFoldTable']
    failures, checked = 0, 0
    for full, narrow, folded in expectations():
        checked += 1
        for name, table, want in (('display', display, narrow), ('match', match, folded)):
            got = table.get(full)
            if got != want:
                print('%s table: %s -> %r, want %r' % (name, full, got, want))
                failures += 1
    # 46 letters, 9 small kana, 20 voiced and 5 semi-voiced kana.
    if checked != 80:
        print('checked %d kana, want 80' % checked)
        failures += 1
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
