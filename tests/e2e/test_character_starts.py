"""Terms are found only where a character of the text begins, and only ending where one
ends: one table of titles and terms through the keyword search (exact and loose), the
field search (sequential and from index files) and veldor-data search, under every loop
set."""
import os
import re
import subprocess
import unittest

from harness import DATA_TOOL, VeldorTest, data_file, record, run, sj, u8

# title (text, or raw Shift-JIS bytes), term as typed, found in the title line (the field
# and index searches compare the folded line), found in the record's text (the keyword
# searches compare the whole record, stripped or folded). Each title is one record.
CASES = [
    ('海', 'C', False, False),                  # 0x8A 0x43: C as a second byte
    ('海C', 'C', True, True),                   # and then as a character of its own
    ('ヒカリの森', 'X', False, False),          # 森 is 0x90 0x58
    ('森X', 'X', True, True),
    ('宴A', 'ア', False, False),                # 0x89 0x83 0x41: ア's bytes across two
    ('宴ア', 'ア', True, True),
    ('海老', b'C\x98V', False, False),          # 老 (0x98 0x56) behind the C inside 海
    ('海C老', b'C\x98V', True, True),
    (b'\x88\x8d\x91\x43', '国', False, False),  # 国 (0x8D 0x91) across two characters
    ('東京', '京', True, True),
    ('桶', 'ｱ', False, False),                  # half-width ｱ (0xB1) as 桶's second byte
    ('桶ｱ', 'ｱ', True, True),
    ('ｶﾞｸ', 'ｸ', True, True),                   # half-width katakana: a byte a character
    # A lone lead byte ends the title line; in the record's text the line end's CR
    # follows it and is its second byte, so a term ending on it ends inside a character.
    (b'AB\x83', b'B\x83', True, False),
    ('Aア', b'A\x83', False, False),            # a term that would end inside ア
]

LOOP_SETS = ('portable', 'sse2', 'avx2')
PAGES = '\r' * 3


def title_bytes(title):
    return title if isinstance(title, bytes) else sj(title)


def movie(title):
    return record([title_bytes(title)] + [''] * 5 + ['1990'] + [''] * 9 + ['本文'])


def serials(stdout):
    return {m.decode() for m in re.findall(rb'\[(\d{4})\]\n', stdout)}


def tsv_serials(stdout):
    return {line.split('\t', 1)[0] for line in stdout.decode('utf-8').split('\n')[1:] if line}


def typed(term):
    return term if isinstance(term, bytes) else sj(term)


def as_text(term):
    """The term as text for a command line, or None when its bytes spell none."""
    try:
        text = term.decode('cp932')
    except UnicodeDecodeError:
        return None
    return text if sj(text) == term else None


def by_term():
    """Each term with the serials of the records it must be found in and of those it must
    not, for the title line and for the record's text."""
    terms = {}
    for slot, (_, term, in_line, in_record) in enumerate(CASES):
        want = terms.setdefault(typed(term), {'line': {}, 'record': {}})
        want['line']['%04d' % slot] = in_line
        want['record']['%04d' % slot] = in_record
    return terms


class CharacterStartsTest(VeldorTest):

    def setUp(self):
        super().setUp()
        self.data.write('MOVI0000.VLD', data_file([movie(title) for title, _, _, _ in CASES]))

    def check(self, hits, want, what):
        for serial, found in want.items():
            title = CASES[int(serial)][0]
            self.assertEqual(serial in hits, found,
                             '%s: %s' % (what, u8(title_bytes(title))))

    def program(self, keys, loops):
        r = run(keys, self.data.path, env=dict(os.environ, VELDOR_LOOPS=loops))
        self.assertEqual(r.status, 0)
        return r

    def test_keyword_search_exact_and_loose(self):
        for term, want in by_term().items():
            for answer in (b'N', b'Y'):
                for loops in LOOP_SETS:
                    with self.subTest(term=u8(term), answer=answer, loops=loops):
                        keys = b'1\r4\r' + term + b'\r' + answer + b'\r' + sj(PAGES)
                        self.check(serials(self.program(keys, loops).stdout), want['record'],
                                   'keyword')

    def test_field_search_sequential_and_from_index_files(self):
        searches = {term: b'1\r1\r1\r' + term + b'\rG\r' + sj(PAGES) for term in by_term()}
        for indexed in (False, True):
            if indexed:
                self.program('1\r5\r1\rG\rM\rQ\rY\r', 'avx2')
                self.assertTrue(self.data.exists('MOVIIDX1.VLD'))
            for term, want in by_term().items():
                for loops in LOOP_SETS:
                    with self.subTest(term=u8(term), indexed=indexed, loops=loops):
                        r = self.program(searches[term], loops)
                        self.assertEqual(sj('INDEX 検索中') in r.stdout, indexed)
                        self.check(serials(r.stdout), want['line'], 'title')

    def test_data_tool_search(self):
        for term, want in by_term().items():
            text = as_text(term)
            if text is None:
                continue  # no UTF-8 argument spells it
            for args, kind in ((['--title', text], 'line'), (['--keyword', text], 'record'),
                               (['--keyword', text, '--exact'], 'record')):
                for loops in LOOP_SETS:
                    with self.subTest(args=args, loops=loops):
                        out = subprocess.run(
                            [DATA_TOOL, 'search', '--db', 'movies', '--format', 'tsv'] + args
                            + [self.data.path], capture_output=True, timeout=60,
                            env=dict(os.environ, VELDOR_LOOPS=loops))
                        self.assertIn(out.returncode, (0, 1), out.stderr)
                        self.check(tsv_serials(out.stdout), want[kind], 'data tool')


if __name__ == '__main__':
    unittest.main()
