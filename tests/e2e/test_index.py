"""Index files through the whole program: a full disk during a build, a build killed
part-way, the update question on the first visit of a database, and a search that gives
the same capture with and without index files."""
import os
import resource
import signal
import subprocess
import time
import unittest

from harness import VELDOR, VeldorTest, data_file, record, run, sj, u8


def movie(serial):
    return record(['TITLE%d' % serial, 'ORIG', 'DRAMA', 'DIR%d' % (serial % 3), 'CAST', 'STAFF',
                   ['1990', '1985', '', '2001'][serial % 4], 'JP', '100', 'CO', 'VHS', 'NOTE',
                   'ID', '', '', '', 'BODY'])


def extra_files(path):
    """Names in the data directory other than data files."""
    return sorted(n for n in os.listdir(path) if not (len(n) == 12 and n[4].isdigit()))


class IndexBuildTest(VeldorTest):

    def write_movies(self, numbers):
        for n in numbers:
            self.data.write('MOVI%04d.VLD' % n, data_file([movie(n * 100 + r) for r in range(100)]))

    def test_full_disk_in_second_field(self):
        # Field 1 (names) is small, field 2 (categories) crosses the file size limit.
        records = [record(['N%d' % r, 'C' * 200, 'P', 'T', 'x', 'A', 'H', 'R', 'ID', '', '', '',
                           'BODY']) for r in range(100)]
        self.data.write('TAMB0000.VLD', data_file(records))
        limit = 8192

        def limit_file_size():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        keys = sj('4\r5\r1\r2\rG\rS\rQ\rY\r')
        proc = subprocess.run([VELDOR, '-P' + self.data.path], input=keys, capture_output=True,
                              timeout=30, preexec_fn=limit_file_size)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(extra_files(self.data.path), ['TAMBIDX1.VLD'])
        message = sj('\nディスクへ書き込めません、処理を中止します.\n')
        self.assertEqual(proc.stdout.count(message), 1, u8(proc.stdout))
        # Field 1's progress line stays; field 2 fails in its first data file, before its
        # progress line, so the message follows field 1's line end directly.
        self.assertIn(sj('インデックス作成中  項目( 1)(100件) \r\n') + message, proc.stdout,
                      u8(proc.stdout))
        after = proc.stdout[proc.stdout.index(message):]
        # The menu comes back: field 1 built, field 2 neither built nor chosen.
        self.assertIn(sj('インデックス設定メニュー'), after)
        self.assertEqual(after.count(sj('●作成済')), 1)
        self.assertNotIn(sj('○作成する'), after)

    def test_update_question_once_per_run(self):
        self.write_movies([0, 1])
        stale = b'100\r\n' + b'OLD\r\n' * 100
        self.data.write('MOVIIDX1.VLD', stale)
        self.data.write('MOVIIDX7.VLD', stale)
        question = sj('\nインデックスを更新します. よろしいですか(Y,N)=')

        result = run('1\rN\rM\r1\rQ\rY\r', self.data.path)
        self.assertEqual(result.status, 0)
        self.assertEqual(result.stdout.count(question), 1, result.screen())
        self.assertNotIn(sj('インデックスを更新'), result.capture)
        self.assertEqual(self.data.read('MOVIIDX1.VLD'), stale)

        # Next run: Return alone means yes, and both files are rebuilt.
        result = run('1\r\rQ\rY\r', self.data.path)
        self.assertEqual(result.stdout.count(question), 1, result.screen())
        for name in ('MOVIIDX1.VLD', 'MOVIIDX7.VLD'):
            lines = self.data.read(name).split(b'\r\n')
            self.assertEqual(lines[0], b'200')
            self.assertEqual(len(lines), 202)  # 201 lines and the empty piece after the last
        self.assertEqual(self.data.read('MOVIIDX1.VLD').split(b'\r\n')[1], b'TITLE0')
        self.assertEqual(extra_files(self.data.path), ['MOVIIDX1.VLD', 'MOVIIDX7.VLD'])

    def test_killed_build_leaves_whole_files(self):
        self.write_movies(range(100))
        fields = '123456789ABCD'
        old = b'9900\r\n' + b'OLD\r\n' * 9900
        for f in fields:
            self.data.write('MOVIIDX%s.VLD' % f, old)
        proc = subprocess.Popen([VELDOR, '-P' + self.data.path], stdin=subprocess.PIPE,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            proc.stdin.write(sj('1\rY\r'))
            proc.stdin.flush()
            # Kill while a later field is being built (or give up once every file is rebuilt).
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline:
                names = os.listdir(self.data.path)
                if any(n.startswith('.MOVIIDX') and n[8] in '56789ABCD' for n in names):
                    break
                if all(self.data.read('MOVIIDX%s.VLD' % f) != old for f in fields):
                    break
                time.sleep(0.001)
            proc.send_signal(signal.SIGKILL)
            proc.wait(timeout=30)
        finally:
            if proc.poll() is None:
                proc.kill()
            proc.stdin.close()

        def check_whole():
            for f in fields:
                data = self.data.read('MOVIIDX%s.VLD' % f)
                if data != old:
                    lines = data.split(b'\r\n')
                    self.assertEqual(lines[0], b'10000', f)
                    self.assertEqual(len(lines), 10002, f)
                    self.assertEqual(lines[-1], b'', f)

        check_whole()
        # Fields are rebuilt in ascending order: the new files come first.
        rebuilt = [self.data.read('MOVIIDX%s.VLD' % f) != old for f in fields]
        self.assertEqual(rebuilt, sorted(rebuilt, reverse=True))
        left = [n for n in extra_files(self.data.path) if not n.startswith('.')]
        self.assertEqual(left, ['MOVIIDX%s.VLD' % f for f in fields])
        self.assertLessEqual(len(extra_files(self.data.path)) - len(fields), 1)

        # The next build clears away what the killed one left.
        result = run('1\rY\rQ\rY\r', self.data.path, timeout=120)
        self.assertEqual(result.status, 0)
        self.assertEqual(extra_files(self.data.path), ['MOVIIDX%s.VLD' % f for f in fields])
        check_whole()
        for f in fields:
            self.assertNotEqual(self.data.read('MOVIIDX%s.VLD' % f), old)


    def test_builds_in_one_directory_take_turns(self):
        # Another program's build is under way: it holds the data directory's lock and its
        # temporary file. A second build waits for the lock instead of removing that file.
        import fcntl
        self.write_movies(range(1))
        busy = '.MOVIIDX1.VLD.tmp'
        self.data.write(busy, b'under way')
        directory = os.open(self.data.path, os.O_RDONLY)
        fcntl.flock(directory, fcntl.LOCK_EX)
        proc = subprocess.Popen([VELDOR, '-P' + self.data.path], stdin=subprocess.PIPE,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            proc.stdin.write(sj('1\r5\r1\rG\rQ\rY\r'))
            proc.stdin.flush()
            time.sleep(0.5)
            self.assertIsNone(proc.poll())
            self.assertEqual(self.data.read(busy), b'under way')
            self.assertFalse(self.data.exists('MOVIIDX1.VLD'))
        finally:
            fcntl.flock(directory, fcntl.LOCK_UN)
            os.close(directory)
            proc.stdin.close()
            proc.wait(timeout=60)
        self.assertEqual(proc.returncode, 0)
        lines = self.data.read('MOVIIDX1.VLD').split(b'\r\n')
        self.assertEqual((lines[0], len(lines)), (b'100', 102))
        self.assertEqual(extra_files(self.data.path), ['MOVIIDX1.VLD', 'MOVIIDX7.VLD'])


class IndexSearchTest(VeldorTest):

    def test_same_capture_with_and_without_index(self):
        # Data files 0, 2 and 3; a title search whose hits span the files after the gap.
        for n in (0, 2, 3):
            self.data.write('MOVI%04d.VLD' % n, data_file([movie(n * 100 + r) for r in range(100)]))
        search = '1\r1\r1\r0\rG\rM\rQ\rY\r'
        without = run(search, self.data.path)
        self.assertEqual(without.status, 0)
        self.assertNotIn(b'INDEX ', without.stdout)

        built = run('1\r5\r1\rG\rM\rQ\rY\r', self.data.path)
        self.assertEqual(built.status, 0)
        self.assertEqual(extra_files(self.data.path), ['MOVIIDX1.VLD', 'MOVIIDX7.VLD'])

        indexed = run(search, self.data.path)
        self.assertIn(b'INDEX ', indexed.stdout)
        self.assertIn(b'[02', indexed.capture)
        self.assertIn(b'[03', indexed.capture)
        self.assertBytes(indexed.capture, without.capture)


if __name__ == '__main__':
    unittest.main()
