"""The data tool: pack and unpack round trips, every refusal, the directory check and the
generator, all through the built veldor-data."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from harness import DATA_TOOL, SOURCE_DIR, run, sj

DATA_SOURCES = os.path.join(SOURCE_DIR, 'data')
MOVIE_ORDER = ('人間 家族 恋愛 青春 子供 笑い 社会 宗教 歴史 西部 時代 アクション パニック 警察 戦争 音楽 '
               '推理 スポーツ ＳＦ ホラー ファンタ 動物 暗黒 ポルノ 他ドラマ 記録 アニメ 芸術 マリン ＴＶ'.split())
MOVIE_GENRES = set(MOVIE_ORDER)


def tool(*args, stdin=None):
    return subprocess.run([DATA_TOOL] + [str(a) for a in args], capture_output=True, input=stdin,
                          timeout=120)


def cooking(title, body='本文'):
    return '%s\n和\nID1\n%s\n--\n' % (title, body)


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def header_offsets(data):
    return [int(data[8 * i:8 * i + 8]) - 1 for i in range(100)]


class DataToolTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='veldor-tool-') + '/'

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def source(self, text, name='src.txt'):
        path = os.path.join(self.dir, name)
        with open(path, 'wb') as f:
            f.write(text.encode('utf-8') if isinstance(text, str) else text)
        return path

    def out(self):
        path = os.path.join(self.dir, 'out')
        os.makedirs(path, exist_ok=True)
        return path

    def test_help(self):
        r = tool('--help')
        self.assertEqual(r.returncode, 0)
        self.assertIn(b'veldor-data pack --db', r.stdout)
        self.assertNotEqual(tool('frobnicate').returncode, 0)

    def test_sample_sources_round_trip(self):
        by_db = {}
        for name in sorted(os.listdir(DATA_SOURCES)):
            m = re.match(r'^([a-z]+)-(\d+)\.txt$', name)
            if m:
                by_db.setdefault(m.group(1), []).append((int(m.group(2)), name))
        self.assertEqual(sorted(by_db), ['books', 'cooking', 'movies', 'music', 'places', 'trivia'])
        self.assertGreaterEqual(len(by_db['movies']), 2)  # a gap in the numbering
        out = self.out()
        for db, sources in by_db.items():
            expected = b''
            for first, name in sorted(sources):
                path = os.path.join(DATA_SOURCES, name)
                r = tool('pack', '--db', db, '--first', first, path, '-o', out)
                self.assertEqual(r.returncode, 0, r.stderr)
                expected += read(path)
            with self.subTest(db=db):
                r = tool('unpack', '--db', db, out)
                self.assertEqual(r.returncode, 0)
                self.assertEqual(r.stdout, expected)
        self.assertIn('MOVI0003.VLD', os.listdir(out))
        self.assertNotIn('MOVI0002.VLD', os.listdir(out))
        r = tool('check', out)
        self.assertEqual(r.returncode, 0, r.stdout)

    def test_sample_script_reproduces_the_committed_sources(self):
        subprocess.run(['python3', os.path.join(SOURCE_DIR, 'tools', 'make_sample.py'), self.dir],
                       check=True)
        for name in os.listdir(DATA_SOURCES):
            if name.endswith('.txt'):
                with self.subTest(name=name):
                    self.assertEqual(read(os.path.join(self.dir, name)),
                                     read(os.path.join(DATA_SOURCES, name)))

    def test_refusals_name_the_line_and_write_nothing(self):
        big_record = '料理\n和\nID\n' + ('x' * 998 + '\n') * 50 + '--\n'
        cases = [
            ('character without a CP932 form', cooking('a') + '寿司\n和\nID\n絵文字\U0001F600\n--\n',
             'src.txt:9: character U+1F600 has no Shift-JIS (CP932) form'),
            ('invalid UTF-8', cooking('a').encode() + b'\xff\xfe\n\n\n--\n', 'src.txt:6: invalid UTF-8'),
            ('field line over 998 bytes', cooking('あ' * 499 + 'x'),
             'src.txt:1: field line of 999 bytes in Shift-JIS (at most 998)'),
            ('record of 50000 bytes', cooking('a') + big_record,
             'src.txt:6: record of 50018 bytes in Shift-JIS (at most 49999)'),
            ('missing terminator', cooking('a') + '寿司\n和\nID\n本文\n',
             'src.txt:6: last record has no terminator line "--"'),
            ('end-of-file mark', cooking('a\x1ab'), 'src.txt:1: control byte 0x1A'),
            ('lone CR', cooking('a\rb'), 'src.txt:1: control byte 0x0D'),
            ('refused after 150 good records', ''.join(cooking('r%d' % i) for i in range(150)) +
             cooking('\U0001F600'), 'src.txt:751: character U+1F600'),
        ]
        for what, text, message in cases:
            with self.subTest(what):
                out = self.out()
                r = tool('pack', '--db', 'cooking', self.source(text), '-o', out)
                self.assertEqual(r.returncode, 1)
                self.assertIn(message.encode(), r.stderr)
                self.assertIn(b'no data file written', r.stderr)
                self.assertEqual(os.listdir(out), [])

    def test_short_records_are_warned_about_by_pack_and_check(self):
        # The program reads the missing lines as empty ones: a warning, status 0, in both.
        out = self.out()
        r = tool('pack', '--db', 'cooking', self.source('寿司\n和\n--\n--\n' + cooking('a')), '-o', out)
        self.assertEqual(r.returncode, 0)
        self.assertIn(b'src.txt:1: warning: record of 2 lines before its terminator; cooking records '
                      b'have 3 field and free lines', r.stderr)
        self.assertIn(b'src.txt:4: warning: record of 0 lines', r.stderr)
        r = tool('check', out)
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertEqual(r.stdout, b'COOK0000.VLD: slot 0: warning: record with fewer lines than its '
                         b'field and free lines\nCOOK0000.VLD: slot 1: warning: record with fewer '
                         b'lines than its field and free lines\n'
                         b'1 data files checked, 0 with faults, 0 faults, 2 warnings\n')
        data = read(os.path.join(out, 'COOK0000.VLD'))
        want = '寿司\r\n和\r\n--\r\n--\r\na\r\n'.encode('cp932')
        self.assertEqual(data[1000:1000 + len(want)], want)
        self.assertEqual(header_offsets(data)[:3], [1000, 1014, 1018])

    def test_file_numbers_stop_at_99(self):
        out = self.out()
        text = ''.join(cooking('r%d' % i) for i in range(101))
        r = tool('pack', '--db', 'cooking', '--first', '99', self.source(text), '-o', out)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b'beyond file number 99', r.stderr)
        self.assertEqual(os.listdir(out), [])
        for args in (['--db', 'recipes'], ['--db', 'cooking', '--first', '100']):
            self.assertEqual(tool('pack', *args, self.source(text), '-o', out).returncode, 2)

    def test_short_last_file_is_filled_with_empty_records(self):
        out = self.out()
        text = ''.join(cooking('料理%d' % i) for i in range(103))
        r = tool('pack', '--db', 'cooking', '--first', '5', self.source(text), '-o', out)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stderr, b'COOK0005.VLD to COOK0006.VLD: 103 records, 97 empty slots\n')
        self.assertEqual(sorted(os.listdir(out)), ['COOK0005.VLD', 'COOK0006.VLD'])
        data = read(os.path.join(out, 'COOK0006.VLD'))
        offsets = header_offsets(data)
        self.assertEqual(offsets[0], 1000)
        self.assertEqual(data[offsets[3]:offsets[4]], b'\r\n\r\n\r\n--\r\n')
        self.assertEqual(offsets[99] + 10, len(data))
        self.assertEqual(tool('check', out).returncode, 0)
        # unpack leaves the fillers out and pack puts them back: a record appended to what
        # unpack gives takes the first empty slot.
        unpacked = tool('unpack', '--db', 'cooking', out).stdout.decode()
        self.assertEqual(unpacked, text)
        again = os.path.join(self.dir, 'again')
        r = tool('pack', '--db', 'cooking', '--first', '5', self.source(unpacked + cooking('新')), '-o', again)
        self.assertEqual(r.stderr, b'COOK0005.VLD to COOK0006.VLD: 104 records, 96 empty slots\n')
        self.assertEqual(sorted(os.listdir(again)), ['COOK0005.VLD', 'COOK0006.VLD'])
        r = tool('search', '--db', 'cooking', '--name', '新', again)
        self.assertEqual(r.stdout.decode(), '0603  新\n')
        # Empty records elsewhere are records: only those that end the last file go.
        gaps = cooking('a') + '\n\n\n--\n' + cooking('b') + '\n\n\n--\n' * 2
        shutil.rmtree(again)
        tool('pack', '--db', 'cooking', self.source(gaps), '-o', again)
        self.assertEqual(tool('unpack', '--db', 'cooking', again).stdout.decode(),
                         gaps[:-len('\n\n\n--\n') * 2])
        # A last file of fillers alone keeps its first slot, so that it is packed again.
        shutil.rmtree(again)
        tool('pack', '--db', 'cooking', self.source('\n\n\n--\n'), '-o', again)
        self.assertEqual(tool('unpack', '--db', 'cooking', again).stdout, b'\n\n\n--\n')

    def test_crlf_sources_and_case_variants(self):
        out = self.out()
        text = cooking('寿司') + cooking('天ぷら', 'ヴァ ｳﾞｧ　Ａ１')
        tool('pack', '--db', 'cooking', self.source(text), '-o', out)
        lf = read(os.path.join(out, 'COOK0000.VLD'))
        os.rename(os.path.join(out, 'COOK0000.VLD'), os.path.join(out, 'cook0000.vld'))
        r = tool('pack', '--db', 'cooking', self.source(text.replace('\n', '\r\n')), '-o', out)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(os.listdir(out), ['cook0000.vld'])  # replaced, not doubled
        self.assertEqual(read(os.path.join(out, 'cook0000.vld')), lf)
        self.assertIn('天ぷら\r\n和\r\nID1\r\nヴァ ｳﾞｧ　Ａ１\r\n--\r\n'.encode('cp932'), lf)

    def test_check_reports_each_damage(self):
        out = self.out()
        good = ''.join(cooking('r%d' % i) for i in range(100))
        tool('pack', '--db', 'cooking', self.source(good), '-o', out)
        sound = read(os.path.join(out, 'COOK0000.VLD'))
        r = tool('check', out)
        self.assertEqual((r.returncode, r.stdout), (0, b'1 data files checked, 0 with faults, 0 faults\n'))

        def write(name, data):
            with open(os.path.join(out, name), 'wb') as f:
                f.write(data)
        offsets = header_offsets(sound)
        write('COOK0001.VLD', sound[:600])
        write('COOK0002.VLD', sound[:16] + b'       0' + sound[24:])
        write('COOK0003.VLD', b'0000' + sound[4:8] + b'0000' + sound[12:])
        cut = offsets[5] + sound[offsets[5]:].index(b'--\r\n')
        write('COOK0004.VLD', sound[:cut] + b'xx\r\n' + sound[cut + 4:])
        write('COOK0005.VLD', sound[:offsets[99]] + b'a\r\n' + b'b' * 999 + b'\r\nc\r\n--\r\n')
        write('COOKMEMO.VLD', b'\xff' * 1000)  # not a data file
        write('COOK0006.VLD', b'junk\r\n\x1a')
        r = tool('check', out)
        self.assertEqual(r.returncode, 1)
        report = r.stdout.decode()
        for line in ['COOK0001.VLD: file shorter than its 1000-byte header (600 bytes); it holds '
                     'no record\n',
                     'COOK0006.VLD: file shorter than its 1000-byte header (7 bytes); it holds '
                     'no record\n',
                     'COOK0002.VLD: slot 2: offset slot pointing nowhere',
                     'COOK0003.VLD: slot 0: offset slot running into the next slot',
                     'COOK0004.VLD: slot 5 line 4: record without terminator line "--"',
                     'COOK0005.VLD: slot 99 line 1: field line longer than 998 bytes',
                     '7 data files checked, 6 with faults']:
            self.assertIn(line, report)
        # A file too short for its header is one line, not one per slot.
        self.assertEqual([n for n in report.splitlines() if n.startswith(('COOK0001', 'COOK0006'))],
                         [n for n in report.splitlines() if 'shorter than' in n])
        self.assertNotIn('COOK0000.VLD', report)
        self.assertNotIn('MEMO', report)

        # What unpack makes of damaged files is always a source that packs again.
        r = tool('unpack', '--db', 'cooking', out)
        self.assertEqual(r.returncode, 0)
        # (the junk file, last, keeps only its first slot: its others are fillers)
        self.assertEqual(r.stdout.count(b'\n--\n'), 601)
        again = os.path.join(self.dir, 'again')
        r = tool('pack', '--db', 'cooking', self.source(r.stdout, 'unpacked.txt'), '-o', again)
        self.assertEqual(r.returncode, 1)  # only the line of 999 bytes is refused
        self.assertIn(b'unpacked.txt:', r.stderr)
        self.assertEqual(r.stderr.count(b'field line of 999 bytes'), 1)
        self.assertEqual(r.stderr.count(b'\n'), 2)

    def test_long_body_and_free_lines_are_packed_and_searched(self):
        # Only field lines are held to 998 bytes; the reader shows longer lines in pieces.
        long_body = 'あ' * 700 + '末尾の言葉'
        movie = '\n'.join(['長い映画'] + [''] * 5 + ['1990'] + [''] * 6 + ['い' * 600, '', '',
                                                                         long_body, '--']) + '\n'
        out = self.out()
        r = tool('pack', '--db', 'movies', self.source(movie), '-o', out)
        self.assertEqual((r.returncode, r.stderr), (0, b'MOVI0000.VLD: 1 record, 99 empty slots\n'))
        self.assertEqual(tool('check', out).returncode, 0)
        self.assertEqual(tool('unpack', '--db', 'movies', out).stdout.decode().split('--\n')[0],
                         movie[:-3])
        found = run('1\r4\r末尾の言葉\r\r', out)
        self.assertIn(sj('該当数  (1件)'), found.stdout)
        self.assertIn(sj('長い映画'), found.stdout)

    def test_missing_directories_are_errors(self):
        missing = os.path.join(self.dir, 'no-such-dir')
        plain = self.source('not a directory', 'plain.txt')
        for args, message in [(['check', missing], 'check: %s: no such directory' % missing),
                              (['unpack', '--db', 'cooking', missing],
                               'unpack: %s: no such directory' % missing),
                              (['check', plain], 'check: %s: not a directory' % plain)]:
            with self.subTest(args=args):
                r = tool(*args)
                self.assertEqual(r.returncode, 2)
                self.assertEqual(r.stdout, b'')
                self.assertEqual(r.stderr.decode(), 'veldor-data %s\n' % message)

    def test_every_option_takes_the_name_equals_value_form(self):
        # Each command's options given as --name=value (and -o=DIR) do what the two-word
        # form does: the same output, status and files.
        source = self.source(cooking('鯖の味噌煮') + cooking('茶碗蒸し'))
        ref = os.path.join(self.dir, 'ref') + '/'
        other = os.path.join(self.dir, 'other') + '/'
        for d in (ref, other):
            os.mkdir(d)
        cases = [
            (['pack', '--db', 'cooking', '--first', '3', source, '-o', '%s'],
             ['pack', '--db=cooking', '--first=3', source, '-o=%s']),
            (['unpack', '--db', 'cooking', '%s'], ['unpack', '--db=cooking', '%s']),
            (['codes', '--db', 'music'], ['codes', '--db=music']),
            (['generate', '--db', 'trivia', '--files', '2', '--seed', '5', '--text'],
             ['generate', '--db=trivia', '--files=2', '--seed=5', '--text']),
            (['search', '--db', 'cooking', '--name', '鯖', '--format', 'tsv', '%s'],
             ['search', '--db=cooking', '--name=鯖', '--format=tsv', '%s']),
            (['search', '--db', 'cooking', '--keyword', '蒸し', '--limit', '1', '%s'],
             ['search', '--db=cooking', '--keyword=蒸し', '--limit=1', '%s']),
            (['export', '--db', 'cooking', '--format', 'csv', '%s'],
             ['export', '--db=cooking', '--format=csv', '%s']),
        ]
        for two_words, equals in cases:
            with self.subTest(args=equals):
                a = tool(*[x % ref if x == '%s' or x.endswith('=%s') else x for x in two_words])
                b = tool(*[x % other if '%s' in x else x for x in equals])
                self.assertEqual(a.returncode, 0, a.stderr)
                self.assertEqual((b.returncode, b.stdout, b.stderr), (0, a.stdout, a.stderr))
                self.assertEqual(sorted(os.listdir(ref)), sorted(os.listdir(other)))
        self.assertEqual(read(ref + 'COOK0003.VLD'), read(other + 'COOK0003.VLD'))
        # A flag takes no value: --text=1 is no option of the tool.
        r = tool('generate', '--db=trivia', '--files=1', '--text=1')
        self.assertEqual(r.returncode, 2)
        self.assertIn(b'unknown option: --text=1', r.stderr)

    def test_options_of_other_commands_are_refused(self):
        # An option that another command takes would be passed over silently: unpack
        # --format csv printing the text form.
        source = self.source(cooking('鯖の味噌煮'))
        out = os.path.join(self.dir, 'out')
        self.assertEqual(tool('pack', '--db', 'cooking', source, '-o', out).returncode, 0)
        cases = [
            (['unpack', '--db', 'cooking', '--format', 'csv', out], 'unpack takes no --format'),
            (['unpack', '--db=cooking', '--encoding=shift-jis', out], 'unpack takes no --encoding'),
            (['check', '--db', 'cooking', out], 'check takes no --db'),
            (['codes', '--first', '3'], 'codes takes no --first'),
            (['generate', '--db', 'trivia', '--drop-memos', '-o', out],
             'generate takes no --drop-memos'),
            (['pack', '--db', 'cooking', '--text', source, '-o', out], 'pack takes no --text'),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                before = sorted(os.listdir(out))
                r = tool(*args)
                self.assertEqual((r.returncode, r.stdout), (2, b''))
                self.assertIn(message, r.stderr.decode())
                self.assertEqual(sorted(os.listdir(out)), before)

    def test_byte_order_mark_and_shift_jis_sources(self):
        text = ''.join(cooking('料理%d' % i) for i in range(8))
        out = self.out()
        self.assertEqual(tool('pack', '--db', 'cooking', self.source(text), '-o', out).returncode, 0)
        plain = read(os.path.join(out, 'COOK0000.VLD'))
        r = tool('pack', '--db', 'cooking', self.source(b'\xef\xbb\xbf' + text.encode()), '-o', out)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(read(os.path.join(out, 'COOK0000.VLD')), plain)

        again = os.path.join(self.dir, 'again')
        r = tool('pack', '--db', 'cooking', self.source(text.encode('cp932'), 'sjis.txt'), '-o', again)
        self.assertEqual(r.returncode, 1)
        lines = r.stderr.decode().splitlines()
        self.assertEqual([line for line in lines if 'invalid UTF-8' in line],
                         ['%ssjis.txt:%d: invalid UTF-8 at byte 1 of the line' % (self.dir, n)
                          for n in (1, 2, 4)])
        self.assertEqual(sum('looks like Shift-JIS' in line for line in lines), 1)
        self.assertIn('iconv -f CP932 -t UTF-8 %ssjis.txt' % self.dir, r.stderr.decode())
        self.assertIn('sjis.txt: 21 more refusals not shown', r.stderr.decode())
        self.assertFalse(os.path.exists(again))
        # Invalid UTF-8 that is no Shift-JIS either gets no hint.
        r = tool('pack', '--db', 'cooking', self.source(b'\xff\n\xfe\n\xfd\n--\n'), '-o', again)
        self.assertEqual(r.stderr.count(b'invalid UTF-8'), 3)
        self.assertNotIn(b'Shift-JIS', r.stderr)

    def test_unknown_databases_list_the_names(self):
        names = b'the databases are movies, music, books, places, cooking and trivia\n'
        src = self.source(cooking('a'))
        for args in (['pack', '--db', 'film', src, '-o', self.out()], ['unpack', '--db', 'film', self.dir],
                     ['generate', '--db', 'film', '--files', '1', '-o', self.out()],
                     ['codes', '--db', 'film']):
            with self.subTest(command=args[0]):
                r = tool(*args)
                self.assertEqual(r.returncode, 2)
                self.assertEqual(r.stderr, b'veldor-data %s: unknown database "film"; ' % args[0].encode()
                                 + names)
        r = tool('unpack', self.dir)
        self.assertIn(b'unpack: needs --db NAME, one of movies, music', r.stderr)

    def test_code_name_warnings_follow_the_search(self):
        # A line warns only when no code of its list finds it; each name once, with its count.
        def movie(genres):
            return '\n'.join(['題名', '', genres] + [''] * 13 + ['--']) + '\n'
        # 慨 is 0x8A 0x53: the code ＳＦ (folded SF) is not found from its second byte on.
        # Two widths of one name are one name, as the search folds them.
        genres = ['動物・戦争', '冒険', '冒険,探検', 'ｱｸｼｮﾝ, 推理,ＳＦ', '', '冒険', 'アニメーション',
                  '戦争映画', '探検,冒険,探検', '慨F', 'ドキュメンタリー', 'ﾄﾞｷｭﾒﾝﾀﾘｰ']
        src = self.source(''.join(movie(g) for g in genres))
        out = self.out()
        r = tool('pack', '--db', 'movies', src, '-o', out)
        self.assertEqual(r.returncode, 0)
        names = ' '.join(MOVIE_ORDER)
        self.assertEqual(r.stderr.decode().splitlines(), [
            src + ':20: warning: 冒険 is not a movies genre, so no search by code finds it; '
            '4 records hold it, the first here',
            src + ':37: warning: 探検 is not a movies genre, so no search by code finds it; '
            '2 records hold it, the first here',
            src + ':156: warning: 慨F is not a movies genre, so no search by code finds it',
            src + ':173: warning: ドキュメンタリー is not a movies genre, so no search by code '
            'finds it; 2 records hold it, the first here',
            src + ': the movies genre names are ' + names,
            'MOVI0000.VLD: 12 records, 88 empty slots'])
        # The records warned about are exactly those that no search by a genre code finds
        # (but the one whose genre line is empty: it names nothing).
        found = set()
        for code in range(1, len(MOVIE_ORDER) + 1):
            hits = tool('search', '--db', 'movies', '--genre', code, out).stdout.decode()
            found |= {int(line[:4]) for line in hits.splitlines()}
        self.assertEqual(set(range(len(genres))) - found, {1, 2, 4, 5, 8, 9, 10, 11})
        r = tool('check', out)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stdout.decode().splitlines(), [
            'MOVI0000.VLD: slot 1 line 2: warning: 冒険 is not a movies genre, so no search by '
            'code finds it; 4 records hold it, the first here',
            'MOVI0000.VLD: slot 2 line 2: warning: 探検 is not a movies genre, so no search by '
            'code finds it; 2 records hold it, the first here',
            'MOVI0000.VLD: slot 9 line 2: warning: 慨F is not a movies genre, so no search by '
            'code finds it',
            'MOVI0000.VLD: slot 10 line 2: warning: ドキュメンタリー is not a movies genre, so no '
            'search by code finds it; 2 records hold it, the first here',
            'the movies genre names are ' + names,
            '1 data files checked, 0 with faults, 0 faults, 4 warnings'])

        def place(category, prefecture):
            return '\n'.join(['名所', category, prefecture] + [''] * 9 + ['--']) + '\n'
        cases = [
            ('places', place('飲食', '東京都'), []),  # 飲 and 東京 find them
            ('places', place('旅館', 'ハワイ'),
             ['src.txt:2: warning: 旅館 is not a places category, so no search by code finds it',
              'src.txt:3: warning: ハワイ is not a places prefecture, so no search by code finds it',
              'src.txt: the places category names are ', 'src.txt: the places prefecture names are ']),
            ('cooking', '肉じゃが\n肉、和\nID\n--\n', []),
        ]
        for db, text, warnings in cases:
            with self.subTest(text=text):
                out = os.path.join(self.dir, 'codes-' + db)
                shutil.rmtree(out, ignore_errors=True)
                r = tool('pack', '--db', db, self.source(text), '-o', out)
                self.assertEqual(r.returncode, 0)
                got = [line for line in r.stderr.decode().splitlines() if 'slots' not in line]
                self.assertEqual(len(got), len(warnings), got)
                for line, want in zip(got, warnings):
                    self.assertTrue(line.startswith(self.dir + want), line)

    def test_codes_prints_each_list_with_its_numbers(self):
        r = tool('codes')
        self.assertEqual(r.returncode, 0)
        heads = re.findall(r'^(\S.*):$', r.stdout.decode(), re.M)
        self.assertEqual(heads, ['movies genre, the third line of a record',
                                 'music genre, the third line of a record',
                                 'books category, the third line of a record',
                                 'places category, the second line of a record',
                                 'places prefecture, the third line of a record',
                                 'cooking category, the second line of a record',
                                 'trivia category, the second line of a record'])
        movies = tool('codes', '--db', 'movies').stdout.decode().splitlines()
        self.assertEqual(movies[1:], ['%4d %s' % (n, g) for n, g in enumerate(MOVIE_ORDER, 1)])
        places = tool('codes', '--db', 'places').stdout.decode()
        self.assertIn('  13 東京\n', places)
        self.assertIn('   9 ﾏﾘﾝ\n', places)
        self.assertIn(places, r.stdout.decode())

    def test_generator_is_deterministic_and_well_formed(self):
        a, b, c = (os.path.join(self.dir, n) for n in 'abc')
        self.assertEqual(tool('generate', '--db', 'all', '--files', 2, '--seed', 7, '-o', a).returncode, 0)
        tool('generate', '--db', 'movies', '--files', 1, '--seed', 7, '-o', b)
        tool('generate', '--db', 'movies', '--files', 1, '--seed', 8, '-o', c)
        self.assertEqual(len(os.listdir(a)), 12)
        movies = read(os.path.join(a, 'MOVI0000.VLD'))
        self.assertEqual(read(os.path.join(b, 'MOVI0000.VLD')), movies)
        self.assertNotEqual(read(os.path.join(c, 'MOVI0000.VLD')), movies)
        self.assertNotEqual(read(os.path.join(a, 'MOVI0001.VLD')), movies)
        self.assertEqual(tool('check', a).returncode, 0)

        offsets = header_offsets(movies) + [len(movies)]
        sizes = [offsets[i + 1] - offsets[i] for i in range(100)]
        self.assertGreaterEqual(min(sizes), 1000)
        self.assertLessEqual(max(sizes), 3100)
        text = tool('generate', '--db', 'movies', '--files', 1, '--seed', 7, '--text').stdout.decode()
        records = text.split('--\n')[:-1]
        self.assertEqual(len(records), 100)
        years = []
        for record in records:
            lines = record.split('\n')
            self.assertTrue(set(lines[2].split(',')) <= MOVIE_GENRES, lines[2])
            self.assertRegex(lines[8], r'^([0-9]+|[０-９]+)(/完全版)?$')
            years.append(lines[6])
        self.assertIn('', years)
        self.assertTrue(all(y == '' or 1920 <= int(y) <= 1995 for y in years))
        # The source form packs back into the same data file.
        out = self.out()
        tool('pack', '--db', 'movies', self.source(text), '-o', out)
        self.assertEqual(read(os.path.join(out, 'MOVI0000.VLD')), movies)


if __name__ == '__main__':
    unittest.main()
