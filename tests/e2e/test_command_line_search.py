"""veldor-data search and export: the same hits in the same order as the program's own
screens (with and without index files, current or stale), output that Python's json and
csv modules read back into what unpack prints, every exit status, and a data directory
left exactly as it was."""
import csv
import hashlib
import io
import json
import os
import pty
import re
import shutil
import struct
import subprocess
import tempfile
import unittest

from harness import BUILD_DIR, DATA_TOOL, SOURCE_DIR, data_file, record, run, sj, u8

SAMPLE = os.path.join(BUILD_DIR, 'sample')
DB_KEYS = {'movies': '1', 'music': '2', 'books': '3', 'places': '4', 'cooking': '5', 'trivia': '6'}
INDEX_PROGRESS = sj('INDEX 検索中')
PAGES = '\r' * 40  # Return pages on through every hit (and past the last page)

# Criteria, each typed on the program's form and given to veldor-data search. A form entry
# is (form line, answer): a text line's criterion, or a code menu's answer.
FIELD_CASES = [
    # name, database, form entries, arguments of veldor-data search
    ('one term', 'movies', [(1, '大地')], ['--title', '大地']),
    ('several terms', 'movies', [(1, 'ヴァンパイア,２')], ['--title', 'ヴァンパイア,２']),
    ('codes by number', 'movies', [(3, '15')], ['--genre', '15']),
    ('codes by name', 'movies', [(3, '15,17')], ['--genre', '戦争,推理']),
    ('codes mixed, folded name', 'movies', [(3, '18,15')], ['--genre', 'ｽﾎﾟｰﾂ,15']),
    ('year range', 'movies', [(7, '1930-1950')], ['--year', '1930-1950']),
    ('open range', 'movies', [(7, '-1935')], ['--year=-1935']),
    ('full-width range', 'movies', [(7, '１９６０－１９７９')], ['--year', '１９６０－１９７９']),
    ('full-width letters', 'movies', [(2, 'ｔｈｅ')], ['--original', 'ｔｈｅ']),
    ('half-width katakana', 'movies', [(1, 'ﾊﾞﾝﾊﾟｲｱ')], ['--title', 'ﾊﾞﾝﾊﾟｲｱ']),
    ('form line numbers', 'movies', [(3, '15'), (7, '1960-1979')], ['--3', '15', '--7', '1960-1979']),
    ('names in capitals', 'movies', [(3, '15'), (7, '1960-1979')], ['--GENRE', '15', '--Year', '1960-1979']),
    ('two lines', 'movies', [(4, '田中'), (9, '90-120')], ['--director', '田中', '--runtime', '90-120']),
    ('memo', 'movies', [(14, 'best')], ['--memo', 'best']),
    ('memo and title', 'movies', [(14, 'NOTE'), (1, 'の')], ['--memo', 'NOTE', '--title', 'の']),
    ('music genre', 'music', [(3, '1')], ['--genre', 'ﾛｯｸ']),
    ('music date', 'music', [(4, '1980-1989')], ['--date', '1980-1989']),
    ('books category', 'books', [(3, '23,31')], ['--category', '知的,31']),
    ('places prefecture', 'places', [(3, '13')], ['--prefecture', '東京']),
    ('places access', 'places', [(5, '駅')], ['--access', '駅']),
    ('cooking category', 'cooking', [(2, '16')], ['--category', '和']),
    ('trivia title', 'trivia', [(1, 'の')], ['--title', 'の']),
]
KEYWORD_CASES = [
    # name, database, keyword, loose, arguments
    ('loose', 'movies', 'バンパイア', True, ['--keyword', 'バンパイア']),
    ('exact', 'movies', 'ヴァンパイア', False, ['--keyword', 'ヴァンパイア', '--exact']),
    ('exact half-width', 'movies', 'ﾐｯﾄﾞﾅｲﾄ', False, ['--keyword', 'ﾐｯﾄﾞﾅｲﾄ', '--exact']),
    ('exact misses other widths', 'movies', 'ミッドナイト', False, ['--keyword', 'ミッドナイト', '--exact']),
    ('loose terms', 'cooking', '大さじ,しょうゆ', True, ['--keyword', '大さじ,しょうゆ']),
    ('loose full-width comma', 'movies', '夕日，北海道', True, ['--keyword', '夕日，北海道']),
]
# The indexes the program builds in the index menu, by form line number; the menu marks
# the year field itself.
INDEX_FIELDS = {'movies': [1, 2, 3, 4, 9], 'music': [1, 3], 'books': [3], 'places': [3, 5],
                'cooking': [2], 'trivia': [1]}
