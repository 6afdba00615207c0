"""The keyword search through the whole program: the request and the question, exact and
loose matching over the whole record text, hit order and progress lines."""
import os
import re
import struct
import unittest

from harness import VeldorTest, run, sj

REQUEST = '\n\n検索するキーワードを入力して下さい.\n\nキーワード ='
QUESTION = '\nあいまい検索をしますか (Y,N)='
WRONG = '\n番号またはコマンドが間違っています.\n\n'
DB_MENU_PROMPT = '番号またはコマンド(M,F,H,Q)='
EMPTY_RESULT = '\n該当するデータはありません. 何かキーを押して下さい.'


def cooking(name, body):
    return '%s\n\nID\n%s\n--\n' % (name, body)


def movie(title, year, body='本文'):
    return '\n'.join([title] + [''] * 5 + [year] + [''] * 9 + [body, '--']) + '\n'


def serials(stdout):
    return [m.decode() for m in re.findall(rb'\[(\d{4})\]\n', stdout)]


class KeywordSearchTest(VeldorTest):

    def search(self, keys, db='5'):
        """Runs the program into the keyword search of a database, then types keys."""
        return run(db + '\r4\r' + keys, self.data.path)

    def test_request_and_question(self):
        self.data.pack('cooking', cooking('A', 'abc') + cooking('B', 'ABC'))
        # Return alone at the request: back to the database menu, no question.
        r = self.search('\r')
        self.assertContainsBytes(r.stdout, DB_MENU_PROMPT + '4\n' + REQUEST + '\n\n\n\x1b[2J+----')
        self.assertNotIn(sj(QUESTION), r.stdout)
        cases = [
            # answer at the question, message written, hits (loose finds ABC too)
            ('', False, ['0000', '0001']),
            ('Y', False, ['0000', '0001']),
            ('N', False, ['0000']),
            ('X', True, ['0000']),
        ]
        for answer, message, want in cases:
            with self.subTest(answer=answer):
                r = self.search('abc\r' + answer + '\r')
                head = REQUEST + 'abc\n' + QUESTION + answer + '\n' + (WRONG if message else '')
                self.assertContainsBytes(r.stdout, head + '\n全件検索中  (100件)')
                self.assertEqual(serials(r.stdout), want)
                # The question is asked once; the capture holds it without the progress.
                self.assertEqual(r.stdout.count(sj(QUESTION)), 1)
                self.assertNotIn(sj('全件検索中'), r.capture)

    def test_exact_and_loose_matching(self):
        bodies = [
            'xx abc yy',            # 0
            'ABC',                  # 1
            'ａｂｃ',                # 2
            'ab\nc',                # 3: broken across two lines
            'a b　c',               # 4: a half-width and a full-width blank inside
            'ＸＸ と YY',            # 5
            'YY\nmore\nXX',         # 6: both terms, other order, other lines
            'XX',                   # 7
            'ｴｲｶﾞ',                 # 8
        ]
        self.data.pack('cooking', ''.join(cooking('N%d' % i, b) for i, b in enumerate(bodies)))
        cases = [
            ('abc', 'N', ['0000', '0003', '0004']),
            ('abc', 'Y', ['0000', '0001', '0002', '0003', '0004']),
            ('XX,YY', 'N', ['0006']),
            ('YY,XX', 'Y', ['0000', '0005', '0006']),  # loose: xx and ＸＸ count as XX
            ('エイガ', 'Y', ['0008']),
            ('エイガ', 'N', []),
            ('N3', 'N', ['0003']),         # the field lines are part of the text
        ]
        for keyword, answer, want in cases:
            with self.subTest(keyword=keyword, answer=answer):
                r = self.search(keyword + '\r' + answer + '\r')
                self.assertEqual(serials(r.stdout), want)

    def test_memo_text_is_not_searched(self):
        self.data.pack('cooking', cooking('A', 'body') + cooking('B', 'body'))
        directory = struct.pack('<500h', *([0] + [-1] * 499))
        block = bytearray(6000)
        block[60:60 + 6] = b'SECRET'
        self.data.write('COOKMEMO.VLD', directory + bytes(block))
        r = self.search('SECRET\rN\r')
        self.assertEqual(serials(r.stdout), [])
        self.assertContainsBytes(r.stdout, EMPTY_RESULT)

    def test_progress_and_hit_order(self):
        self.data.pack('cooking', cooking('K1', 'hit') + cooking('K2', 'miss') + cooking('K3', 'hit'))
        self.data.pack('cooking', cooking('K4', 'hit'), first=3)
        r = self.search('hit\rN\r')
        self.assertContainsBytes(r.stdout, '\n全件検索中  (100件)  該当数  (2件)\r'
                                 '全件検索中  (400件)  該当数  (3件)\r\n')
        self.assertEqual(serials(r.stdout), ['0000', '0002', '0300'])
        self.data.pack('movies', movie('M0', '1990', 'hit') + movie('M1', '', 'hit')
                       + movie('M2', '1985', 'hit') + movie('M3', '1985', 'hit')
                       + movie('M4', '1970', 'miss'))
        r = self.search('hit\r\r', db='1')
        self.assertEqual(serials(r.stdout), ['0002', '0003', '0000', '0001'])

    def test_f_after_the_list_asks_again(self):
        self.data.pack('cooking', cooking('A', 'abc'))
        r = self.search('abc\rN\rF\r\r')
        after = r.stdout.split(sj('[0000]\n'), 1)[1]
        self.assertContainsBytes(after, REQUEST + '\n\n\n\x1b[2J+----')
        # A search without hits comes back to the request as well, after a key.
        r = self.search('zzz\rN\r\r\r')
        self.assertContainsBytes(r.stdout, EMPTY_RESULT)
        self.assertEqual(r.stdout.count(sj(REQUEST)), 2)

    def test_every_loop_set_gives_the_same_screens(self):
        # VELDOR_LOOPS chooses narrower processor-specific loops (a set the processor
        # lacks gives the widest it has): screens and capture stay the same to the byte.
        long_body = ('ヴァイオリンの独奏が流れる。ｳﾞｧｲｵﾘﾝ弾きのティファニー、東京の港町。'
                     'Midnight Express, ＡＢＣ順に並んだ棚。') * 4
        bodies = [long_body, 'バイオリン', 'テ ィファニー', '東\n京', 'midnight', long_body[7:]]
        self.data.pack('movies', ''.join(movie('M%d' % i, '19%d0' % (i + 5), b)
                                         for i, b in enumerate(bodies)))
        for keyword in ('バイオリン', 'ティファニー', '東京', '京', 'MIDNIGHT', 'abc順,棚',
                        '1990-', 'ｳﾞｧｲ'):
            for answer in ('Y', 'N'):
                with self.subTest(keyword=keyword, answer=answer):
                    keys = '1\r4\r' + keyword + '\r' + answer + '\r'
                    screens = set()
                    for loops in ('portable', 'sse2', 'avx2'):
                        r = run(keys, self.data.path, env=dict(os.environ, VELDOR_LOOPS=loops))
                        self.assertEqual(r.status, 0)
                        screens.add((r.stdout, r.capture))
                    self.assertEqual(len(screens), 1)


if __name__ == '__main__':
    unittest.main()
