"""A hostile data directory: FIFOs, sockets, devices and symbolic links named like the
program's files, data files swapped for a FIFO under a shown list, capture names of the
program's own files, control bytes in records and memos, a full disk during a new memo
block, an index file made huge by a hole, and a memo save without a descriptor left.
Nothing hangs, nothing is written through a link, the terminal gets no byte of a file's
that it would act on, and a save that wrote nothing says so."""
import os
import resource
import select
import shutil
import socket
import subprocess
import tempfile
import time
import unittest

from harness import (DATA_TOOL, VELDOR, VELDOR_PLAIN, VeldorTest, data_file, record, run, sj,
                     u8)
from test_kills import cooking_file, memo_entries

DISK_FULL = sj('\nディスクへ書き込めません.\n')
LIST_PROMPT = sj('番号またはコマンド(M,S,F,N,B,H,Q)=')
TIMEOUT = 20  # a session here takes well under a second; longer is a hang
# The program's own escape sequences: erase the display, cursor up.
OWN_SEQUENCES = (b'\x1b[2J', b'\x1b[A')


def stray_control_bytes(output):
    """Control bytes in output that are none of the program's own (its escape sequences,
    the echo's Backspace, CR, LF)."""
    for sequence in OWN_SEQUENCES:
        output = output.replace(sequence, b'')
    return sorted({c for c in output if (c < 0x20 and c not in b'\b\r\n') or c == 0x7F})


def memo_file(slot, text):
    """A memo file with block 0 for data file 0 holding one memo."""
    directory = (0).to_bytes(2, 'little') + b'\xff\xff' * 499
    block = bytearray(6000)
    block[slot * 60:slot * 60 + len(text)] = text
    return directory + bytes(block)


