"""Browsing through the whole program: read-all in both orders, list paging around the
reader, title columns, the reader's pages, page-back and continuation lines."""
import unittest

from harness import VeldorTest, run, sj, u8

RULE = '=' * 64 + '\n'
READER_PROMPT = '【読出中】  コマンド(M,S,F,N,R,B,C,W,H,Q)='
ERASE = '\x1b[A' + ' ' * 43 + '\r'
NAV_PROMPT = '\n番号またはコマンド(M,S,F,N,R,B,H,Q)='
LIST_PROMPT = '\n番号またはコマンド(M,S,F,N,B,H,Q)='
COOKING_HEADER = '番号 ------ 料理名 --------------------------------------- Serial\n'
INDENT = '\n　　　'
DB_KEYS = {'movies': '1', 'music': '2', 'books': '3', 'places': '4', 'cooking': '5', 'trivia': '6'}


def source(records):
    """Data tool source: each record's lines, then its terminator."""
    return ''.join('\n'.join(lines) + '\n--\n' for lines in records)


def answer(prompt, typed=''):
    """What the screen shows for a reader prompt answered: the prompt, the echo, the line
    end that Return writes, then the erase sequence."""
    return prompt + typed + '\n' + ERASE


def crlf(text):
    """Text as the capture file stores it."""
    return text.replace('\n', '\r\n')


def lines(prefix, first, last):
    return ''.join('%s%d\n' % (prefix, i) for i in range(first, last + 1))


def list_pages(stdout, header):
    """The positions shown on each list page drawn."""
    header = sj(header)
    pages = []
    for chunk in stdout.split(header)[1:]:
        page = []
        for line in chunk.split(b'\n'):
            if len(line) < 6 or line[4:5] != b'.':
                break
            page.append(int(line[:4]))
        pages.append(page)
    return pages


def movie(title='TITLE', orig='ORIG', cast='CAST', body=()):
    return [title, orig, 'DRAMA', 'DIR', cast, 'STAFF', '1990', 'US', '120', 'CO', 'VHS', 'NOTE',
            'ID', 'FREE1', 'FREE2', 'FREE3'] + list(body)


class ReadAllTest(VeldorTest):

    def pack_files(self, numbers):
        for f in numbers:
            records = [['F%dS%02d' % (f, r), 'C', 'ID'] for r in range(100)]
            self.data.pack('cooking', source(records), first=f)

    def test_both_orders_over_files_with_a_gap(self):
        self.pack_files([0, 1, 3])
        cases = [
            # keys at the database menu, first list line, title of hit 300
            ('2', '   1. F3S99' + ' ' * 47 + ' [0399]\n', 'F0S00'),
            ('3', '   1. F0S00' + ' ' * 47 + ' [0000]\n', 'F3S99'),
        ]
        for item, first_line, last_title in cases:
            with self.subTest(item=item):
                result = run('5\r%s\r300\r' % item, self.data.path)
                self.assertEqual(result.status, 0)
                self.assertContainsBytes(result.stdout, COOKING_HEADER + first_line)
                self.assertContainsBytes(result.stdout, '\n' + RULE + '料理：%s\n' % last_title)
                self.assertEqual(list_pages(result.stdout, COOKING_HEADER), [list(range(1, 21))])
                self.assertContainsBytes(result.capture, crlf(COOKING_HEADER + first_line))

    def test_paging_and_the_page_after_reading(self):
        self.pack_files([0])
        cases = [
            # keys after the list is shown, pages drawn, message
            ('N\rN\rN\rN\rN\r', [[*range(p, p + 20)] for p in (1, 21, 41, 61, 81)],
             '\n次のデータは、ありません\n'),
            ('B\r', [[*range(1, 21)]], '\n前のデータは、ありません\n'),
            # F in the reader comes back to a list beginning at the hit read; B goes to 1.
            ('15\rF\rB\r', [[*range(1, 21)], [*range(15, 35)], [*range(1, 21)]], None),
            ('20\rF\rB\r', [[*range(1, 21)], [*range(20, 40)], [*range(1, 21)]], None),
            ('5\rN\rN\rF\r', [[*range(1, 21)], [*range(6, 26)]], None),
        ]
        for keys, pages, message in cases:
            with self.subTest(keys=keys):
                result = run('5\r3\r' + keys, self.data.path)
                self.assertEqual(list_pages(result.stdout, COOKING_HEADER), pages, result.screen())
                if message:
                    self.assertTrue(result.stdout.endswith(sj(message + LIST_PROMPT)),
                                    result.screen())


