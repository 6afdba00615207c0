"""Memos through the whole program: writing one with W, a full memo, the memo after a
restart, a full disk, and two programs saving memos of the same data file."""
import os
import resource
import select
import struct
import subprocess
import unittest

from harness import VELDOR, VeldorTest, run, sj, u8

RULE = '=' * 64 + '\n'
READER_PROMPT = '【読出中】  コマンド(M,S,F,N,R,B,C,W,H,Q)='
ERASE = '\x1b[A' + ' ' * 43 + '\r'
MEMO_ENTRY = ('\nメモを入力して下さい.（５８文字以内）\n'
              '\n      |--------+---------+---------+---------+---------+-------|'
              '\nMEMO：')
FIELDS = '料理：DISH%d\n分類：CAT\nＩＤ：ID\n'
MEMO_FILE = 'COOKMEMO.VLD'


def memo_file(entries):
    """A memo file holding block 0 for data file 0 with the given {slot: bytes} entries."""
    directory = struct.pack('<500h', 0, *([-1] * 499))
    block = bytearray(6000)
    for slot, text in entries.items():
        block[slot * 60:slot * 60 + len(text)] = text
    return directory + bytes(block)


def entry(file_bytes, slot, block=0):
    at = 1000 + 6000 * block + 60 * slot
    return file_bytes[at:at + 60].split(b'\0')[0]


class MemoTest(VeldorTest):

    def setUp(self):
        super().setUp()
        records = ''.join('DISH%d\nCAT\nID\nBODY\n--\n' % i for i in range(100))
        self.data.pack('cooking', records)

    def shown(self, slot, memo):
        return '\n' + RULE + FIELDS % slot + 'MEMO：%s\n\n' % memo + RULE + READER_PROMPT

    def test_write_a_memo_and_read_it_after_a_restart(self):
        result = run('5\r3\r1\rW\rHELLO\r', self.data.path)
        self.assertEqual(result.status, 0)
        want = (READER_PROMPT + 'W\n' + ERASE + MEMO_ENTRY + 'HELLO\n' + self.shown(0, 'HELLO'))
        self.assertTrue(result.stdout.endswith(sj(want)), result.screen())
        # The capture gets the entry's texts and line end, not the typed memo.
        self.assertIn(sj((MEMO_ENTRY + '\n\n' + RULE).replace('\n', '\r\n')), result.capture)
        saved = self.data.read(MEMO_FILE)
        self.assertEqual(len(saved), 7000)
        self.assertEqual(saved[:2], b'\0\0')
        self.assertEqual(saved[2:1000], b'\xff' * 998)
        self.assertEqual(entry(saved, 0), b'HELLO')

        again = run('5\r3\r1\r', self.data.path)
        self.assertTrue(again.stdout.endswith(sj(self.shown(0, 'HELLO'))), again.screen())

    def test_full_memo_is_shown_and_saved_without_a_key(self):
        full = b'M' * 58
        before = memo_file({0: full + b'\0'})
        self.data.write(MEMO_FILE, before)
        # M after W must reach the reader's prompt: the memo entry reads no key.
        result = run('5\r3\r1\rW\rM\r', self.data.path)
        want = sj(READER_PROMPT + 'W\n' + ERASE + MEMO_ENTRY) + full + sj(self.shown(0, 'M' * 58))
        self.assertIn(want, result.stdout, result.screen())
        self.assertIn(sj(READER_PROMPT + 'M\n' + ERASE + '\n'), result.stdout)
        self.assertEqual(result.stdout.count(sj('データベース名を選んで下さい')), 2)
        self.assertEqual(self.data.read(MEMO_FILE), before)

    def test_full_disk_withdraws_the_block(self):
        def limit_file_size():
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))

        keys = sj('5\r3\r1\rW\rLOST\rk')
        proc = subprocess.run([VELDOR, '-P' + self.data.path], input=keys, capture_output=True,
                              timeout=30, preexec_fn=limit_file_size)
        self.assertEqual(proc.returncode, 0)
        message = sj('\nディスクへ書き込めません.\n')
        self.assertIn(message + sj(self.shown(0, 'LOST')), proc.stdout, u8(proc.stdout))
        # The file the save created stays, empty: no half-written block, no memo.
        self.assertEqual(self.data.read(MEMO_FILE), b'')
        # A restart finds no memo.
        again = run('5\r3\r1\r', self.data.path)
        self.assertTrue(again.stdout.endswith(sj(self.shown(0, ''))), again.screen())
        self.assertNotIn(message, again.stdout)

    def test_new_block_never_takes_a_number_another_data_file_holds(self):
        # Data file 1's entry names block 0, which the file does not hold yet: a memo of
        # data file 0 gets block 1 and does not show on data file 1's records.
        self.data.pack('cooking', ''.join('DISH%d\nCAT\nID\nBODY\n--\n' % i for i in range(200)))
        self.data.write(MEMO_FILE, struct.pack('<500h', -1, 0, *([-1] * 498)))
        result = run('5\r3\r1\rW\rHELLO\rC\r101\r', self.data.path)
        self.assertEqual(result.status, 0)
        want = ('\n' + RULE + '料理：DISH100\n分類：CAT\nＩＤ：ID\nMEMO：\n\n' + RULE +
                READER_PROMPT)
        self.assertTrue(result.stdout.endswith(sj(want)), result.screen())
        saved = self.data.read(MEMO_FILE)
        self.assertEqual(len(saved), 13000)
        self.assertEqual(struct.unpack('<2h', saved[:4]), (1, 0))
        self.assertEqual(entry(saved, 0, block=1), b'HELLO')

    def test_two_programs_saving_memos_of_one_data_file(self):
        for order in ('one after the other', 'second saves while the first reads'):
            with self.subTest(order=order):
                if os.path.exists(self.data.path + MEMO_FILE):
                    os.remove(self.data.path + MEMO_FILE)
                first = subprocess.Popen([VELDOR, '-P' + self.data.path], stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
                try:
                    if order == 'one after the other':
                        first.communicate(sj('5\r3\r1\rW\rONE\r'), timeout=30)
                        run('5\r3\r2\rW\rTWO\r', self.data.path)
                    else:
                        # The first program shows record 1 (its memo block loaded) ...
                        first.stdin.write(sj('5\r3\r1\r'))
                        first.stdin.flush()
                        self.read_until(first, sj(READER_PROMPT))
                        # ... the second saves a memo of record 2, then the first saves.
                        run('5\r3\r2\rW\rTWO\r', self.data.path)
                        first.communicate(sj('W\rONE\r'), timeout=30)
                finally:
                    if first.poll() is None:
                        first.kill()
                        first.wait()
                saved = self.data.read(MEMO_FILE)
                self.assertEqual(len(saved), 7000)
                self.assertEqual((entry(saved, 0), entry(saved, 1)), (b'ONE', b'TWO'))

    def read_until(self, proc, marker):
        seen = b''
        while marker not in seen:
            ready, _, _ = select.select([proc.stdout], [], [], 30)
            self.assertTrue(ready, 'no output: ' + u8(seen))
            chunk = os.read(proc.stdout.fileno(), 65536)
            self.assertTrue(chunk, 'program ended: ' + u8(seen))
            seen += chunk


if __name__ == '__main__':
    unittest.main()
