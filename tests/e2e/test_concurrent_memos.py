"""Concurrent users lose nothing: two and then four veldor processes on one data directory
save memos in a loop, each on records of its own in the same data files. Afterwards every
memo is in the memo file, once, where its record's entry is, and the file is sound: a
directory of 500 entries, every block it names whole, blocks numbered without gaps, and
`veldor-data check` finds no fault in it."""
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import DATA_TOOL, VELDOR, run, sj
from test_kills import cooking_file, memo_entries

SAVES = int(os.environ.get('VELDOR_CONCURRENT_SAVES', '60'))  # per process


def check_memo_file(path):
    """Faults of a memo file's structure, as a list of texts (empty when sound)."""
    with open(path, 'rb') as f:
        data = f.read()
    faults = []
    if len(data) < 1000 or (len(data) - 1000) % 6000:
        faults.append('size %d is not a directory and whole blocks' % len(data))
    entries = [int.from_bytes(data[2 * i:2 * i + 2], 'little', signed=True) for i in range(500)]
    named = sorted(e for e in entries if e >= 0)
    if named != list(range(len(named))):
        faults.append('blocks named %s, not 0..n-1 once each' % named)
    if any(e >= 0 for e in entries[100:]):
        faults.append('entries beyond data file 99 are set')
    if 1000 + 6000 * len(named) != len(data):
        faults.append('%d blocks named, file holds %d' % (len(named), (len(data) - 1000) // 6000))
    return faults


class ConcurrentMemoTest(unittest.TestCase):

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='veldor-users-') + '/'
        for n in range(3):
            with open(self.dir + 'COOK%04d.VLD' % n, 'wb') as f:
                f.write(cooking_file(n))

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_users(self, users):
        """Each user saves SAVES memos on hits user, user + users, ... of read-all oldest
        first (hit h is data file (h - 1) // 100, slot (h - 1) % 100)."""
        expected, procs = {}, []
        for user in range(users):
            hits = [1 + user + users * k for k in range(SAVES)]
            hits = [h * 7 % 300 + 1 for h in hits]  # spread over the three data files
            keys = b'5\r3\r'
            for h in hits:
                text = b'U%dH%03d' % (user, h)
                keys += b'%d\rW\r%s\rF\r' % (h, text)
                expected[((h - 1) // 100, (h - 1) % 100)] = text
            procs.append(subprocess.Popen([VELDOR, '-P' + self.dir], stdin=subprocess.PIPE,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE))
            procs[-1].keys = keys + b'Q\rY\r'
        for p in procs:  # all started before any is fed
            p.stdin.write(p.keys)
            p.stdin.close()
        for p in procs:
            self.assertEqual(p.wait(timeout=120), 0, p.stderr.read()[-2000:])
            p.stderr.close()
        self.assertEqual(len(expected), users * SAVES)  # records of their own
        return expected

    def test_two_and_four_users(self):
        for users in (2, 4):
            with self.subTest(users=users):
                memo = self.dir + 'COOKMEMO.VLD'
                if os.path.exists(memo):
                    os.remove(memo)
                expected = self.run_users(users)
                self.assertEqual(check_memo_file(memo), [])
                check = subprocess.run([DATA_TOOL, 'check', self.dir], capture_output=True)
                self.assertEqual(check.returncode, 0, check.stdout)
                self.assertIn(b'1 memo and index files checked, 0 faults', check.stdout)
                self.assertEqual(memo_entries(self.dir), expected)
                print('\n%d users: %d concurrent saves, 0 lost' % (users, len(expected)))

    def test_a_memo_left_unchanged_keeps_what_another_user_saved_meanwhile(self):
        """User A shows a record, user B saves a memo on it, then A answers W: Return alone
        leaves the memo file's entry as B saved it; a typed change puts A's text in."""
        shown = sj('【読出中】  コマンド(M,S,F,N,R,B,C,W,H,Q)=')
        cases = [  # memo before, A's answer after W, the memo in the file afterwards
            (b'', b'\r', b'NEW'),
            (b'OLD', b'\r', b'NEW'),
            (b'OLD', b'X\x08\r', b'NEW'),  # typed and removed again: no change
            (b'', b'A\r', b'A'),
            (b'OLD', b'A\r', b'OLDA'),
            (b'OLD', b'\x08\x08\x08\r', b''),  # erased: a change too
        ]
        for before, answer, after in cases:
            with self.subTest(before=before, answer=answer):
                memo = self.dir + 'COOKMEMO.VLD'
                if os.path.exists(memo):
                    os.remove(memo)
                if before:
                    run(b'5\r3\r8\rW\r' + before + b'\rQ\rY\r', self.dir, capture=False)
                a = subprocess.Popen([VELDOR, '-P' + self.dir], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
                a.stdin.write(b'5\r3\r8\r')  # the reader on hit 8, data file 0 slot 7
                a.stdin.flush()
                out = b''
                while shown not in out:
                    chunk = os.read(a.stdout.fileno(), 65536)
                    self.assertTrue(chunk, 'the program ended early')
                    out += chunk
                erase = b'\x08' * len(before)
                b = run(b'5\r3\r8\rW\r' + erase + b'NEW\rQ\rY\r', self.dir, capture=False)
                self.assertEqual(b.status, 0)
                self.assertEqual(memo_entries(self.dir), {(0, 7): b'NEW'})
                a.communicate(b'W\r' + answer + b'Q\rY\r', timeout=60)
                self.assertEqual(a.returncode, 0)
                self.assertEqual(memo_entries(self.dir), {(0, 7): after} if after else {})


if __name__ == '__main__':
    unittest.main()
