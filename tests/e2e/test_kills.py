"""A killed program loses nothing: SIGKILL at random moments (fixed seed, bounded trials)
during an index build and during a series of memo saves. Afterwards each index file is
absent or a whole earlier or new one, and every memo whose save had returned is in the
memo file. A system call trace of one memo save and one index build shows the order that
makes this true."""
import os
import random
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from harness import VELDOR, data_file, record, sj

SEED = 8
TRIALS = int(os.environ.get('VELDOR_KILL_TRIALS', '30'))


def cooking_file(n):
    return data_file([record([b'DISH%d' % (n * 100 + r) + b'D' * 300, b'CAT%d' % (r % 7),
                              b'ID%d' % r, b'BODY ' * 50]) for r in range(100)])


def memo_entries(path, prefix='COOK'):
    """The memos the memo file holds, by (data file, slot), through its directory."""
    name = os.path.join(path, prefix + 'MEMO.VLD')
    if not os.path.exists(name):
        return {}
    with open(name, 'rb') as f:
        data = f.read()
    memos = {}
    for f_no in range(100):
        if 2 * f_no + 2 > len(data):
            break
        block = int.from_bytes(data[2 * f_no:2 * f_no + 2], 'little', signed=True)
        if block < 0:
            continue
        start = 1000 + 6000 * block
        assert start + 6000 <= len(data), 'directory names block %d beyond the file' % block
        for slot in range(100):
            entry = data[start + 60 * slot:start + 60 * slot + 60]
            text = entry.split(b'\0', 1)[0]
            if text:
                memos[(f_no, slot)] = text
    return memos


def files_of(path):
    out = {}
    for name in os.listdir(path):
        if 'IDX' in name:
            with open(os.path.join(path, name), 'rb') as f:
                out[name] = f.read()
    return out


def run_killed(argv, keys, delay):
    """Runs veldor with keys on standard input and SIGKILLs it after delay seconds (if it is
    still running). Returns its standard output."""
    with tempfile.TemporaryFile() as out:
        proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=out, stderr=subprocess.DEVNULL)
        try:
            proc.stdin.write(keys)
            proc.stdin.close()
        except BrokenPipeError:
            pass
        try:
            proc.wait(timeout=delay)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        out.seek(0)
        return out.read()


class KillTest(unittest.TestCase):

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='veldor-kill-') + '/'

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def timed_clean_run(self, path, keys):
        start = time.monotonic()
        subprocess.run([VELDOR, '-P' + path], input=keys, capture_output=True, timeout=120)
        return time.monotonic() - start

    def test_kill_during_index_build(self):
        earlier = os.path.join(self.dir, 'earlier') + '/'
        os.mkdir(earlier)
        for n in range(3):
            with open(earlier + 'COOK%04d.VLD' % n, 'wb') as f:
                f.write(cooking_file(n))
        self.timed_clean_run(earlier, b'5\r5\r1\r2\rG\rM\rQ\rY\r')
        older = files_of(earlier)
        self.assertEqual(sorted(older), ['COOKIDX1.VLD', 'COOKIDX2.VLD'])
        for n in range(3, 12):  # more data: the new index files differ from the earlier ones
            with open(earlier + 'COOK%04d.VLD' % n, 'wb') as f:
                f.write(cooking_file(n))
        keys = b'5\rY\rM\rQ\rY\r'  # the stale index files are rebuilt on entry
        newer_dir = os.path.join(self.dir, 'newer') + '/'
        shutil.copytree(earlier, newer_dir)
        duration = self.timed_clean_run(newer_dir, keys)
        newer = files_of(newer_dir)
        self.assertEqual(sorted(newer), sorted(older))
        self.assertNotEqual(newer, older)

        rng = random.Random(SEED)
        outcomes = {'earlier': 0, 'new': 0, 'absent': 0}
        for trial in range(TRIALS):
            path = os.path.join(self.dir, 'trial%d' % trial) + '/'
            shutil.copytree(earlier, path)
            run_killed([VELDOR, '-P' + path], keys, rng.uniform(0, duration))
            for name, data in files_of(path).items():
                if name.startswith('.'):
                    continue  # a stray temporary, which the next build removes
                if data == older[name]:
                    outcomes['earlier'] += 1
                elif data == newer[name]:
                    outcomes['new'] += 1
                else:
                    self.fail('trial %d: %s is partial (%d bytes)' % (trial, name, len(data)))
            outcomes['absent'] += sum(1 for n in older if n not in files_of(path))
            shutil.rmtree(path)
        print('\nindex build: %d kills, index files earlier %d, new %d, absent %d, partial 0' %
              (TRIALS, outcomes['earlier'], outcomes['new'], outcomes['absent']))

    def test_kill_during_memo_saves(self):
        for n in range(2):
            with open(self.dir + 'COOK%04d.VLD' % n, 'wb') as f:
                f.write(cooking_file(n))
        # Read all, oldest first; hit k gets the memo K<k>, on data files 0 and 1.
        hits = [1, 2, 101, 3, 102, 4, 150, 5, 6, 199, 7, 8]
        keys = b'5\r3\r' + b''.join(b'%d\rW\rK%03d\rF\r' % (h, h) for h in hits) + b'Q\rY\r'
        clean = os.path.join(self.dir, 'clean') + '/'
        shutil.copytree(self.dir, clean, ignore=shutil.ignore_patterns('clean'))
        duration = self.timed_clean_run(clean, keys)
        self.assertEqual(len(memo_entries(clean)), len(hits))
        prompt = sj('【読出中】')

        rng = random.Random(SEED)
        returned_total = 0
        for trial in range(TRIALS):
            path = os.path.join(self.dir, 'trial%d' % trial) + '/'
            os.mkdir(path)
            for n in range(2):
                shutil.copy(self.dir + 'COOK%04d.VLD' % n, path)
            out = run_killed([VELDOR, '-P' + path], keys, rng.uniform(0, duration))
            memos = memo_entries(path)
            texts = set(memos.values())
            for h in hits:
                echo = out.find(b'K%03d\n' % h)
                # The save returned when the reader's prompt came after the memo's Return.
                if echo >= 0 and out.find(prompt, echo) >= 0:
                    returned_total += 1
                    self.assertIn(b'K%03d' % h, texts, 'trial %d: memo of hit %d lost' % (trial, h))
            shutil.rmtree(path)
        print('\nmemo saves: %d kills, %d saves had returned, 0 lost' % (TRIALS, returned_total))


