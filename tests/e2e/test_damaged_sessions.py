"""Random key streams over damaged data directories: truncated files, headers pointing
past the end, records without terminators, records of 50000 bytes and more, binary
garbage, control bytes and escape sequences, memo and index files of the wrong size, names
differing only in case, and FIFOs, sockets, devices and symbolic links (to a file outside,
dangling ones) where the program's files belong; some sessions run with a file size limit,
as on a disk that fills up. No session may end by a signal, hang, trip a sanitizer, change
the file behind a link, or send the terminal a control byte of a file's. The seed is fixed,
so a failure repeats; VELDOR_SESSIONS raises the number of sessions for a longer run,
VELDOR_SEED changes the seed."""
import os
import random
import resource
import socket
import subprocess
import tempfile
import shutil
import unittest

from harness import VELDOR, data_file

SEED = int(os.environ.get('VELDOR_SEED', '20261220'))
SESSIONS = int(os.environ.get('VELDOR_SESSIONS', '40'))
TIME_LIMIT = 30  # seconds a session may take before it counts as hung

PREFIXES = ['MOVI', 'MUS_', 'BOOK', 'TAMB', 'COOK', 'ZATU']
# Sequences a terminal would act on: the alternate screen, line drawing, a window title.
ESCAPES = [b'\x1b[?1049h', b'\x1b(0', b'\x1b]0;T\x07', b'\x1b[2J\x0e\x7f']
VICTIM = b'a file of the user\'s, outside the data directory\n'
FORBIDDEN = b'\x1b\x07\x0e\x0f\x7f'  # no output byte of these may come from a file
HEAD_LINES = [17, 9, 12, 12, 3, 3]


def record(rng, db, serial):
    lines = []
    for i in range(HEAD_LINES[db]):
        lines.append(rng.choice([b'T%d' % serial, b'1990/05', b'', b'\x83\x81\x83\x82',
                                 b'DRAMA,SF', b'A/B/C', b'\x81\x40x\x81\x40', b'-5'] +
                                ESCAPES))
    lines += [b'BODY %d' % i for i in range(rng.randrange(0, 40))]
    return b''.join(line + b'\r\n' for line in lines) + b'--\r\n'


def damage(rng, data):
    """One of the ways a data file is damaged."""
    kind = rng.randrange(9)
    if kind == 0:  # truncated, perhaps inside the header
        return data[:rng.randrange(0, len(data))]
    if kind == 1:  # slots pointing past the end, at -1, into the header
        b = bytearray(data)
        for _ in range(rng.randrange(1, 20)):
            slot = rng.randrange(100)
            b[slot * 8:slot * 8 + 8] = rng.choice([b' 9999999', b'       0', b'      10',
                                                   b'-2147483', b'99999999', b'        '])
        return bytes(b)
    if kind == 2:  # terminators gone
        return data.replace(b'--\r\n', b'xx\r\n')
    if kind == 3:  # a record of 50000 bytes and more, in one line or in many
        big = rng.choice([b'L' * rng.randrange(50000, 70000),
                          b'line\r\n' * rng.randrange(9000, 12000)])
        return data_file([big + b'--\r\n', b'T1\r\n--\r\n'])
    if kind == 4:  # binary garbage
        return bytes(rng.randrange(256) for _ in range(rng.randrange(0, 5000)))
    if kind == 5:  # bare CR and LF, end-of-file marks, NUL bytes
        b = bytearray(data)
        for _ in range(rng.randrange(1, 50)):
            b[rng.randrange(len(b))] = rng.choice([0x0D, 0x0A, 0x1A, 0x00, 0x81])
        return bytes(b)
    if kind == 6:  # lone lead bytes at line ends
        return data.replace(b'\r\n', b'\x81\r\n', rng.randrange(1, 100))
    if kind == 7:  # control bytes anywhere
        b = bytearray(data)
        for _ in range(rng.randrange(1, 50)):
            b[rng.randrange(len(b))] = rng.choice(b'\x1b\x07\x0e\x0f\x7f\x01\x08\x0c')
        return bytes(b)
    return data