class HostileEntriesTest(VeldorTest):
    """Entries in the data directory that are no regular files, or links."""

    def setUp(self):
        super().setUp()
        for n in range(2):
            self.data.write('COOK%04d.VLD' % n, cooking_file(n))
        self.outside = tempfile.mkdtemp(prefix='veldor-outside-') + '/'
        with open(self.outside + 'victimrc', 'wb') as f:
            f.write(b'the user\'s own file\n')

    def tearDown(self):
        shutil.rmtree(self.outside, ignore_errors=True)
        super().tearDown()

    def make(self, kind, name):
        path = self.data.path + name
        if kind == 'fifo':
            os.mkfifo(path)
        elif kind == 'link to a fifo':
            os.mkfifo(self.outside + 'fifo')
            os.symlink(self.outside + 'fifo', path)
        elif kind == 'link to a device':
            os.symlink('/dev/zero', path)
        elif kind == 'socket':
            s = socket.socket(socket.AF_UNIX)
            s.bind(path)
            s.close()
        elif kind == 'link to a file':
            os.symlink(self.outside + 'victimrc', path)
        elif kind == 'dangling link':
            os.symlink(self.outside + 'made-by-veldor', path)

    def test_no_entry_makes_the_program_wait(self):
        # The database menu reads the memo directory, the reader the memo block, W saves,
        # the stale check and the index search read index files, and a whole data file
        # read goes through the keyword search.
        keys = b'5\r3\r1\rW\rMEMO\rkS\r1\r1\rDISH1\rG\rS\r4\rBODY\rG\rQ\rY\r'
        cases = [(kind, name) for name in ('COOKMEMO.VLD', 'COOKIDX1.VLD', 'COOK0002.VLD')
                 for kind in ('fifo', 'link to a fifo', 'link to a device', 'socket')]
        for kind, name in cases:
            with self.subTest(kind=kind, name=name):
                self.make(kind, name)
                try:
                    result = run(keys, self.data.path, timeout=TIMEOUT)
                    self.assertEqual(result.status, 0, result.stderr[-2000:])
                    self.assertIn(sj('DISH19'), result.stdout)  # the search found its hits
                    if name == 'COOKMEMO.VLD':  # a memo file that cannot be written
                        self.assertIn(DISK_FULL, result.stdout)
                    else:
                        self.assertIn(sj('MEMO：MEMO'), result.stdout)
                finally:
                    os.remove(self.data.path + name)
                    for leftover in ('COOKMEMO.VLD', 'fifo'):
                        if os.path.lexists(self.data.path + leftover):
                            os.remove(self.data.path + leftover)
                        if os.path.lexists(self.outside + leftover):
                            os.remove(self.outside + leftover)

    def test_data_file_swapped_for_a_fifo_under_the_list(self):
        # The list's first page is drawn; then data file 0 becomes a FIFO, and the next
        # page shows its hits as empty records instead of waiting for a writer.
        proc = subprocess.Popen([VELDOR, '-P' + self.data.path], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            proc.stdin.write(b'5\r3\r')
            proc.stdin.flush()
            out = b''
            deadline = time.monotonic() + TIMEOUT
            while LIST_PROMPT not in out:
                self.assertLess(time.monotonic(), deadline, u8(out[-300:]))
                if select.select([proc.stdout], [], [], 1)[0]:
                    out += os.read(proc.stdout.fileno(), 65536)
            os.remove(self.data.path + 'COOK0000.VLD')
            os.mkfifo(self.data.path + 'COOK0000.VLD')
            rest, _ = proc.communicate(b'N\rQ\rY\r', timeout=TIMEOUT)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        self.assertEqual(proc.returncode, 0)
        self.assertIn(sj('  21. %s [0020]\n' % (' ' * 52)), rest)

    def test_memo_save_never_writes_through_a_link(self):
        for kind in ('link to a file', 'dangling link'):
            with self.subTest(kind=kind):
                self.make(kind, 'COOKMEMO.VLD')
                try:
                    result = run(b'5\r3\r1\rW\rMEMO\rk', self.data.path, timeout=TIMEOUT)
                    self.assertEqual(result.status, 0)
                    # Said so, and the record shown again with the memo the file holds.
                    self.assertIn(DISK_FULL + b'\n' + sj('=' * 64), result.stdout)
                    self.assertTrue(result.stdout.endswith(
                        sj('MEMO：\n\n' + '=' * 64 + '\n【読出中】  コマンド(M,S,F,N,R,B,C,W,H,Q)=')),
                        result.screen())
                    with open(self.outside + 'victimrc', 'rb') as f:
                        self.assertEqual(f.read(), b'the user\'s own file\n')
                    self.assertFalse(os.path.exists(self.outside + 'made-by-veldor'))
                    self.assertTrue(os.path.islink(self.data.path + 'COOKMEMO.VLD'))
                finally:
                    os.remove(self.data.path + 'COOKMEMO.VLD')

    def test_index_build_replaces_a_link_and_leaves_its_target(self):
        # The link's "count" is no number, so the index is stale and rebuilt on the question.
        self.make('link to a file', 'COOKIDX1.VLD')
        result = run(b'5\rY\rQ\rY\r', self.data.path, timeout=TIMEOUT)
        self.assertEqual(result.status, 0)
        self.assertFalse(os.path.islink(self.data.path + 'COOKIDX1.VLD'))
        self.assertTrue(self.data.read('COOKIDX1.VLD').startswith(b'200\r\nDISH0'))
        with open(self.outside + 'victimrc', 'rb') as f:
            self.assertEqual(f.read(), b'the user\'s own file\n')


class CaptureNameTest(VeldorTest):
    """A capture file named like one of the program's own files in the data directory."""

    def test_own_file_names_are_refused(self):
        self.data.write('COOK0000.VLD', cooking_file(0))
        elsewhere = tempfile.mkdtemp(prefix='veldor-elsewhere-') + '/'
        same_dir = self.data.path + '../' + os.path.basename(self.data.path.rstrip('/')) + '/'
        cases = [  # capture name, refused
            (self.data.path + 'COOKIDX1.VLD', True),     # an index build would replace it
            (self.data.path + 'zatumemo.vld', True),     # memo saves would write into it
            (same_dir + 'MOVI0005.VLD', True),           # a data file, spelled another way
            (self.data.path + '.COOKIDX2.VLD.tmp', True),  # a build's temporary file
            (self.data.path + 'repack.vld', True),       # would stop every memo save and build
            (self.data.path + 'COOKIDX4.VLD', False),    # cooking has fields 1 to 3 only
            (self.data.path + 'MOVI0100.VLD', False),    # file numbers end at 99
            (self.data.path + 'NOTES.TXT', False),
            (elsewhere + 'COOKIDX1.VLD', False),         # another directory
        ]
        try:
            for name, refused in cases:
                with self.subTest(name=name):
                    result = run(b'Q\rY\r', self.data.path, args=['-P' + self.data.path, name])
                    if refused:
                        self.assertEqual(result.status, 1)
                        self.assertEqual(result.stdout, sj(
                            'ファイル (%s) はすでに存在します.\n別のファイル名を指定して下さい.\n'
                            % name))
                        self.assertFalse(os.path.lexists(name))
                    else:
                        self.assertEqual(result.status, 0)
                        self.assertTrue(os.path.exists(name))
                        os.remove(name)
        finally:
            shutil.rmtree(elsewhere, ignore_errors=True)


class ControlBytesTest(VeldorTest):
    """Control bytes in records and memos: shown and captured as "?"."""

    HOSTILE = b'\x1b[?1049h\x1b(0\x1b]0;owned\x07\x7f\x0e'
    SHOWN = b'?[?1049h?(0?]0;owned???'

    def test_records_and_memos_show_control_bytes_as_question_marks(self):
        self.data.write('ZATU0000.VLD', data_file(
            [record([b'TITLE' + self.HOSTILE, b'CAT', b'ID', b'BODY' + self.HOSTILE])]))
        self.data.write('ZATUMEMO.VLD', memo_file(0, b'M' + self.HOSTILE))
        # The list, the record with its memo, the memo edit (its text echoed) ended with
        # Return, and the body's page.
        result = run(b'6\r3\r1\rW\r\r\r', self.data.path, timeout=TIMEOUT)
        self.assertEqual(result.status, 0)
        for output in (result.stdout, result.capture):
            self.assertEqual(stray_control_bytes(output), [], u8(output))
        self.assertIn(b'TITLE' + self.SHOWN, result.stdout)        # the list and the record
        self.assertIn(b'BODY' + self.SHOWN, result.capture)
        self.assertIn(sj('MEMO：') + b'M' + self.SHOWN, result.capture)
        self.assertIn(sj('MEMO：') + b'M' + self.SHOWN + b'\n', result.stdout)  # the echo
        # The memo's bytes in the file stay as they were.
        self.assertEqual(memo_entries(self.data.path, 'ZATU'), {(0, 0): b'M' + self.HOSTILE})

    def test_data_tool_refuses_and_reports_them(self):
        source = self.data.path + 'src.txt'
        with open(source, 'wb') as f:
            f.write(b'TITLE\x1b[?1049h\nCAT\nID\nBODY\n--\n')
        packed = subprocess.run([DATA_TOOL, 'pack', '--db', 'trivia', source, '-o',
                                 self.data.path], capture_output=True)
        self.assertNotEqual(packed.returncode, 0)
        self.assertIn(b'src.txt:1: control byte 0x1B', packed.stderr)
        self.assertFalse(self.data.exists('ZATU0000.VLD'))
        self.data.write('ZATU0000.VLD', data_file([record([b'T', b'C\x07', b'ID', b'B'])]))
        checked = subprocess.run([DATA_TOOL, 'check', self.data.path], capture_output=True)
        self.assertEqual(checked.returncode, 1)
        self.assertIn(b'ZATU0000.VLD: slot 0 line 1: control byte inside a record',
                      checked.stdout)


class FailedSavesTest(VeldorTest):
    """Memo saves that cannot write: the file stays whole, and the program says so."""

    def setUp(self):
        super().setUp()
        for n in range(2):
            self.data.write('COOK%04d.VLD' % n, cooking_file(n))

    def check_finds_no_fault(self):
        checked = subprocess.run([DATA_TOOL, 'check', self.data.path], capture_output=True)
        self.assertEqual(checked.returncode, 0, checked.stdout.decode('latin-1'))

    def test_full_disk_during_a_new_block_leaves_the_file_as_it_was(self):
        cases = [  # memo file before, file size limit
            ('existing file', memo_file(0, b'OLD'), 10000),  # half the new block fits
            ('new file, block', None, 1000),
            ('new file, directory', None, 500),
        ]
        for name, before, limit in cases:
            with self.subTest(case=name):
                if before:
                    self.data.write('COOKMEMO.VLD', before)

                def limit_file_size(limit=limit):
                    resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
                # The first memo of data file 1: a new block behind block 0.
                proc = subprocess.run([VELDOR, '-P' + self.data.path],
                                      input=b'5\r3\r101\rW\rNEW\rk', capture_output=True,
                                      timeout=TIMEOUT, preexec_fn=limit_file_size)
                self.assertEqual(proc.returncode, 0)
                self.assertIn(DISK_FULL, proc.stdout)
                if before:
                    self.assertEqual(self.data.read('COOKMEMO.VLD'), before)
                else:  # the file the save created stays, empty: it holds no memo
                    self.assertEqual(self.data.read('COOKMEMO.VLD'), b'')
                self.check_finds_no_fault()
                if self.data.exists('COOKMEMO.VLD'):
                    os.remove(self.data.path + 'COOKMEMO.VLD')

    def test_no_descriptor_left_for_the_save(self):
        # Standard input, output and error, the capture file and the data file: a limit of
        # five descriptors leaves none for the memo file. (The sanitizers need descriptors
        # of their own, so this runs the program built without them.)
        work = tempfile.mkdtemp(prefix='veldor-fds-')
        try:
            proc = subprocess.run(
                [VELDOR_PLAIN, '-P' + self.data.path, work + '/capture.txt'],
                input=b'5\r3\r1\rW\rMEMO\rk', capture_output=True, timeout=TIMEOUT,
                preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (5, 5)))
        finally:
            shutil.rmtree(work, ignore_errors=True)
        self.assertEqual(proc.returncode, 0, proc.stderr[-2000:])
        self.assertIn(DISK_FULL, proc.stdout)
        self.assertTrue(proc.stdout.endswith(sj(
            'MEMO：\n\n' + '=' * 64 + '\n【読出中】  コマンド(M,S,F,N,R,B,C,W,H,Q)=')), u8(proc.stdout))
        self.assertFalse(self.data.exists('COOKMEMO.VLD'))


class HugeIndexFileTest(VeldorTest):
    """An index file far longer than its lines can be (a hole of zero bytes in its second
    line) is damaged: the search reads the data files, with their hits."""

    def test_index_file_with_a_hole_is_not_read(self):
        self.data.write('COOK0000.VLD', cooking_file(0))
        keys = b'5\r1\r1\rDISH1\rG\rQ\rY\r'
        want = run(keys, self.data.path, capture=False)
        with open(self.data.path + 'COOKIDX1.VLD', 'wb') as f:
            f.write(b'100\r\n')
            f.truncate(64 << 20)  # sparse: no disk space used
        got = run(keys, self.data.path, capture=False, timeout=TIMEOUT)
        self.assertEqual(got.status, 0)
        self.assertBytes(got.stdout, want.stdout)
        self.assertIn(sj('DISH19'), got.stdout)


if __name__ == '__main__':
    unittest.main()
