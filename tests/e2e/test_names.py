"""Names are only names: a data directory and a capture file whose names hold spaces,
quotes, shell metacharacters or bytes beyond ASCII work as plain paths. Memo and index
files land in that directory, the capture file under exactly its name, and nothing a
shell would make of the names ever happens."""
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import VELDOR, sj
from test_kills import cooking_file

NAMES = [
    b'with spaces  and  tabs\t',
    b'it\'s "quoted" \\back\\',
    b'$(touch PWNED); `touch PWNED` | touch PWNED & > PWNED * ? [a]',
    b'-Pdash -x',
    'データ ＶＬＤ'.encode('utf-8'),
    b'\xff\xfe\x81 not utf-8',
    b'~ %s %n %d',
]


class NamesTest(unittest.TestCase):

    def test_odd_names_are_plain_paths(self):
        for name in NAMES:
            with self.subTest(name=name):
                parent = tempfile.mkdtemp(prefix='veldor-names-').encode()
                try:
                    self.check(parent, name)
                finally:
                    shutil.rmtree(parent, ignore_errors=True)

    def check(self, parent, name):
        data = os.path.join(parent, name)
        os.mkdir(data)
        with open(os.path.join(data, b'COOK0000.VLD'), 'wb') as f:
            f.write(cooking_file(0))
        capture = os.path.join(parent, name + b'.txt')
        # A memo, an index build, a search that uses the index, then quit.
        keys = b'5\r3\r1\rW\rNOTE\rS\r5\r1\rG\rS\r1\r1\rDISH1\rG\rQ\rY\r'
        proc = subprocess.run([VELDOR, b'-P' + data, capture], input=keys, capture_output=True,
                              timeout=60, cwd=parent)
        self.assertEqual(proc.returncode, 0, proc.stderr[-2000:])
        self.assertEqual(sorted(os.listdir(parent)), sorted([name, name + b'.txt']))
        self.assertEqual(sorted(os.listdir(data)),
                         [b'COOK0000.VLD', b'COOKIDX1.VLD', b'COOKMEMO.VLD'])
        with open(capture, 'rb') as f:
            captured = f.read()
        self.assertIn(b'DISH1', captured)
        self.assertIn(b'INDEX ', proc.stdout)  # the search read the index file
        self.assertIn(sj('MEMO：NOTE'), captured)
        # The same directory named without its final "/" and with it.
        again = subprocess.run([VELDOR, b'-P' + data + b'/'], input=b'5\r3\r1\rQ\rY\r',
                               capture_output=True, timeout=60, cwd=parent)
        self.assertEqual(again.returncode, 0)
        self.assertIn(sj('MEMO：NOTE'), again.stdout)

    def test_long_paths_are_never_cut(self):
        parent = tempfile.mkdtemp(prefix='veldor-names-').encode()
        try:
            data = os.path.join(parent, *[b'd%03d' % i + b'x' * 200 for i in range(12)])
            os.makedirs(data)
            with open(os.path.join(data, b'COOK0000.VLD'), 'wb') as f:
                f.write(cooking_file(0))
            capture = os.path.join(data, b'c' * 200 + b'.txt')
            proc = subprocess.run([VELDOR, b'-P' + data, capture],
                                  input=b'5\r3\r1\rW\rNOTE\rQ\rY\r', capture_output=True,
                                  timeout=60, cwd=parent)
            self.assertGreater(len(capture), 2600)
            self.assertEqual(proc.returncode, 0, proc.stderr[-2000:])
            self.assertEqual(sorted(os.listdir(data)),
                             [b'COOK0000.VLD', b'COOKMEMO.VLD', b'c' * 200 + b'.txt'])
            with open(capture, 'rb') as f:
                self.assertIn(sj('MEMO：NOTE'), f.read())
        finally:
            shutil.rmtree(parent, ignore_errors=True)


if __name__ == '__main__':
    unittest.main()