def trace(path, keys):
    """The system calls of one run, as strace writes them."""
    out = os.path.join(path, '.trace')
    subprocess.run(['strace', '-f', '-qq', '-o', out, '-e',
                    'trace=openat,flock,pread64,pwrite64,write,fsync,fdatasync,rename,renameat,'
                    'renameat2,close,unlink,unlinkat',
                    VELDOR, '-P' + path], input=keys, capture_output=True, timeout=120)
    with open(out) as f:
        lines = f.read().splitlines()
    os.remove(out)
    return [re.sub(r'^\d+\s+', '', line) for line in lines]


def calls_on(lines, name_pattern):
    """The calls made on descriptors opened on names matching name_pattern, as short
    words, in order, with the renames of such names and the flushes of directories."""
    fds, dirs, out = set(), set(), []
    for line in lines:
        m = re.match(r'openat\(AT_FDCWD, "([^"]*)", ([A-Z_|]+)(?:, \w+)?\) = (\d+)', line)
        if m:
            if re.search(name_pattern, m.group(1)):
                fds.add(m.group(3))
                out.append('create' if 'O_EXCL' in m.group(2) else 'open')
            elif 'O_DIRECTORY' in m.group(2):
                dirs.add(m.group(3))
            continue
        m = re.match(r'(\w+)\((\d+)[,)](.*)', line)
        if m and m.group(2) in dirs:
            if m.group(1) in ('fsync', 'fdatasync'):
                out.append('flush directory')
            elif m.group(1) == 'close':
                dirs.discard(m.group(2))
        elif m and m.group(2) in fds:
            call, rest = m.group(1), m.group(3)
            if call == 'flock':
                out.append('unlock' if 'LOCK_UN' in rest else 'lock')
            elif call in ('pread64', 'pwrite64'):
                size = re.search(r', (\d+), (\d+)\) = ', line)
                what = 'dir' if size and size.group(2) == '0' else 'block'
                out.append(('read ' if call == 'pread64' else 'write ') + what)
            elif call == 'write':
                out.append('write')
            elif call in ('fsync', 'fdatasync'):
                out.append('flush')
            elif call == 'close':
                out.append('close')
                fds.discard(m.group(2))
        elif line.startswith('rename') and re.search(name_pattern, line):
            out.append('rename')
    return out


@unittest.skipUnless(shutil.which('strace'), 'strace is not installed')
class TraceTest(unittest.TestCase):

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='veldor-trace-') + '/'
        for n in range(2):
            with open(self.dir + 'COOK%04d.VLD' % n, 'wb') as f:
                f.write(cooking_file(n))

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_memo_save_order(self):
        subprocess.run([VELDOR, '-P' + self.dir], input=b'5\r3\r1\rW\rFIRST\rQ\rY\r',
                       capture_output=True, timeout=60)
        # A save into data file 0's block, then the first memo of data file 1: a new block.
        calls = calls_on(trace(self.dir, b'5\r3\r2\rW\rOLD\rF\r101\rW\rNEW\rQ\rY\r'), r'MEMO\.VLD$')
        saves = [c for c in ' '.join(calls).split('open ') if c.startswith('lock')]
        self.assertEqual(len(saves), 2, calls)
        self.assertEqual(saves[0].split(), ['lock', 'read', 'dir', 'read', 'block', 'write',
                                            'block', 'flush', 'unlock', 'close'])
        self.assertEqual(saves[1].split(), ['lock', 'read', 'dir', 'write', 'block', 'flush',
                                            'write', 'dir', 'flush', 'unlock', 'close'])

    def test_index_build_order(self):
        calls = calls_on(trace(self.dir, b'5\r5\r1\rG\rM\rQ\rY\r'), r'COOKIDX1\.VLD')
        build = calls[calls.index('create'):]
        # Created exclusively, written, flushed, closed, renamed, the directory flushed.
        writes = build.count('write')
        self.assertGreater(writes, 0)
        self.assertEqual(build[:writes + 5],
                         ['create'] + ['write'] * writes +
                         ['flush', 'close', 'rename', 'flush directory'], calls)


if __name__ == '__main__':
    unittest.main()
