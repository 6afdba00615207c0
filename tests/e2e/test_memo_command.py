"""veldor-data memo against the program: a memo set by the tool is what the reader shows, one
written with the reader's W is what the tool prints; what a memo may hold; an unfinished
repack; and memos that follow a changed record by its ID line across a pack."""
import os
import shutil
import subprocess
import unittest

from harness import DATA_TOOL, VeldorTest, run, sj

READER_MEMO = 'MEMO：%s\n\n'


def tool(*args, env=None):
    return subprocess.run([DATA_TOOL] + [str(a) for a in args], capture_output=True, timeout=60,
                          env=env)


def dish(n, name=None, registrant=None):
    return '%s\nCAT\n%s\nBODY %d\n--\n' % (name or 'DISH%d' % n,
                                          'ID%d' % n if registrant is None else registrant, n)


class MemoCommandTest(VeldorTest):

    def setUp(self):
        super().setUp()
        self.records = [dish(n) for n in range(100)] + [dish(n) for n in range(100, 130)]
        self.data.pack('cooking', ''.join(self.records))

    def memo(self, *args):
        return tool('memo', '--db', 'cooking', *args, self.data.path)

    def reader_shows(self, hit):
        """The memo line the reader shows for hit number `hit` of the oldest-first list."""
        screen = run('5\r3\r%d\r' % hit, self.data.path).stdout
        start = screen.rindex(sj('MEMO：'))
        return screen[start:screen.index(b'\n', start)]

    def test_the_tool_and_the_reader_share_memos(self):
        r = self.memo('--set', 'おいしい！ＡＢ', '0003')
        self.assertEqual((r.returncode, r.stderr), (0, b''))
        self.assertEqual(self.reader_shows(4), sj('MEMO：おいしい！ＡＢ'))
        # A memo of the second data file gets a block of its own, as the program gives it.
        self.assertEqual(self.memo('--set=二つ目', '[0129]').returncode, 0)
        self.assertEqual(self.reader_shows(130), sj('MEMO：二つ目'))
        self.assertEqual(len(self.data.read('COOKMEMO.VLD')), 1000 + 2 * 6000)

        result = run('5\r3\r1\rW\rHELLO\r', self.data.path)
        self.assertEqual(result.status, 0)
        for serial, status, out in [('0000', 0, 'HELLO\n'), ('0003', 0, 'おいしい！ＡＢ\n'),
                                    ('0129', 0, '二つ目\n'), ('0001', 1, '')]:
            with self.subTest(serial=serial):
                r = self.memo(serial)
                self.assertEqual((r.returncode, r.stdout.decode()), (status, out))
        # --clear empties the entry; the reader shows no memo.
        self.assertEqual(self.memo('--clear', '0000').returncode, 0)
        self.assertEqual(self.reader_shows(1), sj('MEMO：'))
        self.assertEqual(self.memo('0000').returncode, 1)

    def test_what_a_memo_may_hold(self):
        full = '漢' * 29  # 58 bytes
        cases = [
            # arguments, status, message on standard error
            (['--set', full, '0005'], 0, ''),
            (['--set', full + 'a', '0005'], 2, 'the memo is 59 bytes in Shift-JIS; a memo holds at most 58'),
            (['--set', 'a\tb', '0005'], 2, 'control byte 0x09'),
            (['--set', 'a\x1b[2Jb', '0005'], 2, 'control byte 0x1B'),
            (['--set', 'smile\U0001F600', '0005'], 2, 'without a Shift-JIS (CP932) form'),
            (['--set', 'x', '--clear', '0005'], 2, '--set and --clear together'),
            (['--set', 'x', '0205'], 2, 'COOK0002.VLD: no such data file'),
            (['--set', 'x', '12345'], 2, 'no serial: 12345'),
            (['--set', 'x'], 2, 'needs a serial and a data directory'),
            (['--colour', 'x', '0005'], 2, 'unknown option --colour'),
        ]
        for args, status, message in cases:
            with self.subTest(args=args):
                before = self.data.read('COOKMEMO.VLD') if self.data.exists('COOKMEMO.VLD') else None
                r = self.memo(*args)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertIn(message, r.stderr.decode())
                if status:
                    after = self.data.read('COOKMEMO.VLD') if self.data.exists('COOKMEMO.VLD') else None
                    self.assertEqual(after, before)
        self.assertEqual(self.reader_shows(6), sj('MEMO：' + full))
        r = tool('memo', '--db', 'films', '0005', self.data.path)
        self.assertEqual(r.returncode, 2)
        self.assertIn(b'unknown database "films"', r.stderr)

    def test_an_unfinished_repack_is_finished_before_a_memo_is_written(self):
        source = os.path.join(self.data.path, '..', os.path.basename(self.data.path[:-1]) + '.txt')
        with open(source, 'w', encoding='utf-8') as f:
            f.write(''.join(dish(n, 'NEW%d' % n) for n in range(130)))
        try:
            # The first step at which a stopped pack leaves its repack record behind.
            for step in range(1, 100):
                copy = self.data.path[:-1] + '-copy/'
                shutil.rmtree(copy, ignore_errors=True)
                shutil.copytree(self.data.path, copy)
                r = tool('pack', '--db', 'cooking', source, '-o', copy,
                         env=dict(os.environ, VELDOR_STOP_AT=str(step)))
                self.assertNotEqual(r.returncode, 0, 'the pack ran through before a record was left')
                if os.path.exists(copy + 'REPACK.VLD'):
                    break
            r = tool('memo', '--db', 'cooking', '0003', copy)
            self.assertEqual(r.returncode, 2)
            self.assertIn(b'a repack was cut short', r.stderr)
            r = tool('memo', '--db', 'cooking', '--set', 'AFTER', '0003', copy)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertFalse(os.path.exists(copy + 'REPACK.VLD'))
            self.assertEqual(tool('memo', '--db', 'cooking', '0003', copy).stdout, b'AFTER\n')
            r = tool('search', '--db', 'cooking', '--name', 'NEW3', copy)
            self.assertEqual(r.stdout.splitlines()[0], b'0003  NEW3')  # the new catalogue
        finally:
            os.remove(source)
            shutil.rmtree(self.data.path[:-1] + '-copy', ignore_errors=True)


