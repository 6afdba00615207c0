"""No screen waits for a key that can never come: the same sessions are cut short after
every byte of their keys, so that the input ends at every screen, prompt, pause and
half-typed answer they pass, and each run must end by itself with status 0 (a guard of
some seconds catches a program that waits or spins instead)."""
import concurrent.futures
import os
import resource
import shutil
import subprocess
import tempfile
import unittest

from harness import VELDOR
from test_kills import cooking_file, data_file, record

GUARD = 20  # seconds; generous, for loaded machines: only a hang comes near it


def movies_file(n):
    return data_file([record([b'TITLE%d' % r, b'ORIG', b'DRAMA', b'DIR', b'CAST', b'STAFF',
                              b'19%02d' % (r % 100), b'JP', b'100', b'CO', b'VHS', b'NOTE', b'ID',
                              b'', b'', b'', b'BODY'] + [b'LINE %d' % i for i in range(30)])
                      for r in range(100)])


# Sessions over the movies and the cooking: field search with a code list and a range,
# a search without hits and its pause, the result list, the reader's pages and memo entry,
# read-all both ways, the keyword search, the index menu and build, help screens, the
# stale-index question, the quit question answered N, and a full disk at a memo save.
SESSIONS = [
    ('movies', b'1\r1\r1\rTITLE1\r3\r1,2\r\r7\r1950-1990\rG\r2\rN\rN\rN\rB\rH\rF\rS\rQ\rN\rM'
               b'\rQ\rY\r'),
    ('movies', b'1\r1\r1\rNOTHING\rG\r\rS\r4\rBODY\rG\r1\rS\r5\rH\r1\r7\rG\rM\rQ\rY\r'),
    ('cooking', b'5\rY\r3\r1\rW\r\x83\x81\x83\x82\r\rN\rF\rM\r5\r2\r2\rR\rW\rTEXT\rC\rQ\rY\r'),
    ('full', b'5\r3\r1\rW\rFULL\rk\rS\r5\r1\rG\rk\rQ\rY\r'),
]


def prepare(kind, path):
    if kind == 'movies':
        for n in (0, 1):
            with open(os.path.join(path, 'MOVI%04d.VLD' % n), 'wb') as f:
                f.write(movies_file(n))
    else:
        with open(os.path.join(path, 'COOK0000.VLD'), 'wb') as f:
            f.write(cooking_file(0))
        with open(os.path.join(path, 'COOKIDX1.VLD'), 'wb') as f:
            f.write(b'500\r\nSTALE\r\n')  # asks the update question


def run_cut(kind, keys):
    """Runs the session with keys (cut short); returns a fault text or None."""
    path = tempfile.mkdtemp(prefix='veldor-cut-')
    try:
        prepare(kind, path)
        limit = None
        if kind == 'full':  # the memo file and the index file cannot grow past 4000 bytes
            def limit():
                resource.setrlimit(resource.RLIMIT_FSIZE, (4000, 4000))
        try:
            proc = subprocess.run([VELDOR, '-P' + path], input=keys, capture_output=True,
                                  timeout=GUARD, preexec_fn=limit)
        except subprocess.TimeoutExpired:
            return 'still waiting after %d s' % GUARD
        if proc.returncode != 0 or b'Sanitizer' in proc.stderr or b'runtime error' in proc.stderr:
            return 'status %d %r' % (proc.returncode, proc.stderr[-500:])
        return None
    finally:
        shutil.rmtree(path, ignore_errors=True)


class PromptEndingsTest(unittest.TestCase):

    def test_input_ending_anywhere_ends_the_program(self):
        cuts = [(kind, keys[:n]) for kind, keys in SESSIONS for n in range(len(keys) + 1)]
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            faults = list(pool.map(lambda c: run_cut(*c), cuts))
        failed = [(cut, fault) for cut, fault in zip(cuts, faults) if fault]
        print('\ninput ended at %d points, %d runs failed' % (len(cuts), len(failed)))
        self.assertEqual(failed[:5], [])


if __name__ == '__main__':
    unittest.main()