def make_hostile(rng, path, name, outside):
    """Something that is no regular file of the data directory under one of its names."""
    target = os.path.join(path, name)
    if os.path.lexists(target):
        os.remove(target)
    kind = rng.randrange(6)
    if kind == 0:
        os.mkfifo(target)
    elif kind == 1:
        fifo = os.path.join(outside, 'fifo%d' % rng.randrange(10 ** 9))
        os.mkfifo(fifo)
        os.symlink(fifo, target)
    elif kind == 2:
        os.symlink(rng.choice(['/dev/zero', '/dev/null', '/dev/full']), target)
    elif kind == 3:
        s = socket.socket(socket.AF_UNIX)
        try:
            s.bind(target)
        except OSError:  # a path too long for a socket: a FIFO instead
            os.mkfifo(target)
        s.close()
    elif kind == 4:
        os.symlink(os.path.join(outside, 'victim'), target)
    else:
        os.symlink(os.path.join(outside, 'made-through-a-link'), target)


def make_directory(rng, path, outside):
    for db in range(6):
        numbers = rng.sample(range(100), rng.randrange(0, 3))
        for n in numbers:
            data = data_file([record(rng, db, n * 100 + r) for r in range(rng.randrange(0, 100))])
            if rng.random() < 0.6:
                data = damage(rng, data)
            name = '%s%04d.VLD' % (PREFIXES[db], n)
            if rng.random() < 0.2:
                name = name.lower()
            with open(os.path.join(path, name), 'wb') as f:
                f.write(data)
            if rng.random() < 0.15:  # the same name in another case
                with open(os.path.join(path, name.swapcase()), 'wb') as f:
                    f.write(damage(rng, data))
        if rng.random() < 0.4:  # a memo file of the wrong size or with wild entries
            size = rng.choice([0, 1, 999, 1000, 1001, 4000, 7000, 13001])
            memo = bytearray(rng.randrange(256) for _ in range(size))
            if size >= 1000 and rng.random() < 0.5:
                memo[0:200] = bytes([0xFF, 0xFF] * 100)
                for f in numbers:
                    memo[f * 2:f * 2 + 2] = rng.choice([b'\x00\x00', b'\x05\x00', b'\xff\x7f'])
            name = PREFIXES[db] + 'MEMO.VLD'
            with open(os.path.join(path, rng.choice([name, name.lower()])), 'wb') as f:
                f.write(bytes(memo))
        if rng.random() < 0.4:  # index files: wrong counts, garbage, too few lines
            for field in rng.sample(range(1, 10), 2):
                body = rng.choice([b'', b'100\r\n', b'%d\r\nA\r\n' % (100 * len(numbers)),
                                   bytes(rng.randrange(256) for _ in range(300)),
                                   b'%d\r\n' % (100 * len(numbers)) + b'X' * 3000 + b'\r\n'])
                name = '%sIDX%X.VLD' % (PREFIXES[db], field)
                with open(os.path.join(path, rng.choice([name, name.lower()])), 'wb') as f:
                    f.write(body)
    if rng.random() < 0.1:  # a directory where a data file belongs
        name = os.path.join(path, 'cook%04d.vld' % rng.randrange(100))
        if not os.path.exists(name):
            os.mkdir(name)
    for _ in range(rng.choice([0, 0, 1, 3])):  # FIFOs, sockets, devices and links
        prefix = rng.choice(PREFIXES)
        name = rng.choice([prefix + 'MEMO.VLD', '%sIDX%X.VLD' % (prefix, rng.randrange(1, 10)),
                           '%s%04d.VLD' % (prefix, rng.randrange(3))])
        make_hostile(rng, path, name, outside)


TOKENS = [b'1', b'2', b'3', b'4', b'5', b'6', b'7', b'9', b'10', b'14', b'20', b'0', b'99',
          b'N', b'B', b'F', b'S', b'M', b'W', b'G', b'H', b'R', b'C', b'Y', b'Q\rN', b'',
          b'1-', b'-1990', b'\x82\x50', b'\x82\x6d', b'A,B', b'\x83\x81\x83\x82', b'x' * 70,
          b'\x7f', b'\x1b[A', b'\x1bOP', b'\x81', b'\xff', b'\x00']


