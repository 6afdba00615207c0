"""Running out of memory: the program under a limit on its address space, raised step by
step from the least it starts with to what a whole session needs. Every run ends either
as the unlimited run does, or with "メモリが足りません..." and status 1, having shown and
captured exactly what the unlimited run had up to that point, with the terminal's output
complete and no temporary file left in the data directory. Never a signal (an uncaught
std::bad_alloc ends in SIGABRT). VELDOR_MEMORY_STEP sets the step in KiB (default 16)."""
import os
import resource
import shutil
import subprocess
import tempfile
import unittest

from harness import VELDOR_PLAIN, data_file, record, sj

STEP = int(os.environ.get('VELDOR_MEMORY_STEP', '16')) * 1024
LOWEST = 1024 * 1024     # far below what start-up needs
COARSE = 256 * 1024      # the step until the program first starts
HIGHEST = 256 << 20      # a run that needs more than this has gone wrong
MESSAGE = sj('メモリが足りません...')
# Cooking: an index build of two fields, an index search, a record and a memo, then quit.
KEYS = b'5\r5\r1\r2\rG\rM\r5\r1\r1\rD\rG\r1\rW\rMEMO\rQ\rY\r'


def did_not_start(proc):
    """A run that ended before the program's own code: the dynamic loader found no room
    (status 127), or, for a statically linked program, the kernel or the C library's
    start-up code did (killed by a signal before a byte was written)."""
    if proc.returncode == 127:
        return not proc.stdout
    return proc.returncode < 0 and not proc.stdout and not proc.stderr


def cooking(n):
    return data_file([record(['D%d' % (n * 100 + r), 'CAT', 'ID', 'BODY']) for r in range(100)])


class MemoryTest(unittest.TestCase):

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix='veldor-memory-')

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def session(self, limit):
        """One run under the limit (None: no limit) in a fresh data directory."""
        data = os.path.join(self.work, 'data')
        shutil.rmtree(data, ignore_errors=True)
        os.mkdir(data)
        for n in range(2):
            with open(os.path.join(data, 'COOK%04d.VLD' % n), 'wb') as f:
                f.write(cooking(n))
        capture = os.path.join(self.work, 'capture.txt')
        if os.path.exists(capture):
            os.remove(capture)

        def limit_memory():
            if limit:
                resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
        proc = subprocess.run([VELDOR_PLAIN, '-P' + data + '/', capture], input=KEYS,
                              capture_output=True, timeout=60, preexec_fn=limit_memory)
        captured = None
        if os.path.exists(capture):
            with open(capture, 'rb') as f:
                captured = f.read()
        left = sorted(n for n in os.listdir(data) if n.startswith('.'))
        return proc, captured, left

    def test_every_limit_ends_whole_or_with_the_message(self):
        full, full_capture, _ = self.session(None)
        self.assertEqual(full.returncode, 0)
        self.assertIn(sj('インデックス作成中'), full.stdout)  # the session reaches the build
        counts = {'did not start': 0, 'out of memory': 0, 'whole': 0}
        # Coarse steps up to the first limit the program starts under, then fine steps
        # from the last coarse one that it did not start under.
        first_start = LOWEST
        while did_not_start(self.session(first_start)[0]) and first_start < HIGHEST:
            first_start += COARSE
        limit = max(LOWEST, first_start - COARSE + STEP)
        while limit < HIGHEST:
            proc, captured, left = self.session(limit)
            where = 'limit %d KiB' % (limit // 1024)
            self.assertEqual(left, [], where + ': temporary file left behind')
            if did_not_start(proc) and limit < first_start:
                counts['did not start'] += 1  # no room to start in: no program yet
                limit += STEP
                continue
            if proc.returncode == 0:
                self.assertEqual(proc.stdout, full.stdout, where)
                self.assertEqual(captured, full_capture, where)
                counts['whole'] += 1
                break
            else:
                self.assertEqual(proc.returncode, 1, '%s: status %d, %r' %
                                 (where, proc.returncode, proc.stderr[-300:]))
                self.assertTrue(proc.stdout.endswith(MESSAGE), where)
                shown = proc.stdout[:-len(MESSAGE)]
                self.assertTrue(full.stdout.startswith(shown), where)
                if captured is not None:
                    self.assertTrue(full_capture.startswith(captured), where)
                counts['out of memory'] += 1
            limit += STEP
        print('\nlimits in steps of %d KiB up to %d KiB: %s' %
              (STEP // 1024, limit // 1024,
               ', '.join('%s %d' % (k, v) for k, v in counts.items())))
        self.assertEqual(counts['whole'], 1, 'no limit let the session finish')
        self.assertGreater(counts['out of memory'], 0)


if __name__ == '__main__':
    unittest.main()
