"""Every veldor-data command reports its failures with a message and a status that is not 0:
output it cannot write (/dev/full, a closed standard output), a data file it cannot read, a
directory it cannot list. A sparse file of 64 GB aborts nothing: check reports it, and the
commands that read records read it as the program does."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from harness import DATA_TOOL
from test_setup import unprivileged as as_nobody  # nobody when run as root

TIMEOUT = 60
SOURCE = '肉じゃが\n和\nID\n本文\n--\n茶碗蒸し\n和\nID\n本文\n--\n'
WRITE_FAILED = re.compile(rb'cannot (be written|write the output)')


def close_stdout():
    os.close(1)


class DataToolFailures(unittest.TestCase):

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix='veldor-failures-')
        os.chmod(self.tmp, 0o755)
        # A copy of the tool that nobody can run wherever the checkout is.
        self.tool = os.path.join(self.tmp, 'veldor-data')
        shutil.copy(DATA_TOOL, self.tool)
        self.dir = os.path.join(self.tmp, 'data') + '/'
        self.source = os.path.join(self.tmp, 'source.txt')
        with open(self.source, 'w', encoding='utf-8') as f:
            f.write(SOURCE)
        r = self.run_tool('pack', '--db', 'cooking', self.source, '-o', self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        os.chmod(self.dir, 0o755)

    def tearDown(self):
        os.chmod(self.dir, 0o755)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def run_tool(self, *args, **kw):
        return subprocess.run([self.tool, *args], capture_output='stdout' not in kw,
                              timeout=TIMEOUT, **kw)

    def readers(self):
        d = self.dir
        return {
            'unpack': ['unpack', '--db', 'cooking', d],
            'check': ['check', d],
            'codes': ['codes'],
            'generate --text': ['generate', '--db', 'cooking', '--files', '1', '--text'],
            '--help': ['--help'],
            'search': ['search', '--db', 'cooking', '--keyword', '本文', d],
            'export': ['export', '--db', 'cooking', d],
        }

    def test_output_that_cannot_be_written(self):
        for name, args in self.readers().items():
            for how in ('/dev/full', 'closed'):
                with self.subTest(command=name, stdout=how):
                    if how == 'closed':
                        r = subprocess.run([self.tool, *args], stderr=subprocess.PIPE,
                                           preexec_fn=close_stdout, timeout=TIMEOUT)
                    else:
                        with open('/dev/full', 'wb') as full:
                            r = subprocess.run([self.tool, *args], stdout=full,
                                               stderr=subprocess.PIPE, timeout=TIMEOUT)
                    self.assertNotEqual(r.returncode, 0, r.stderr)
                    self.assertRegex(r.stderr, WRITE_FAILED)

    def test_a_data_file_that_cannot_be_read(self):
        self.run_tool('pack', '--db', 'cooking', '--first', '1', self.source, '-o', self.dir)
        os.chmod(self.dir + 'COOK0000.VLD', 0)
        # File 1 holds the same records as file 0, so each shows once: only file 1's.
        dish = '茶碗蒸し'.encode()
        cases = [  # command, status, what the output holds once
            (['unpack', '--db', 'cooking', self.dir], 1, dish),
            (['export', '--db', 'cooking', self.dir], 2, b'"serial":"0101","name":"' + dish),
            (['search', '--db', 'cooking', '--keyword', '本文', self.dir], 2, b'0101  ' + dish),
            (['search', '--db', 'cooking', '--name', dish.decode(), self.dir], 2, b'0101  ' + dish),
            (['check', self.dir], 1, b'COOK0000.VLD: cannot be read'),
        ]
        for args, status, shown in cases:
            with self.subTest(command=args[0]):
                r = self.run_tool(*args, preexec_fn=as_nobody())
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertEqual(r.stdout.count(shown), 1, r.stdout[:2000])
                self.assertEqual(r.stdout.count(dish), 0 if args[0] == 'check' else 1)
                # No empty records stand in for those of file 0.
                self.assertNotIn(b'"serial":"0000"', r.stdout)
                if args[0] != 'check':
                    self.assertIn(b'COOK0000.VLD: cannot be read', r.stderr)

    def test_a_memo_file_that_cannot_be_read_is_named_by_export(self):
        memo = self.dir + 'COOKMEMO.VLD'
        directory = (0).to_bytes(2, 'little') + b'\xff\xff' * 499
        with open(memo, 'wb') as f:
            f.write(directory + 'メモ'.encode('cp932').ljust(6000, b'\0'))
        for readable in (True, False):
            with self.subTest(readable=readable):
                os.chmod(memo, 0o644 if readable else 0)
                r = self.run_tool('export', '--db', 'cooking', self.dir,
                                  preexec_fn=as_nobody())
                self.assertEqual(r.stdout.count(b'"serial":'), 2)  # the records all the same
                self.assertEqual(b'"memo":"\xe3\x83\xa1\xe3\x83\xa2"' in r.stdout, readable)
                self.assertEqual(r.returncode, 0 if readable else 2, r.stderr)
                self.assertEqual(b'COOKMEMO.VLD: cannot be read' in r.stderr, not readable)

    def test_a_directory_that_cannot_be_listed(self):
        os.chmod(self.dir, 0o311)
        for name in ('unpack', 'check', 'search', 'export'):
            with self.subTest(command=name):
                r = self.run_tool(*self.readers()[name], preexec_fn=as_nobody())
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(b'cannot be listed', r.stderr)
                self.assertEqual(r.stdout, b'')

    def test_a_sparse_file_of_64_gb(self):
        cases = [  # file made sparse, command, status, what its output holds
            ('COOK0000.VLD', ['check', self.dir], 1,
             b'COOK0000.VLD: 68719476736 bytes, more than a header and 100 records can take'),
            ('COOK0000.VLD', ['unpack', '--db', 'cooking', self.dir], 0, '茶碗蒸し'.encode()),
            ('COOK0000.VLD', ['search', '--db', 'cooking', '--name', '茶碗蒸し', self.dir], 0,
             b'0001  '),
            ('COOK0000.VLD', ['pack', '--db', 'cooking', self.source, '-o', self.dir], 0, b''),
            ('COOKMEMO.VLD', ['check', self.dir], 1,
             b'COOKMEMO.VLD: 68719476736 bytes: no block number reaches'),
            ('COOKMEMO.VLD', ['pack', '--db', 'cooking', self.source, '-o', self.dir], 0, b''),
            ('COOKIDX1.VLD', ['check', self.dir], 1,
             b'COOKIDX1.VLD: longer than its count line and a line per record can be'),
            ('COOKIDX1.VLD', ['pack', '--db', 'cooking', self.source, '-o', self.dir], 0, b''),
        ]
        for name, args, status, shown in cases:
            with self.subTest(file=name, command=args[0]):
                self.run_tool('pack', '--db', 'cooking', self.source, '-o', self.dir)
                path = self.dir + name
                with open(path, 'ab') as f:
                    if name == 'COOKMEMO.VLD':
                        f.write(b'\xff' * 1000)
                    elif name == 'COOKIDX1.VLD':
                        f.write(b'200\r\n')
                    f.truncate(64 << 30)
                r = self.run_tool(*args)
                self.assertEqual(r.returncode, status, r.stderr[-2000:])
                self.assertIn(shown, r.stdout)
                self.assertNotIn(b'bad_alloc', r.stderr)
                if os.path.exists(path):
                    os.remove(path)
        with self.subTest(file='source'):
            huge = os.path.join(self.tmp, 'huge.txt')
            with open(huge, 'wb') as f:
                f.truncate(64 << 30)
            r = self.run_tool('pack', '--db', 'cooking', huge, '-o', self.dir)
            self.assertEqual(r.returncode, 1)
            self.assertIn(b'huge.txt: cannot be read: larger than 100 data files can hold',
                          r.stderr)

    def test_a_source_that_is_no_regular_file_is_named_so(self):
        fifo = os.path.join(self.tmp, 'fifo.txt')
        os.mkfifo(fifo)
        before = sorted(os.listdir(self.dir))
        for source in (fifo, self.tmp, '/dev/null'):
            with self.subTest(source=source):
                r = self.run_tool('pack', '--db', 'cooking', source, '-o', self.dir)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(source.encode() + b': cannot be read: not a regular file',
                              r.stderr)
                self.assertEqual(sorted(os.listdir(self.dir)), before)

    def test_a_directory_in_the_place_of_a_new_data_file_stops_the_pack_before_it(self):
        """No file can be renamed over a directory: the pack refuses before its commit, so
        no data file is replaced and no repack record is left that nothing can finish."""
        source = os.path.join(self.tmp, 'three.txt')
        with open(source, 'w', encoding='utf-8') as f:
            f.write(''.join('料理%d\n和\nID\n本文\n--\n' % i for i in range(150)))

        def files():
            out = {}
            for name in os.listdir(self.dir):
                if name != 'COOK0001.VLD':
                    with open(self.dir + name, 'rb') as f:
                        out[name] = f.read()
            return out
        for inside in ([], ['x']):
            with self.subTest(directory_holds=inside):
                place = self.dir + 'COOK0001.VLD'
                os.mkdir(place)
                try:
                    for name in inside:
                        open(os.path.join(place, name), 'w').close()
                    before = files()
                    r = self.run_tool('pack', '--db', 'cooking', source, '-o', self.dir)
                    self.assertEqual(r.returncode, 1, r.stderr)
                    self.assertIn(b'COOK0001.VLD: is a directory; nothing changed', r.stderr)
                    self.assertEqual(files(), before)  # no repack record, no temporary file
                finally:
                    shutil.rmtree(place)

    def test_a_code_number_with_leading_zeros_is_that_code(self):
        movies = os.path.join(self.tmp, 'movies.txt')
        with open(movies, 'w', encoding='utf-8') as f:
            f.write('題\n監督\n戦争\n--\n題二\n監督\n音楽\n--\n')  # genres 15 and 16
        self.assertEqual(self.run_tool('pack', '--db', 'movies', movies, '-o', self.dir)
                         .returncode, 0)
        for number, status, out in (('15', 0, b'0000  '), ('015', 0, b'0000  '),
                                    ('0015', 0, b'0000  '), ('00016', 0, b'0001  '),
                                    ('0000', 2, b'')):
            with self.subTest(number=number):
                r = self.run_tool('search', '--db', 'movies', '--genre', number, self.dir)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertEqual(r.stdout.startswith(out), True, r.stdout)
                self.assertEqual(r.stdout.count(b'\n'), 1 if out else 0)


if __name__ == '__main__':
    unittest.main()