class MemosFollowIdLines(VeldorTest):
    """A pack that changes records: each memo goes with its record by its ID line when that
    line names one record before and one after, else by identical bytes as before."""

    def pack(self, records, *args):
        src = os.path.join(self.data.path, '.src.txt')
        with open(src, 'w', encoding='utf-8') as f:
            f.write(''.join(records))
        r = tool('pack', '--db', 'cooking', *args, src, '-o', self.data.path)
        os.remove(src)
        return r

    def memos(self):
        out = {}
        for slot in range(8):
            r = tool('memo', '--db', 'cooking', '%04d' % slot, self.data.path)
            if r.returncode == 0:
                out[slot] = r.stdout.decode().strip()
        return out

    def test_changed_records_keep_their_memos(self):
        old = [dish(0), dish(1), dish(2, registrant=''), dish(3, registrant='SAME'),
               dish(4, registrant='SAME'), dish(5)]
        self.assertEqual(self.pack(old).returncode, 0)
        for slot in range(6):
            self.assertEqual(tool('memo', '--db', 'cooking', '--set', 'M%d' % slot, '%04d' % slot,
                                  self.data.path).returncode, 0)
        cases = [
            # new records, status, memos after, a message
            ('renamed in place', [dish(0, 'RENAMED')] + old[1:], 0,
             {0: 'M0', 1: 'M1', 2: 'M2', 3: 'M3', 4: 'M4', 5: 'M5'}, ''),
            ('renamed and moved', [dish(9)] + [dish(1, 'MOVED')] + old[2:] + [dish(0, 'LAST')], 0,
             {1: 'M1', 2: 'M2', 3: 'M3', 4: 'M4', 5: 'M5', 6: 'M0'},
             'the memo "M0" moves from [0000] to [0006] with its record, found by its ID line'),
            ('no ID line: bytes as before', [dish(0), dish(1), dish(2, 'CHANGED', '')] + old[3:], 1,
             None, 'the memo "M2" of [0002]: its record (DISH2) is not in the new data files unchanged'),
            ('an ID line of two records', old[:3] + [dish(3, 'CHANGED', 'SAME')] + old[4:], 1,
             None, 'the memo "M3" of [0003]'),
        ]
        for name, new, status, memos, message in cases:
            with self.subTest(name):
                before = {n: self.data.read(n) for n in os.listdir(self.data.path)}
                r = self.pack(new)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertIn(message, r.stderr.decode())
                if memos is not None:
                    self.assertEqual(self.memos(), memos)
                for n, data in before.items():  # back to the old catalogue
                    self.data.write(n, data)


if __name__ == '__main__':
    unittest.main()
