"""veldor-data index against the program's index menu: the same index files byte for byte,
built by name or rebuilt where present; and what it refuses."""
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import BUILD_DIR, DATA_TOOL, run

SAMPLE = os.path.join(BUILD_DIR, 'sample')
# database, its number on the main menu, its prefix, the year line's name (the index menu
# builds the year field's index with any other)
DATABASES = [('movies', 1, 'MOVI', 'year'), ('music', 2, 'MUS_', 'date'), ('books', 3, 'BOOK', 'date'),
             ('places', 4, 'TAMB', None), ('cooking', 5, 'COOK', None), ('trivia', 6, 'ZATU', None)]


def tool(*args):
    return subprocess.run([DATA_TOOL] + [str(a) for a in args], capture_output=True, timeout=120)


def index_files(path, prefix):
    out = {}
    for name in sorted(os.listdir(path)):
        if name.startswith(prefix + 'IDX'):
            with open(os.path.join(path, name), 'rb') as f:
                out[name] = f.read()
    return out


class IndexCommandTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix='veldor-index-')

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def copy_of_sample(self, name):
        path = os.path.join(self.work, name) + '/'
        os.makedirs(path)
        for entry in os.listdir(SAMPLE):
            if entry.endswith('.VLD'):
                shutil.copyfile(os.path.join(SAMPLE, entry), path + entry)
        return path

    def test_the_same_files_as_the_index_menu(self):
        menu = self.copy_of_sample('menu')
        for db, number, prefix, year in DATABASES:
            with self.subTest(db=db):
                # The menu: the first field chosen (the year field comes with it), then G.
                r = run('%d\r5\r1\rG\rM\rQ\rY\r' % number, menu, timeout=120)
                self.assertEqual(r.status, 0)
                want = index_files(menu, prefix)
                self.assertEqual(len(want), 2 if year else 1, sorted(want))

                named = self.copy_of_sample('named-' + db)
                fields = ['--1'] + (['--' + year] if year else [])
                r = tool('index', '--db', db, *fields, named)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(index_files(named, prefix), want)
                self.assertIn(b'IDX1.VLD: built, ', r.stderr)

                # With no field named, those present are rebuilt: here stale ones.
                for name in want:
                    with open(named + name, 'wb') as f:
                        f.write(b'100\r\n' + b'OLD\r\n' * 100)
                r = tool('index', '--db=' + db, named)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(index_files(named, prefix), want)
                self.assertEqual([n for n in os.listdir(named) if n.startswith('.')], [])
                self.assertEqual(tool('check', named).returncode, 0)

    def test_a_repack_rewrites_the_stale_index_files_as_the_builder_does(self):
        for db, number, prefix, year in DATABASES:
            with self.subTest(db=db):
                path = self.copy_of_sample('repack-' + db)
                text = tool('unpack', '--db', db, path).stdout.decode()
                files = sorted(n for n in os.listdir(path) if n.startswith(prefix))
                first = int(files[0][4:8])
                for n in files:
                    os.remove(path + n)
                source = os.path.join(self.work, db + '.txt')
                with open(source, 'w', encoding='utf-8') as f:
                    f.write(text)
                self.assertEqual(tool('pack', '--db', db, '--first', first, source, '-o', path).returncode, 0)
                fields = ['--1', '--2'] + (['--' + year] if year else [])
                self.assertEqual(tool('index', '--db', db, *fields, path).returncode, 0)
                with open(path + prefix + 'IDX2.VLD', 'wb') as f:
                    f.write(b'damaged')  # stale whatever the data: rebuilt too
                before = index_files(path, prefix)
                # The first record's first line changed, and one record more.
                with open(source, 'w', encoding='utf-8') as f:
                    f.write('X' + text + text[:text.index('\n--\n') + 4])
                r = tool('pack', '--db', db, '--first', first, source, '-o', path)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn(b'IDX1.VLD: rebuilt', r.stderr)
                self.assertIn(b'IDX2.VLD: rebuilt', r.stderr)
                after = index_files(path, prefix)
                self.assertNotEqual(after, before)
                for name in after:
                    os.remove(path + name)
                self.assertEqual(tool('index', '--db', db, *fields, path).returncode, 0)
                self.assertEqual(index_files(path, prefix), after)

    def test_refusals(self):
        path = self.copy_of_sample('refused')
        empty = os.path.join(self.work, 'empty')
        os.makedirs(empty)
        cases = [
            # arguments, status, message
            (['--db', 'movies', '--colour', path], 2, 'movies has no field "colour"'),
            (['--db', 'movies', '--memo', path], 2, '--memo: the memo has no index file'),
            (['--db', 'movies', '--title=x', path], 2, '--title takes no value'),
            (['--db', 'movies', path], 1, 'holds no index files of movies to rebuild'),
            (['--db', 'movies', '--title', empty], 1, 'holds no data files of movies'),
            (['--db', 'films', path], 2, 'unknown database "films"'),
            (['--db', 'movies', '--title'], 2, 'needs one data directory'),
        ]
        for args, status, message in cases:
            with self.subTest(args=args):
                r = tool('index', *args)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertIn(message, r.stderr.decode())
                self.assertEqual(index_files(path, 'MOVI'), {})


if __name__ == '__main__':
    unittest.main()