# Walks into the screens that read the damaged files, before the random keys take over.
SCENARIOS = [
    b'2\r1\r\r\r\rN\rN\rB\r',             # read all, newest first; a record, its pages
    b'3\r1\rW\rMEMO\r2\rW\r\x83\x81\r',    # read all, oldest first; memos written
    b'1\r1\rT\rG\r1\r',                       # field search on the first field
    b'1\r2\r1\rG\r',                           # a field from a code list
    b'4\rBODY\rG\r1\r',                        # keyword search over the whole text
    b'5\r1\r2\r3\rG\rM\r',                   # index build of three fields
    b'1\r1\rT\r7\r1980-\rG\r',               # a criterion and a range
]


def key_stream(rng):
    keys = [rng.choice([b'1', b'2', b'3', b'4', b'5', b'6']) + b'\r',
            rng.choice([b'', b'Y\r', b'N\r']) + rng.choice(SCENARIOS)]
    for _ in range(rng.randrange(5, 80)):
        keys.append(rng.choice(TOKENS) + rng.choice([b'\r', b'\r', b'\n', b'\r\n', b'']))
    return b''.join(keys)


def stray_bytes(output):
    """Bytes a terminal would act on that are none of the program's own sequences (erase
    the display, cursor up); keys typed are echoed, but none of these is among them."""
    for own in (b'\x1b[2J', b'\x1b[A'):
        output = output.replace(own, b'')
    return sorted(set(c for c in output if c in FORBIDDEN))


def read(path):
    with open(path, 'rb') as f:
        return f.read()


class DamagedSessionsTest(unittest.TestCase):

    def test_random_sessions(self):
        rng = random.Random(SEED)
        failures = []
        for n in range(SESSIONS):
            path = tempfile.mkdtemp(prefix='veldor-damaged-')
            outside = tempfile.mkdtemp(prefix='veldor-outside-')
            with open(os.path.join(outside, 'victim'), 'wb') as f:
                f.write(VICTIM)
            try:
                make_directory(rng, path, outside)
                keys = key_stream(rng)
                limit = None
                if rng.random() < 0.2:  # a disk that fills up: files stop growing
                    size = rng.choice([0, 1000, 7000, 20000])

                    def limit(size=size):
                        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
                try:
                    proc = subprocess.run([VELDOR, '-P' + path], input=keys, capture_output=True,
                                          timeout=TIME_LIMIT, preexec_fn=limit)
                except subprocess.TimeoutExpired:
                    failures.append((n, 'hung', keys, b''))
                    continue
                stderr = proc.stderr
                if proc.returncode < 0 or proc.returncode >= 128:
                    failures.append((n, 'status %d' % proc.returncode, keys, stderr))
                elif b'Sanitizer' in stderr or b'runtime error' in stderr:
                    failures.append((n, 'sanitizer', keys, stderr))
                elif proc.returncode not in (0, 1):
                    failures.append((n, 'status %d' % proc.returncode, keys, stderr))
                elif stray_bytes(proc.stdout):
                    failures.append((n, 'control bytes %r' % stray_bytes(proc.stdout), keys, b''))
                elif (read(os.path.join(outside, 'victim')) != VICTIM or
                      os.path.exists(os.path.join(outside, 'made-through-a-link'))):
                    failures.append((n, 'written through a link', keys, b''))
            finally:
                shutil.rmtree(path, ignore_errors=True)
                shutil.rmtree(outside, ignore_errors=True)
        print('\nsessions run: %d, failures: %d' % (SESSIONS, len(failures)))
        for n, what, keys, stderr in failures[:3]:
            print('session %d: %s\nkeys %r\n%s' % (n, what, keys, stderr[-3000:].decode('latin-1')))
        self.assertEqual(failures, [])


if __name__ == '__main__':
    unittest.main()