class TitleColumnTest(VeldorTest):

    def test_long_movie_title_and_narrowed_trivia_category(self):
        cases = [
            ('movies', movie('A' * 30, 'B' * 20),
             '番号 ------ 映画名（原題）--------------------------制作年 Serial\n'
             '   1. ' + 'A' * 30 + ' ' * 15 + ' (1990) [0000]\n'),
            ('trivia', ['ABC', 'ニュース', 'ID'],
             '番号 ------------ 題名 ----------------------------------- Serial\n'
             '   1. ABC (ﾆｭｰｽ)' + ' ' * 42 + ' [0000]\n'),
        ]
        for db, record, want in cases:
            with self.subTest(db=db):
                self.data.pack(db, source([record]))
                result = run(DB_KEYS[db] + '\r3\r', self.data.path)
                self.assertContainsBytes(result.capture, crlf(want))


class ReaderTest(VeldorTest):

    def read(self, db, record, keys):
        """Opens the record as hit 1 of read-all and types keys at the reader."""
        self.data.pack(db, source([record]))
        return run(DB_KEYS[db] + '\r3\r1\r' + keys, self.data.path)

    def head(self, fields, memo=''):
        return '\n' + RULE + fields + 'MEMO：%s\n\n' % memo

    def test_cooking_body_pages(self):
        fields = '料理：DISH\n分類：CAT\nＩＤ：ID\n'
        first = answer(READER_PROMPT)
        cases = [
            # body lines, keys, what follows the first screen's rule
            (10, '\r\r', first + lines('L', 1, 10) + answer(READER_PROMPT) + NAV_PROMPT),
            # the second N meets the terminator first: no reader prompt before the navigation
            (18, '\r\r', first + lines('L', 1, 18) + answer(READER_PROMPT) + NAV_PROMPT),
            (40, '\r\rB\r', first + lines('L', 1, 18) + answer(READER_PROMPT) +
             lines('L', 19, 36) + answer(READER_PROMPT, 'B') +
             '\n【１ページ戻ります】\n\n' + lines('L', 1, 18) + READER_PROMPT),
            (40, '\rB\r', first + lines('L', 1, 18) + answer(READER_PROMPT, 'B') +
             '\n【先頭へ戻ります】\n' + self.head(fields) + RULE + READER_PROMPT),
        ]
        for body, keys, want in cases:
            with self.subTest(body=body, keys=keys):
                record = ['DISH', 'CAT', 'ID'] + ['L%d' % i for i in range(1, body + 1)]
                result = self.read('cooking', record, keys)
                self.assertTrue(result.stdout.endswith(sj(self.head(fields) + RULE + want)),
                                result.screen())
                # The reader's prompt and its erase line stay off the capture.
                self.assertNotIn(sj(READER_PROMPT), result.capture)
                self.assertNotIn(b'\x1b[A', result.capture)

    def test_page_back_shifts_movies_by_one_line_and_music_by_two(self):
        body = ['L%d' % i for i in range(1, 61)]
        music = ['ALBUM', 'ARTIST', 'POP', '1995/04', 'ID', 'FREE1', 'FREE2', 'FREE3'] + body
        cases = [
            ('movies', movie(body=body), lines('L', 1, 18)),
            ('music', music, 'FREE3\n' + lines('L', 1, 17)),
        ]
        for db, record, want in cases:
            with self.subTest(db=db):
                result = self.read(db, record, '\r\rB\r')
                page_back = sj('\n【１ページ戻ります】\n\n')
                self.assertIn(page_back, result.stdout, result.screen())
                after = result.stdout[result.stdout.index(page_back) + len(page_back):]
                self.assertEqual(after, sj(want + READER_PROMPT), result.screen())

    def test_continuation_lines_of_fields_and_names(self):
        record = movie('A' * 70, 'B' * 56 + 'ｶﾞ' + 'C' * 10, 'D' * 50 + '/' + 'E' * 29)
        result = self.read('movies', record, '')
        want = ('題名：' + 'A' * 57 + INDENT + 'A' * 13 + '\n'
                '原題：' + 'B' * 56 + 'ｶﾞ' + INDENT + 'C' * 10 + '\n'
                '分野：DRAMA\n監督：DIR\n'
                '出演：' + 'D' * 50 + INDENT + 'E' * 29 + '\n'
                'ｽﾀｯﾌ：STAFF\n年国：1990／US\n時間：120\n')
        self.assertContainsBytes(result.capture, crlf('\n' + RULE + want))


if __name__ == '__main__':
    unittest.main()
