"""The benchmark's own references: the literal hit counts of bench-helper (terms found only
where characters begin) and the words drawn from the data. Run by ctest with
VELDOR_BUILD_DIR naming the build that holds bench-helper."""
import os
import subprocess
import tempfile
import unittest

import words

HELPER = os.path.join(os.environ.get('VELDOR_BUILD_DIR', '../build'), 'bench-helper')


def sjis(text):
    return text.encode('cp932')


def data_file(records):
    """A data file of the given record texts (bytes), each closed by a terminator line; the
    other slots empty."""
    body, slots = b'', []
    for text in records:
        slots.append(b'%8d' % (1000 + len(body) + 1))
        body += text + b'\r\n--\r\n'
    slots += [b'%8d' % 0] * (100 - len(slots))
    return b''.join(slots) + b' ' * 200 + body


class Helper:
    def __init__(self, test):
        self.dir = tempfile.TemporaryDirectory()
        test.addCleanup(self.dir.cleanup)

    def write(self, name, data):
        path = os.path.join(self.dir.name, name)
        with open(path, 'wb') as f:
            f.write(data)
        return path

    def run(self, *args):
        done = subprocess.run([HELPER] + list(args), capture_output=True, timeout=60)
        return done.returncode, done.stdout.decode('ascii'), done.stderr

    def fold(self, draw):
        code, out, err = self.run('fold', self.write('fold', b''.join(w + b'\n' for w in draw)))
        assert code == 0, err
        return [bytes.fromhex(line) for line in out.split('\n')[:len(draw)]]


@unittest.skipUnless(os.access(HELPER, os.X_OK), 'bench-helper is not built')
class LiteralCounts(unittest.TestCase):
    # 森 90 58, 海 8A 43, 宴 89 83, 亜 88 9F, 桶 89 B1, 堰 89 81, ア 83 41, イ 83 43
    RECORDS = [sjis(t) for t in ('ヒカリの森', '海です', '宴A', '亜亜', '桶', 'ﾌﾞﾙｰｽ',
                                 '東\r\n京', '堰@', 'アイ')]

    def test_terms_count_only_where_characters_begin(self):
        # (loose keyword, exact keyword) -> (loose, exact, loose at any byte, exact at any byte)
        cases = [
            (b'X', b'X', (0, 0, 1, 1)),                    # second byte of 森
            (b'C', b'C', (0, 0, 1, 2)),                    # of 海, and of イ where not folded
            (sjis('ア'), sjis('ア'), (1, 1, 2, 2)),        # ｱ in 桶; 83 41 across 宴 and A
            (sjis('汕'), sjis('汕'), (0, 0, 1, 1)),        # 9F 88 across the two 亜
            (sjis('ｱ'), sjis('ｱ'), (1, 0, 2, 1)),          # half-width: in 桶, and folded ア
            (b'\x90', b'\x90', (0, 0, 1, 1)),              # a lone first byte: 森 goes on
            (sjis('ブルース'), sjis('ブルース'), (1, 0, 1, 0)),  # loose finds ﾌﾞﾙｰｽ
            (sjis('東京'), sjis('東京'), (1, 1, 1, 1)),    # across the line end
            (b'@', b'@', (1, 1, 1, 0)),                    # 堰@: no full-width space there
            (sjis('京,東'), sjis('京,東'), (1, 1, 1, 1)),  # every term, any order
            (sjis('東,'), sjis('東,'), (0, 0, 0, 0)),      # an empty last term
        ]
        h = Helper(self)
        listing = h.write('words', b''.join(l + b'\t' + e + b'\n' for l, e, _ in cases))
        code, out, err = h.run('literal-counts', listing, h.write('MOVI0000.VLD', data_file(self.RECORDS)))
        self.assertEqual(code, 0, err)
        got = [tuple(int(n) for n in line.split()) for line in out.splitlines()]
        self.assertEqual(len(got), len(cases))
        for (loose, exact, want), counts in zip(cases, got):
            with self.subTest(loose=loose, exact=exact):
                self.assertEqual(counts, want)

    def test_a_keyword_that_reads_as_a_range_is_refused(self):
        h = Helper(self)
        listing = h.write('words', sjis('ブルース\tブルース\n１９９０－\t1990\n'))
        code, out, err = h.run('literal-counts', listing, h.write('MOVI0000.VLD', data_file(self.RECORDS)))
        self.assertEqual(code, 2)
        self.assertIn(b'line 2 reads as a range', err)


@unittest.skipUnless(os.access(HELPER, os.X_OK), 'bench-helper is not built')
class DrawnWords(unittest.TestCase):
    def test_usable_words(self):
        cases = [
            ('ブルース', True), ('1990年', True), ('1-2a', True), ('--', True), ('ｽﾄｰﾘｰ', True),
            ('A B', False), ('東　京', False),                      # blanks
            ('東,京', False), ('東、京', False), ('東，京', False),  # commas, as folded
            ('1990-1995', False), ('-', False),                     # ranges
            ('１９９０－', False), ('12ー', False), ('ー', False),  # ranges once folded
            ('。', False), ('・．', False),                         # nothing once folded
            ('A\tB', False), ('\x7f', False),                       # control bytes
        ]
        h = Helper(self)
        folded = h.fold([sjis(w) for w, _ in cases])
        for (word, want), f in zip(cases, folded):
            with self.subTest(word=word):
                self.assertEqual(words.usable(sjis(word), f), want)
        self.assertFalse(words.plain(b'\x90'))  # a lone first byte is no character

    def test_drawn_words_are_whole_characters_of_the_records(self):
        texts = [sjis(t) for t in ('東京タワーの夜景は、きれいだ。', 'ﾋﾟｴｰﾙ・ABC 1990-1995年',
                                   'ヴァイオリンの独奏が流れる')]
        records = words.record_texts(data_file(texts))
        self.assertEqual(records, [t + b'\r\n--\r\n' for t in texts])
        h = Helper(self)
        picked = words.pick_words(records, 12, 5, h.fold, exclude=[sjis('東京')])
        self.assertEqual(picked, words.pick_words(records, 12, 5, h.fold, exclude=[sjis('東京')]))
        self.assertEqual(len(picked), 12)
        self.assertEqual(len(set(picked)), 12)
        self.assertNotIn(sjis('東京'), picked)
        for word, f in zip(picked, h.fold(picked)):
            with self.subTest(word=word.decode('cp932')):
                self.assertTrue(words.usable(word, f))
                self.assertTrue(1 <= len(list(words.characters(word))) <= words.MAX_CHARACTERS)
                # whole characters of some record
                n = len(list(words.characters(word)))
                self.assertTrue(any(b''.join(chars[i:i + n]) == word
                                    for chars in (list(words.characters(r)) for r in records)
                                    for i in range(len(chars))))


if __name__ == '__main__':
    unittest.main()
