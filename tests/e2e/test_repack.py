"""Packing again into a directory the program has used: index files that no longer match
the data files are rebuilt as the index menu builds them (and check reports one that does
not match), and memos go with their records or the pack refuses, writing nothing."""
import os
import re
import subprocess
import unittest

from harness import DATA_TOOL, VeldorTest, run, sj
from test_kills import memo_entries

BUILD_TITLE_AND_CATEGORY_INDEXES = '5\r5\r1\r2\rG\r'
EMPTY_RESULT = '該当するデータはありません'


def dish(title, category='和', body='本文'):
    return '%s\n%s\nID\n%s\n--\n' % (title, category, body)


def serials(stdout):
    return [m.decode() for m in re.findall(rb'\[(\d{4})\]\n', stdout)]


class RepackTest(VeldorTest):

    def pack(self, text, *options):
        src = os.path.join(self.data.path, '.source.txt')
        with open(src, 'w', encoding='utf-8') as f:
            f.write(text)
        r = subprocess.run([DATA_TOOL, 'pack', '--db', 'cooking', *options, src, '-o',
                            self.data.path], capture_output=True, timeout=60)
        os.remove(src)
        return r

    def check(self):
        return subprocess.run([DATA_TOOL, 'check', self.data.path], capture_output=True,
                              timeout=60)

    def snapshot(self):
        return {name: self.data.read(name) for name in os.listdir(self.data.path)}

    def title_search(self, title):
        """Serials of the field search on the dish name."""
        return serials(run('5\r1\r1\r%s\r\r' % title, self.data.path).stdout)

    def write_memo(self, hit, text):
        """Writes a memo on the hit-th record of the list of all records, oldest first."""
        run('5\r3\r%d\rW\r%s\r' % (hit, text), self.data.path)

    def test_a_renamed_record_is_found_by_its_new_name_after_a_repack(self):
        self.assertEqual(self.pack(dish('肉じゃが') + dish('茶碗蒸し')).returncode, 0)
        run(BUILD_TITLE_AND_CATEGORY_INDEXES, self.data.path)
        self.assertTrue(self.data.exists('COOKIDX1.VLD') and self.data.exists('COOKIDX2.VLD'))
        self.assertEqual(self.title_search('茶碗蒸し'), ['0001'])  # through the index

        r = self.pack(dish('肉じゃが') + dish('卵豆腐'))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(b'COOKIDX1.VLD: rebuilt from the new data files, as the old one no longer '
                      b'matched them', r.stderr)
        self.assertNotIn(b'COOKIDX2', r.stderr)  # the categories did not change
        self.assertEqual(self.title_search('卵豆腐'), ['0001'])
        self.assertEqual(self.title_search('茶碗蒸し'), [])
        r = self.check()
        self.assertEqual(r.returncode, 0, r.stdout)
        # What the repack wrote is what the index menu builds from the new data files.
        rebuilt = self.data.read('COOKIDX1.VLD')
        os.remove(os.path.join(self.data.path, 'COOKIDX1.VLD'))
        run('5\r5\r1\rG\r', self.data.path)
        self.assertEqual(self.data.read('COOKIDX1.VLD'), rebuilt)

    def test_check_compares_the_index_lines_with_the_data_files(self):
        self.pack(dish('肉じゃが') + dish('茶碗蒸し'))
        run(BUILD_TITLE_AND_CATEGORY_INDEXES, self.data.path)
        self.assertEqual(self.check().returncode, 0)
        # The data file changed behind the index's back: same length, same record count.
        data = self.data.read('COOK0000.VLD')
        self.data.write('COOK0000.VLD', data.replace(sj('茶碗蒸し'), sj('茶碗蒸ス')))
        r = self.check()
        self.assertEqual(r.returncode, 1)
        self.assertIn(b'COOKIDX1.VLD: 1 lines differ from field line 1 of their records (the '
                      b'first: line 3, for [0001]); stale: delete it and build it again', r.stdout)
        self.assertNotIn(b'COOKIDX2.VLD:', r.stdout)

    def test_memos_go_with_their_records(self):
        self.pack(dish('肉じゃが') + dish('茶碗蒸し') + dish('卵豆腐'))
        self.write_memo(2, 'だしを多めに')
        self.write_memo(3, '冷やして')
        self.assertEqual(memo_entries(self.data.path),
                         {(0, 1): sj('だしを多めに'), (0, 2): sj('冷やして')})
        # Files replaced keep their permissions (a memo file shared by a group, say).
        os.chmod(self.data.path + 'COOKMEMO.VLD', 0o660)
        os.chmod(self.data.path + 'COOK0000.VLD', 0o640)
        # A record inserted at the top: both memos move one slot down with their records.
        r = self.pack(dish('親子丼') + dish('肉じゃが') + dish('茶碗蒸し') + dish('卵豆腐'))
        for name, mode in (('COOKMEMO.VLD', 0o660), ('COOK0000.VLD', 0o640)):
            self.assertEqual(os.stat(self.data.path + name).st_mode & 0o777, mode, name)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn('COOKMEMO.VLD: the memo "だしを多めに" moves from [0001] to [0002] with its '
                      'record'.encode(), r.stderr)
        self.assertEqual(memo_entries(self.data.path),
                         {(0, 2): sj('だしを多めに'), (0, 3): sj('冷やして')})
        reader = run('5\r3\r3\r', self.data.path).stdout
        self.assertIn(sj('料理：茶碗蒸し'), reader)
        self.assertIn(sj('MEMO：だしを多めに'), reader)
        # The same source again: nothing moves, nothing is said about memos.
        r = self.pack(dish('親子丼') + dish('肉じゃが') + dish('茶碗蒸し') + dish('卵豆腐'))
        self.assertEqual(r.returncode, 0)
        self.assertNotIn(b'MEMO', r.stderr)
        self.assertEqual(self.check().returncode, 0)

    def test_a_memo_whose_record_changed_stops_the_pack_unless_dropped(self):
        self.pack(dish('肉じゃが') + dish('茶碗蒸し'))
        self.write_memo(2, 'だしを多めに')
        run(BUILD_TITLE_AND_CATEGORY_INDEXES, self.data.path)
        before = self.snapshot()
        changed = dish('肉じゃが') + dish('茶碗蒸し', body='具は海老と銀杏')
        r = self.pack(changed)
        self.assertEqual(r.returncode, 1)
        self.assertIn('COOKMEMO.VLD: the memo "だしを多めに" of [0001]: its record (茶碗蒸し) is not '
                      'in the new data files unchanged\n'.encode(), r.stderr)
        self.assertIn(b'COOKMEMO.VLD: 1 memos cannot go with their records; refused, nothing '
                      b'written (--drop-memos drops them)', r.stderr)
        self.assertEqual(self.snapshot(), before)

        r = self.pack(changed, '--drop-memos')
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn('COOKMEMO.VLD: dropped: the memo "だしを多めに" of [0001]'.encode(), r.stderr)
        self.assertEqual(memo_entries(self.data.path), {})
        self.assertNotEqual(self.data.read('COOK0000.VLD'), before['COOK0000.VLD'])
        self.assertEqual(self.data.read('COOKIDX1.VLD'), before['COOKIDX1.VLD'])  # titles kept

    def test_memos_of_a_data_file_that_is_gone_are_not_given_to_new_records(self):
        self.pack(dish('肉じゃが'), '--first', '1')
        self.write_memo(1, '二度目')
        os.remove(os.path.join(self.data.path, 'COOK0001.VLD'))
        r = self.pack(dish('親子丼'), '--first', '1')
        self.assertEqual(r.returncode, 1)
        self.assertIn('the memo "二度目" of [0100]: there was no record there'.encode(), r.stderr)
        self.assertFalse(self.data.exists('COOK0001.VLD'))

    def test_a_memo_moves_to_another_data_file_only_onto_a_free_place(self):
        # Record B moves from file 0 to file 1, whose slot 0 already has a memo of its own
        # on an equal record: B's memo takes the next place with the same bytes.
        self.pack(dish('A') + dish('B'))
        self.pack(dish('B') + dish('B'), '--first', '1')
        self.write_memo(2, 'ZERO-ONE')   # [0001], record B
        self.write_memo(101, 'ONE-ZERO')  # [0100], record B
        r = self.pack(dish('A') + dish('C'))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(memo_entries(self.data.path),
                         {(1, 0): b'ONE-ZERO', (1, 1): b'ZERO-ONE'})
        self.assertEqual(self.check().returncode, 0)

    def test_a_new_memo_block_is_numbered_as_the_program_numbers_it(self):
        # Data file 5's entry names block 1, past the end of the file: a new block takes the
        # number after the largest entry (2), never one another data file's entry holds.
        self.pack(''.join(dish('料理%03d' % n) for n in range(100)))
        self.write_memo(100, 'MOVES')  # [0099], which the pack moves to [0100]
        memo = bytearray(self.data.read('COOKMEMO.VLD'))
        self.assertEqual(len(memo), 7000)
        memo[10:12] = (1).to_bytes(2, 'little')
        self.data.write('COOKMEMO.VLD', bytes(memo))
        r = self.pack(dish('新しい料理') + ''.join(dish('料理%03d' % n) for n in range(100)))
        self.assertEqual(r.returncode, 0, r.stderr)
        data = self.data.read('COOKMEMO.VLD')
        entries = [int.from_bytes(data[2 * f:2 * f + 2], 'little', signed=True) for f in range(6)]
        self.assertEqual(entries, [0, 2, -1, -1, -1, 1])
        self.assertEqual(len(data), 1000 + 3 * 6000)
        self.assertEqual(memo_entries(self.data.path), {(1, 0): b'MOVES'})
        r = self.check()
        self.assertNotIn(b'name block', r.stdout)


if __name__ == '__main__':
    unittest.main()
