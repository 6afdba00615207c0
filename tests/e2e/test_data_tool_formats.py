"""The data tool's formats and options: unpack then pack and export then pack give the
data files back byte for byte for every sample database; the output formats and --fields
mean the same in search and export; --count and -q; standard input; Shift-JIS sources;
--name=value in every command; --version."""
import csv
import io
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from harness import DATA_TOOL, SOURCE_DIR, VELDOR, sj
from test_repack_commit import snapshot

DATA_SOURCES = os.path.join(SOURCE_DIR, 'data')


def tool(*args, stdin=None):
    return subprocess.run([DATA_TOOL] + [str(a) for a in args], capture_output=True, input=stdin,
                          timeout=120)


def sample_sources():
    """(database, first file number, source path) of every sample source."""
    for name in sorted(os.listdir(DATA_SOURCES)):
        m = re.match(r'^([a-z]+)-(\d+)\.txt$', name)
        if m:
            yield m.group(1), int(m.group(2)), os.path.join(DATA_SOURCES, name)


class FormatsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='veldor-formats-') + '/'

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def pack(self, db, first, out, *args, stdin=None):
        r = tool('pack', '--db', db, '--first', first, *args, '-o', out, stdin=stdin)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r

    def test_round_trips_give_the_data_files_back(self):
        # A short last file too: its fillers are left out by unpack and export, and put back;
        # bodies of no line, of one empty line and ending in an empty line stay apart.
        short = self.path('short.txt')
        bodies = ['', '\n', '本文, "引用"\n\n']
        with open(short, 'w', encoding='utf-8') as f:
            f.write(''.join('料理%d\n和\nID%d\n%s--\n' % (i, i, bodies[i % 3]) for i in range(30)))
        for db, first, source in list(sample_sources()) + [('cooking', 7, short)]:
            with self.subTest(source=os.path.basename(source)):
                original = self.path('original')
                shutil.rmtree(original, ignore_errors=True)
                self.pack(db, first, original, source)
                want = snapshot(original)
                ways = {
                    'unpack': tool('unpack', '--db', db, original).stdout,
                    'jsonl': tool('export', '--db', db, original).stdout,
                    'csv': tool('export', '--db', db, '--format', 'csv', original).stdout,
                }
                for way, text in ways.items():
                    again = self.path('again-' + way)
                    shutil.rmtree(again, ignore_errors=True)
                    fmt = [] if way == 'unpack' else ['--format', way]
                    self.pack(db, first, again, *fmt, '-', stdin=text)
                    self.assertEqual(snapshot(again), want, way)

    def test_formats_and_fields_are_the_same_in_search_and_export(self):
        out = self.path('sample')
        for db, first, source in sample_sources():
            if db == 'cooking':
                self.pack(db, first, out, source)
        for fmt in ('tsv', 'csv', 'json', 'jsonl'):
            for fields in ([], ['--fields', 'body,name,serial']):
                with self.subTest(format=fmt, fields=fields):
                    exported = tool('export', '--db', 'cooking', '--format', fmt, *fields, out)
                    found = tool('search', '--db', 'cooking', '--name', '煮', '--format', fmt, *fields, out)
                    self.assertEqual(found.returncode, 0)
                    every = exported.stdout.decode().splitlines(keepends=True)
                    hits = found.stdout.decode().splitlines(keepends=True)
                    heads = 0 if fmt.startswith('json') else 1
                    self.assertEqual(hits[:heads], every[:heads])
                    self.assertGreater(len(hits), heads)
                    self.assertTrue(set(hits[heads:]) <= set(every[heads:]))
        # The columns in the order given, the header with them.
        r = tool('export', '--db', 'cooking', '--format', 'csv', '--fields', 'category,serial,memo', out)
        table = list(csv.reader(io.StringIO(r.stdout.decode(), newline='')))
        self.assertEqual(table[0], ['category', 'serial', 'memo'])
        self.assertEqual(table[1][1], '0000')
        r = tool('export', '--db', 'cooking', '--fields', 'body,name', out)
        self.assertEqual(list(json.loads(r.stdout.decode().splitlines()[0])), ['body', 'name'])
        r = tool('export', '--db', 'cooking', '--format=tsv', '--fields=serial,body', out)
        line = r.stdout.decode().splitlines()[1]
        self.assertEqual(line.count('\t'), 1)
        self.assertIn('\\n', line)  # the body's lines joined, the line feeds escaped

    def test_count_and_quiet(self):
        out = self.path('sample')
        for db, first, source in sample_sources():
            if db == 'movies':
                self.pack(db, first, out, source)
        listed = tool('search', '--db', 'movies', '--genre', '戦争', out).stdout.splitlines()
        cases = [
            # arguments, status, standard output
            (['--genre', '戦争', '--count'], 0, b'%d\n' % len(listed)),
            (['--genre', '戦争', '--count', '--limit', '3'], 0, b'3\n'),
            (['--title', 'NO SUCH TITLE', '--count'], 1, b'0\n'),
            (['--genre', '戦争', '-q'], 0, b''),
            (['--genre', '戦争', '--quiet', '--count'], 0, b''),
            (['--title', 'NO SUCH TITLE', '-q'], 1, b''),
        ]
        for args, status, stdout in cases:
            with self.subTest(args=args):
                r = tool('search', '--db', 'movies', *args, out)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (status, stdout, b''))

    def test_shift_jis_sources(self):
        text = ''.join('料理%d\n和\nID\n￥１００、ｱｲｳ\n--\n' % i for i in range(5))
        utf8, sjis = self.path('utf8.txt'), self.path('sjis.txt')
        with open(utf8, 'w', encoding='utf-8') as f:
            f.write(text)
        with open(sjis, 'wb') as f:
            f.write(text.encode('cp932'))
        self.pack('cooking', 0, self.path('a'), utf8)
        self.pack('cooking', 0, self.path('b'), '--encoding=shift-jis', sjis)
        # ASCII is both: no hint.
        r = self.pack('cooking', 0, self.path('ascii'), '--encoding=shift-jis', '-',
                      stdin=b'a\n\nID\n--\n')
        self.assertEqual(r.stderr, b'COOK0000.VLD: 1 record, 99 empty slots\n')
        self.assertEqual(snapshot(self.path('a')), snapshot(self.path('b')))
        self.assertIn(sj('￥１００、ｱｲｳ'), snapshot(self.path('b'))['COOK0000.VLD'])
        # Without the option the hint comes first, before any refusal.
        r = tool('pack', '--db', 'cooking', sjis, '-o', self.path('c'))
        self.assertEqual(r.returncode, 1)
        lines = r.stderr.decode().splitlines()
        self.assertIn('looks like Shift-JIS, not UTF-8: pack --encoding=shift-jis reads it', lines[0])
        self.assertIn('invalid UTF-8', lines[1])
        # The hint names only what reads such a source: what export writes is UTF-8, and
        # standard input is no file to convert.
        jsonl = self.path('sjis.jsonl')
        with open(jsonl, 'wb') as f:
            f.write('{"name":"料理"}\n'.encode('cp932'))
        cases = [
            # arguments, standard input, the hint
            (['--format', 'jsonl', jsonl], None,
             jsonl + ': this file looks like Shift-JIS, not UTF-8: convert it, for example with '
             'iconv -f CP932 -t UTF-8 %s > %s.utf8 (what export writes is UTF-8)' % (jsonl, jsonl)),
            (['-'], text.encode('cp932'),
             '(standard input): this looks like Shift-JIS, not UTF-8: pack --encoding=shift-jis '
             'reads it (or convert it, for example through iconv -f CP932 -t UTF-8)'),
            # And the other way round: UTF-8 given as Shift-JIS.
            (['--encoding=shift-jis', utf8], None,
             utf8 + ': this file looks like UTF-8, not Shift-JIS: pack reads it without '
             '--encoding=shift-jis'),
        ]
        for args, stdin, hint in cases:
            with self.subTest(args=args):
                r = tool('pack', '--db', 'cooking', *args, '-o', self.path('c'), stdin=stdin)
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stderr.decode().splitlines()[0], hint)
        # Bytes that are no Shift-JIS are refused with the option, naming the line.
        with open(sjis, 'ab') as f:
            f.write(b'x\n\x85\x40\n--\n')
        r = tool('pack', '--db', 'cooking', '--encoding', 'shift-jis', sjis, '-o', self.path('c'))
        self.assertEqual(r.returncode, 1)
        self.assertIn(b'sjis.txt:27: bytes that are no Shift-JIS (CP932) character', r.stderr)
        self.assertFalse(os.path.exists(self.path('c')))

    def test_exported_sources_that_are_refused(self):
        cases = [
            # format, source, message on standard error
            ('jsonl', '{"name":"a"}\n{"name": 1}\n', 'x.src:2: not what export writes: a string or '
             'an array of strings expected at byte 10'),
            ('jsonl', '{"name":"a","colour":"red"}\n', 'x.src:1: cooking records have no "colour"'),
            ('jsonl', '{"name":"a\\nb"}\n', 'x.src:1: a field holds a line break'),
            ('jsonl', '{"body":["--x"]}\n', 'x.src:1: a body line begins with "--"'),
            ('jsonl', '{"body":"text"}\n', 'x.src:1: "body" holds a string, not an array'),
            ('csv', 'name,colour\r\na,b\r\n', 'x.src:1: column "colour": cooking records have no'),
            ('csv', 'name,body\r\na,"b\nc"\r\nd\r\n', 'x.src:4: 1 cells; the header names 2'),
            ('csv', 'name\r\n"a\r\n', 'x.src:2: a quoted cell that does not end'),
            ('csv', '', 'x.src:1: no header line'),
        ]
        for fmt, text, message in cases:
            with self.subTest(text=text):
                path = self.path('x.src')
                with open(path, 'w', encoding='utf-8', newline='') as f:
                    f.write(text)
                r = tool('pack', '--db', 'cooking', '--format', fmt, path, '-o', self.path('out'))
                self.assertEqual(r.returncode, 1)
                self.assertIn(message, r.stderr.decode())
                self.assertIn('refused; no data file written', r.stderr.decode())
                self.assertFalse(os.path.exists(self.path('out')))
        # What a CSV cell and a JSON string may hold arrives unchanged.
        r = tool('pack', '--db', 'cooking', '--format', 'jsonl', '-', '-o', self.path('out'),
                 stdin='{"name":"\\u30a2\\"q\\"","body":["a, b","","\\ud83d\\ude00?"]}\n'.encode())
        self.assertEqual(r.returncode, 1)  # U+1F600 has no Shift-JIS form
        self.assertIn(b'(standard input):1: character U+1F600 has no Shift-JIS', r.stderr)
        r = tool('pack', '--db', 'cooking', '--format', 'csv', '-', '-o', self.path('out'),
                 stdin='body,name\r\n"a,""b""\nc",ア\r\n'.encode())
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(tool('unpack', '--db', 'cooking', self.path('out')).stdout.decode(),
                         'ア\n\n\na,"b"\nc\n--\n')

    def test_every_option_as_name_equals_value(self):
        out = self.path('out')
        src = self.path('src.txt')
        with open(src, 'w', encoding='utf-8') as f:
            f.write('寿司\n和\nID\n--\n')
        cases = [
            ['pack', '--db=cooking', '--first=5', src, '--output=' + out],
            ['unpack', '--db=cooking', out],
            ['codes', '--db=places'],
            ['generate', '--db=trivia', '--files=1', '--seed=3', '--output=' + self.path('gen')],
            ['search', '--db=cooking', '--name=寿司', '--format=csv', out],
            ['export', '--db=cooking', '--format=jsonl', out],
        ]
        for args in cases:
            with self.subTest(args=args):
                r = tool(*args)
                self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(os.listdir(out), ['COOK0005.VLD'])
        r = tool('pack', '--drop-memos=yes', '--db=cooking', src, '-o', out)
        self.assertEqual(r.returncode, 2)
        self.assertIn(b'unknown option: --drop-memos=yes', r.stderr)

    def test_version(self):
        program = subprocess.run([VELDOR, '--version'], capture_output=True).stdout
        r = tool('--version')
        self.assertEqual((r.returncode, r.stdout), (0, program.replace(b'veldor', b'veldor-data')))


if __name__ == '__main__':
    unittest.main()