YEAR_LINE = {'movies': 7, 'music': 4, 'books': 7}
MEMO_LINE = {'movies': 14, 'music': 6, 'books': 10, 'places': 9, 'cooking': 4, 'trivia': 4}
HAS_FREE_LINES = {'movies', 'music', 'books', 'places'}


def tool(*args):
    return subprocess.run([DATA_TOOL] + list(args), capture_output=True, timeout=60)


def serials(stdout):
    return [m.decode() for m in re.findall(rb'\[(\d{4})\]\n', stdout)]


def tsv_serials(stdout):
    lines = stdout.decode('utf-8').split('\n')
    return [line.split('\t', 1)[0] for line in lines[1:] if line]


def form_keys(db, entries):
    keys = DB_KEYS[db] + '\r1\r'
    for line, answer in entries:
        keys += '%d\r%s\r' % (line, answer)
    return keys + 'G\r' + PAGES


def keyword_keys(db, keyword, loose):
    return DB_KEYS[db] + '\r4\r' + keyword + '\r' + ('Y' if loose else 'N') + '\r' + PAGES


def memo_file(memos):
    """A memo file holding memos {(file number, slot): text} in one block per data file."""
    files = sorted({f for f, _ in memos})
    directory = [-1] * 500
    blocks = b''
    for block, f in enumerate(files):
        directory[f] = block
        data = bytearray(6000)
        for (mf, slot), text in memos.items():
            if mf == f:
                data[slot * 60:slot * 60 + len(sj(text))] = sj(text)
        blocks += bytes(data)
    return struct.pack('<500h', *directory) + blocks


def snapshot(path):
    """Every entry of a directory with its size, times and contents."""
    out = {}
    for name in sorted(os.listdir(path)):
        full = os.path.join(path, name)
        st = os.lstat(full)
        with open(full, 'rb') as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        out[name] = (st.st_size, st.st_mtime_ns, st.st_ctime_ns, digest)
    return out


def unpack_records(db, path):
    """What unpack prints, one text per record (its lines, terminator included)."""
    out = tool('unpack', '--db', db, path).stdout.decode('utf-8')
    records, lines = [], []
    for line in out.split('\n')[:-1]:
        lines.append(line)
        if line.startswith('--'):
            records.append('\n'.join(lines) + '\n')
            lines = []
    return records


def as_source(fields, free, body):
    return '\n'.join(fields + free + body + ['--']) + '\n'


