"""veldor-data check on memo and index files: files the program wrote pass, and each way
such a file can be damaged is reported by name."""
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import DATA_TOOL, VELDOR
from test_kills import cooking_file


def directory(entries):
    d = bytearray(b'\xff' * 1000)
    for f, block in entries.items():
        d[2 * f:2 * f + 2] = block.to_bytes(2, 'little', signed=True)
    return bytes(d)


def block(memos):
    b = bytearray(6000)
    for slot, text in memos.items():
        b[60 * slot:60 * slot + len(text)] = text
    return bytes(b)


class StoreCheckTest(unittest.TestCase):

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='veldor-check-') + '/'
        with open(self.dir + 'COOK0000.VLD', 'wb') as f:
            f.write(cooking_file(0))

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def check(self):
        r = subprocess.run([DATA_TOOL, 'check', self.dir], capture_output=True)
        return r.returncode, r.stdout.decode('latin-1')

    def test_files_the_program_wrote_pass(self):
        subprocess.run([VELDOR, '-P' + self.dir], input=b'5\r3\r1\rW\rNOTE\rS\r5\r1\r2\rG\rQ\rY\r',
                       capture_output=True, timeout=60, check=True)
        self.assertEqual(sorted(os.listdir(self.dir)),
                         ['COOK0000.VLD', 'COOKIDX1.VLD', 'COOKIDX2.VLD', 'COOKMEMO.VLD'])
        # The index lines are compared with the data files too; the fixture's categories
        # (CAT0 to CAT6) are no code names, which is warned about, one warning a name.
        status, report = self.check()
        lines = report.splitlines()
        self.assertEqual(status, 0)
        self.assertEqual(lines[-2:], ['3 memo and index files checked, 0 faults',
                                      '1 data files checked, 0 with faults, 0 faults, 7 warnings'])
        self.assertEqual([line for line in lines[:-2] if ': warning: ' not in line],
                         [line for line in lines if line.startswith('the cooking category names are ')])
        self.assertEqual(len(lines), 10)

    def test_damage_is_reported(self):
        good_index = b'100\r\n' + b'X\r\n' * 100
        cases = [
            ('COOKMEMO.VLD', b'\xff' * 999, 'memo directory cut short'),
            ('COOKMEMO.VLD', directory({0: 0}) + block({}) + b'x',
             'memo file ends inside a block'),
            ('COOKMEMO.VLD', directory({0: 1}) + block({}),
             'data file 0 names block 1, beyond the file'),
            ('COOKMEMO.VLD', directory({0: 0, 5: 0}) + block({}),
             'data files 0 and 5 name block 0'),
            ('COOKMEMO.VLD', directory({0: 0, 300: 0}) + block({}), 'directory entry 300 holds 0'),
            ('COOKMEMO.VLD', directory({0: 0}) + block({3: b'M' * 60}),
             'data file 0 slot 3: memo longer than 58 bytes'),
            ('cookidx1.vld', good_index[:-2], 'index file ends inside a line'),
            ('COOKIDX1.VLD', good_index[:-3], '99 lines for 100 records'),
            ('COOKIDX2.VLD', b'200\r\n' + b'X\r\n' * 200,
             'stale: made for 200 records, the database holds 100'),
            ('COOKIDX3.VLD', b'\r\n' + b'X\r\n' * 100, 'first line is not a record count'),
            ('COOKIDX1.VLD', good_index.replace(b'X\r\n', b'X\n', 1), 'bare CR or LF'),
            ('COOKIDX1.VLD', good_index.replace(b'X', b'Y' * 1001, 1),
             'line longer than 1000 bytes'),
            ('COOKIDX1.VLD', good_index.replace(b'X', b'\x1a', 1), 'end-of-file mark 0x1A'),
        ]
        for name, data, fault in cases:
            with self.subTest(fault=fault):
                with open(self.dir + name, 'wb') as f:
                    f.write(data)
                status, report = self.check()
                os.remove(self.dir + name)
                self.assertEqual(status, 1)
                self.assertIn('%s: %s\n' % (name, fault), report)


if __name__ == '__main__':
    unittest.main()