class SampleDir:
    """A copy of the sample databases' data files, with memos on a few movies."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix='veldor-cli-') + '/'
        for name in os.listdir(SAMPLE):
            if re.fullmatch(r'[A-Z_]{4}\d{4}\.VLD', name):
                shutil.copyfile(os.path.join(SAMPLE, name), os.path.join(self.path, name))
        self.memos = {(1, 2): 'BEST', (1, 5): 'NOTE: second', (0, 18): 'NOTE', (3, 40): 'Best of all'}
        with open(os.path.join(self.path, 'MOVIMEMO.VLD'), 'wb') as f:
            f.write(memo_file(self.memos))

    def cleanup(self):
        shutil.rmtree(self.path, ignore_errors=True)


class SameHitsAsTheProgram(unittest.TestCase):

    def setUp(self):
        self.dir = SampleDir()

    def tearDown(self):
        self.dir.cleanup()

    def both(self, keys, args, db):
        program = run(keys, self.dir.path, capture=False)
        self.assertEqual(program.status, 0)
        ours = tool('search', '--db', db, '--format', 'tsv', *args, self.dir.path)
        self.assertIn(ours.returncode, (0, 1), ours.stderr)
        return program, ours

    def compare_all(self, indexed):
        for name, db, entries, args in FIELD_CASES:
            with self.subTest(name=name, indexed=indexed):
                program, ours = self.both(form_keys(db, entries), args, db)
                want = serials(program.stdout)
                self.assertEqual(tsv_serials(ours.stdout), want)
                self.assertEqual(ours.returncode, 0 if want else 1)
                indexed_lines = INDEX_FIELDS[db] + [YEAR_LINE.get(db), MEMO_LINE[db]]
                uses_index = indexed and all(line in indexed_lines for line, _ in entries)
                self.assertEqual(INDEX_PROGRESS in program.stdout, uses_index)
        for name, db, keyword, loose, args in KEYWORD_CASES:
            with self.subTest(name=name, indexed=indexed):
                program, ours = self.both(keyword_keys(db, keyword, loose), args, db)
                self.assertEqual(tsv_serials(ours.stdout), serials(program.stdout))

    def build_indexes(self):
        for db, fields in INDEX_FIELDS.items():
            keys = DB_KEYS[db] + '\r5\r' + ''.join('%d\r' % n for n in fields) + 'G\r'
            self.assertEqual(run(keys, self.dir.path, capture=False).status, 0)

    def test_criteria_without_and_with_index_files(self):
        # Most cases must find something, or the comparison says little.
        found = [name for name, db, entries, args in FIELD_CASES
                 if tool('search', '--db', db, *args, self.dir.path).returncode == 0]
        self.assertGreaterEqual(len(found), len(FIELD_CASES) - 2, found)
        self.compare_all(indexed=False)
        self.build_indexes()
        self.assertTrue(os.path.exists(self.dir.path + 'MOVIIDX7.VLD'))
        self.compare_all(indexed=True)

    def test_index_files_answer_while_current_and_not_when_stale(self):
        self.build_indexes()
        # New contents under the same number of data files: the index files stay current
        # and give the old answers, in the program and here alike.
        shutil.copyfile(self.dir.path + 'MOVI0001.VLD', self.dir.path + 'MOVI0000.VLD')
        keys = form_keys('movies', [(1, '北の大地')])
        args = ['--title', '北の大地']
        before = tool('search', '--db', 'movies', '--format', 'tsv', *args, SAMPLE)
        program, ours = self.both(keys, args, 'movies')
        self.assertIn(INDEX_PROGRESS, program.stdout)
        self.assertEqual(tsv_serials(ours.stdout), serials(program.stdout))
        self.assertEqual(tsv_serials(ours.stdout), tsv_serials(before.stdout))
        self.assertIn('0000', tsv_serials(ours.stdout))  # the title no longer in the data

        # One data file more: the index files are stale. The program asks to rebuild them;
        # here the data files are read, which gives what the rebuilt files give.
        shutil.copyfile(self.dir.path + 'MOVI0003.VLD', self.dir.path + 'MOVI0004.VLD')
        ours = tool('search', '--db', 'movies', '--format', 'tsv', *args, self.dir.path)
        kept = run('1\rN\r' + keys[2:], self.dir.path, capture=False)
        rebuilt = run('1\rY\r' + keys[2:], self.dir.path, capture=False)
        self.assertIn(INDEX_PROGRESS, kept.stdout)
        self.assertIn(INDEX_PROGRESS, rebuilt.stdout)
        self.assertEqual(tsv_serials(ours.stdout), serials(rebuilt.stdout))
        self.assertNotEqual(serials(kept.stdout), serials(rebuilt.stdout))

    def test_keyword_and_fields_together(self):
        # The records both searches find, in the order of the field search.
        fields = tool('search', '--db', 'movies', '--format', 'tsv', '--year', '1950-', self.dir.path)
        keyword = tool('search', '--db', 'movies', '--format', 'tsv', '--keyword', '北海道', self.dir.path)
        both = tool('search', '--db', 'movies', '--format', 'tsv', '--year', '1950-', '--keyword',
                    '北海道', self.dir.path)
        in_keyword = set(tsv_serials(keyword.stdout))
        want = [s for s in tsv_serials(fields.stdout) if s in in_keyword]
        self.assertTrue(0 < len(want) < len(in_keyword))
        self.assertEqual(tsv_serials(both.stdout), want)

    def test_text_lines_are_the_result_list_columns(self):
        for db, args, keys in [
                ('movies', ['--genre', '戦争'], form_keys('movies', [(3, '15')])),
                ('music', ['--genre', 'ﾛｯｸ'], form_keys('music', [(3, '1')])),
                ('places', ['--prefecture', '東京'], form_keys('places', [(3, '13')])),
                ('trivia', ['--title', 'の'], form_keys('trivia', [(1, 'の')]))]:
            with self.subTest(db=db):
                program = run(keys, self.dir.path, capture=False)
                want = []
                for line in u8(program.stdout).split('\n'):
                    m = re.fullmatch(r' *\d+\. (.*) \[(\d{4})\]', line)
                    if m:
                        want.append(('%s  %s' % (m.group(2), m.group(1))).rstrip(' '))
                ours = tool('search', '--db', db, *args, self.dir.path)
                self.assertTrue(want)
                self.assertEqual(ours.stdout.decode('utf-8').split('\n'), want + [''])

    def test_limit_stops_after_n_hits(self):
        full = tool('search', '--db', 'movies', '--keyword', 'の', self.dir.path).stdout.split(b'\n')
        self.assertGreater(len(full), 10)
        for fmt, head in (('text', 0), ('tsv', 1), ('json', 0)):
            with self.subTest(format=fmt):
                out = tool('search', '--db', 'movies', '--keyword', 'の', '--format', fmt,
                           '--limit', '3', self.dir.path).stdout.decode('utf-8').split('\n')
                self.assertEqual(len(out), head + 3 + 1)
        limited = tool('search', '--db', 'movies', '--keyword', 'の', '--limit', '7', self.dir.path)
        self.assertEqual(limited.stdout.split(b'\n'), full[:7] + [b''])


class OutputFormats(unittest.TestCase):
    """JSON Lines and CSV read back by Python's own modules give what unpack prints."""

    def setUp(self):
        self.dir = SampleDir()

    def tearDown(self):
        self.dir.cleanup()

    def check_against_unpack(self, db, path, memos):
        records = unpack_records(db, path)
        exported = tool('export', '--db', db, '--all', path)
        self.assertEqual(exported.returncode, 0, exported.stderr)
        rows = [json.loads(line) for line in exported.stdout.decode('utf-8').splitlines()]
        self.assertEqual(len(rows) % 100, 0)

        def empty(row):
            return not any(v for k, v in row.items() if k != 'serial')
        # unpack leaves out the empty records that end the last data file, export without
        # --all every empty record that has no memo.
        self.assertLessEqual(len(records), len(rows))
        self.assertTrue(all(empty(row) for row in rows[len(records):]))
        plain = tool('export', '--db', db, path).stdout.decode('utf-8').splitlines()
        self.assertEqual([json.loads(line) for line in plain], [row for row in rows if not empty(row)])
        keys = list(rows[0])
        fields = keys[1:keys.index('memo')]
        self.assertEqual(keys, ['serial'] + fields + ['memo'] +
                         (['free'] if db in HAS_FREE_LINES else []) + ['body'])
        for row, text in zip(rows, records):
            self.assertEqual(as_source([row[k] for k in fields], row.get('free', []), row['body']),
                             text, row['serial'])
            self.assertEqual(row['memo'], memos.get((int(row['serial'][:2]), int(row['serial'][2:])), ''))

        exported = tool('export', '--db', db, '--format', 'csv', '--all', path)
        self.assertEqual(exported.returncode, 0, exported.stderr)
        self.assertIn(b'\r\n', exported.stdout)
        table = list(csv.reader(io.StringIO(exported.stdout.decode('utf-8'), newline='')))
        header, body = table[0], table[1:]
        free = [h for h in header if h.startswith('free')]
        self.assertEqual(header, ['serial'] + fields + ['memo'] + free + ['body'])
        self.assertEqual(len(body), len(rows))
        for cells, row in zip(body, rows):
            self.assertEqual(cells[:-1 - len(free)],
                             [row['serial']] + [row[k] for k in fields] + [row['memo']])
            self.assertEqual(cells[len(cells) - 1 - len(free):-1], row.get('free', []))
            # A last line that is empty has a line feed of its own, apart from no body.
            ends_empty = row['body'][-1:] == ['']
            self.assertEqual(cells[-1], '\n'.join(row['body']) + '\n' * ends_empty)

    def test_every_sample_database(self):
        for db in DB_KEYS:
            with self.subTest(db=db):
                self.check_against_unpack(db, self.dir.path, self.dir.memos if db == 'movies' else {})

    def test_awkward_characters(self):
        path = tempfile.mkdtemp(prefix='veldor-cli-') + '/'
        try:
            odd = 'a "quoted", b\\c\td\x01e\x1bf'
            # The data tool refuses control bytes: they are packed as '#' and put in after.
            packed = odd.replace('\x01', '#').replace('\x1b', '#')
            source = ('%s\n和,"肉"\nID\n本文, "x"\n\tindented\n\n--\n' % packed
                      + '空の本文\n\n\n--\n' + '末尾\r\n中\n\n行末のCR\r\n--\n')
            with open(path + 'src.txt', 'w', encoding='utf-8', newline='') as f:
                f.write(source)
            subprocess.run([DATA_TOOL, 'pack', '--db', 'cooking', path + 'src.txt', '-o', path],
                           check=True, capture_output=True)
            os.remove(path + 'src.txt')
            with open(path + 'COOK0000.VLD', 'rb') as f:
                packed_file = f.read()
            with open(path + 'COOK0000.VLD', 'wb') as f:
                f.write(packed_file.replace(sj(packed), sj(odd), 1))
            # A data file written directly: a pair without a character and a lone lead byte.
            raw = (b'\x85\x40X\r\n\r\nZ\x83\r\n' + sj('体') + b'\x88\r\n--\r\n')
            with open(path + 'COOK0001.VLD', 'wb') as f:
                f.write(data_file([raw]))
            self.check_against_unpack('cooking', path, {})
            row = json.loads(tool('export', '--db', 'cooking', path).stdout.splitlines()[0])
            self.assertEqual(row['name'], odd)
            self.assertEqual(row['body'], ['本文, "x"', '\tindented', ''])
            tsv = tool('search', '--db', 'cooking', '--format', 'tsv', '--category', '和', path)
            self.assertEqual(tsv.stdout.decode('utf-8').split('\n')[1],
                             '0000\ta "quoted", b\\\\c\\td\x01e\x1bf\t和,"肉"\tID\t')
            text = tool('search', '--db', 'cooking', '--category', '和', path)
            self.assertEqual(text.stdout.decode('utf-8'), '0000  a "quoted", b\\c\td?e?f\n')
        finally:
            shutil.rmtree(path, ignore_errors=True)

    def test_offset_inside_the_header_reads_as_the_program_reads_it(self):
        # Slot 1 points into the header (offset 8): its record runs from there to the next
        # record's start, as the program shows it; a slot beyond the file is empty.
        path = tempfile.mkdtemp(prefix='veldor-cli-') + '/'
        try:
            file = bytearray(data_file([record(['鯖の味噌煮', '魚', 'ID1'])]))
            file[8:16] = b'       9'
            file[16:24] = b' 9999999'
            with open(path + 'COOK0000.VLD', 'wb') as f:
                f.write(bytes(file))
            rows = [json.loads(line) for line in
                    tool('export', '--db', 'cooking', '--all', path).stdout.decode('utf-8').splitlines()]
            self.assertEqual(rows[0]['name'], '鯖の味噌煮')
            self.assertEqual(rows[1]['name'], file[8:1000].decode('ascii'))
            self.assertEqual(rows[1]['body'], [])
            self.assertEqual(rows[2]['name'], '')
        finally:
            shutil.rmtree(path, ignore_errors=True)

    def test_ambiguous_width_padded_on_a_terminal(self):
        path = tempfile.mkdtemp(prefix='veldor-cli-') + '/'
        try:
            with open(path + 'src.txt', 'w', encoding='utf-8') as f:
                f.write('■印の○\n和\nID\n--\n')
            subprocess.run([DATA_TOOL, 'pack', '--db', 'cooking', path + 'src.txt', '-o', path],
                           check=True, capture_output=True)
            os.remove(path + 'src.txt')
            args = [DATA_TOOL, 'search', '--db', 'cooking', '--category', '和', path]
            piped = subprocess.run(args, capture_output=True, timeout=60).stdout
            self.assertEqual(piped, '0000  ■印の○\n'.encode('utf-8'))
            master, slave = pty.openpty()
            proc = subprocess.Popen(args, stdout=slave, stderr=subprocess.DEVNULL)
            os.close(slave)
            out = b''
            while True:
                try:
                    chunk = os.read(master, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                out += chunk
            os.close(master)
            self.assertEqual(proc.wait(timeout=60), 0)
            self.assertEqual(out.replace(b'\r\n', b'\n'), '0000  ■ 印の○ \n'.encode('utf-8'))
        finally:
            shutil.rmtree(path, ignore_errors=True)


class ExitStatus(unittest.TestCase):

    def setUp(self):
        self.dir = SampleDir()
        self.empty = tempfile.mkdtemp(prefix='veldor-cli-empty-') + '/'

    def tearDown(self):
        self.dir.cleanup()
        shutil.rmtree(self.empty, ignore_errors=True)

    def test_statuses_and_messages(self):
        d = self.dir.path
        cases = [
            # arguments, status, a part of the message on standard error
            (['search', '--db', 'movies', '--title', '大地', d], 0, ''),
            (['search', '--db', 'movies', '--title', 'NO SUCH TITLE', d], 1, ''),
            (['search', '--db', 'movies', '--keyword', 'NO SUCH WORD', '--format', 'json', d], 1, ''),
            (['search', '--db', 'movies', '--title', '大地', self.empty], 1, 'no data files of movies'),
            (['search', '--db', 'movies', '--colour', 'red', d], 2, 'movies has no field "colour"'),
            (['search', '--db', 'music', '--year', '1990', d], 2, 'music has no field "year"'),
            (['search', '--db', 'movies', '--15', 'x', d], 2, 'has no field "15"'),
            (['search', '--db', 'movies', '--genre', '31', d], 2, '--genre: no code 31 (codes 1 to 30)'),
            (['search', '--db', 'movies', '--genre', '西部劇', d], 2, 'no code named "西部劇"'),
            (['search', '--db', 'movies', '--genre', '1,,2', d], 2, 'an empty code'),
            (['search', '--db', 'movies', '--genre', '1,2,3,4,5,6', d], 2, 'at most five codes'),
            (['search', '--db', 'movies', '--title', 'あ' * 30, d], 2, 'longer than the form takes'),
            (['search', '--db', 'movies', '--keyword', 'x' * 59, d], 2, 'longer than'),
            (['search', '--db', 'movies', '--title', 'smile\U0001F600', d], 2, 'Shift-JIS'),
            (['search', '--db', 'movies', '--title', 'a', '--1', 'b', d], 2, 'given twice'),
            (['search', '--db', 'movies', d], 2, 'nothing to search for'),
            (['search', '--db', 'movies', '--title', '', d], 2, 'nothing to search for'),
            (['search', '--db', 'movies', '--exact', '--title', 'a', d], 2, '--exact needs --keyword'),
            (['search', '--db', 'movies', '--title', 'a', '--limit', '0', d], 2, '--limit'),
            (['search', '--db', 'movies', '--title', 'a', '--format', 'xml', d], 2,
             'unknown format "xml" (text, tsv, csv or json)'),
            (['search', '--db', 'movies', '--title', 'a', '--fields', 'title', d], 2,
             '--fields needs --format tsv, csv or json'),
            (['search', '--db', 'movies', '--title', 'a', '--format=tsv', '--fields=colour', d], 2,
             'movies has no field "colour"; the names: serial title original'),
            (['search', '--db', 'movies', '--title', 'a', '--count=3', d], 2, '--count takes no value'),
            (['export', '--db', 'movies', '--count', d], 2, 'unknown option --count'),
            (['export', '--db', 'movies', '--all=yes', d], 2, '--all takes no value'),
            (['search', '--db', 'films', '--title', 'a', d], 2, 'unknown database "films"'),
            (['search', '--title', 'a', d], 2, 'needs --db'),
            (['search', '--db', 'movies', '--title', 'a'], 2, 'needs one data directory'),
            (['search', '--db', 'movies', '--title', 'a', d + 'missing'], 2, 'missing: No such file'),
            (['search', '--db', 'movies', '--title', 'a', d + 'MOVI0000.VLD'], 2, 'not a directory'),
            (['search', '--db', 'movies', '--title'], 2, '--title needs a value'),
            (['export', '--db', 'movies', d], 0, ''),
            (['export', '--db', 'movies', '--format', 'csv', d], 0, ''),
            (['export', '--db', 'movies', self.empty], 1, 'no data files of movies'),
            (['export', '--db', 'movies', '--title', 'a', d], 2, 'unknown option --title'),
            (['export', '--db', 'movies', '--format', 'text', d], 2,
             'unknown format "text" (tsv, csv or json)'),
            (['export', d], 2, 'needs --db'),
            (['search', '--db', 'movies', '--title', 'a', '--format=', d], 2, 'unknown format ""'),
            (['export', '--db', 'movies', '--format=', d], 2, 'unknown format ""'),
        ]
        for args, status, message in cases:
            with self.subTest(args=args):
                r = tool(*args)
                self.assertEqual(r.returncode, status, r.stderr.decode('utf-8', 'replace'))
                self.assertIn(message, r.stderr.decode('utf-8'))
                if status == 2:
                    self.assertEqual(r.stdout, b'')

    @unittest.skipUnless(os.path.exists('/dev/full'), 'no /dev/full')
    def test_write_error_is_an_error(self):
        with open('/dev/full', 'wb') as full:
            r = subprocess.run([DATA_TOOL, 'export', '--db', 'movies', self.dir.path], stdout=full,
                               stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(r.returncode, 2)
        self.assertIn(b'cannot write the output', r.stderr)

    def test_nothing_is_written_into_the_data_directory(self):
        d = self.dir.path
        keys = '1\r5\r1\r3\rG\r'  # index files of the title, the genre and the year
        self.assertEqual(run(keys, d, capture=False).status, 0)
        shutil.copyfile(d + 'MOVI0003.VLD', d + 'MOVI0004.VLD')  # and make them stale
        before = snapshot(d)
        for args in (['search', '--db', 'movies', '--title', 'の', '--genre', '戦争', d],
                     ['search', '--db', 'movies', '--memo', 'NOTE', '--format', 'json', d],
                     ['search', '--db', 'movies', '--keyword', 'の', '--format', 'tsv', d],
                     ['search', '--db', 'music', '--title', 'の', d],
                     ['export', '--db', 'movies', '--format', 'csv', d],
                     ['export', '--db', 'books', d]):
            self.assertIn(tool(*args).returncode, (0, 1))
        self.assertEqual(snapshot(d), before)


class Documentation(unittest.TestCase):

    def test_every_form_line_name_in_the_usage_and_the_manual(self):
        usage = tool('--help').stdout.decode('utf-8')
        part = usage[usage.index('search fields'):]
        with open(os.path.join(SOURCE_DIR, 'man', 'veldor-data.1'), encoding='utf-8') as f:
            page = f.read().replace('\\-', '-')
        for db, keys in DB_KEYS.items():
            line = re.search(r'^  %s +(.*(?:\n {11}.*)*)' % db, part, re.M)
            self.assertIsNotNone(line, db)
            names = line.group(1).split()
            self.assertEqual(names[-1], 'memo')
            self.assertGreaterEqual(len(names), 4)
            for n, name in enumerate(names, start=1):
                codes = name.endswith('*')  # a list of codes
                name = name.rstrip('*')
                with self.subTest(db=db, name=name):
                    # the name and the form line number choose the same line
                    value = '1' if codes else 'の'
                    by_name = tool('search', '--db', db, '--' + name, value, SAMPLE)
                    by_number = tool('search', '--db', db, '--%d' % n, value, SAMPLE)
                    self.assertIn(by_name.returncode, (0, 1), by_name.stderr)
                    self.assertEqual(by_name.stdout, by_number.stdout)
                    self.assertIn(name, page)


if __name__ == '__main__':
    unittest.main()
