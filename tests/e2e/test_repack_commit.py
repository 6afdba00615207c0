"""A pack replaces data files, memo file and index files together or not at all. The test
build's fault hook stops a repack at each of its steps in turn (as SIGKILL does, and as a
power cut does, losing what was not flushed), and a file-size limit stops it at every 4 KB;
after each stop the next writing command finishes or drops the change, and the directory
must then be exactly the old catalogue or exactly the new one, memos and index files
included. Around it: the lock a pack holds against the program and other packs, and what
the other commands do while a repack is unfinished."""
import fcntl
import os
import re
import resource
import shutil
import signal
import subprocess
import tempfile
import threading
import unittest

from harness import DATA_TOOL, VELDOR, run, sj
from test_kills import memo_entries

BUILD_TITLE_AND_CATEGORY_INDEXES = '5\r5\r1\r2\rG\r'
TIMEOUT = 60
READER_PROMPT = '【読出中】  コマンド(M,S,F,N,R,B,C,W,H,Q)='


def dish(title):
    return '%s\n和\nID\n本文 %s\n--\n' % (title, title)


# 101 records: data file 0 full, data file 1 with one. The new source inserts one record
# at the top and drops the last, so every record moves one slot on and the last of file 0
# moves into file 1; the categories stay as they were.
OLD = ''.join(dish('料理%03d' % n) for n in range(101))
NEW = dish('新しい料理') + ''.join(dish('料理%03d' % n) for n in range(100))
# Memos written in the program on the old catalogue: (hit of read-all oldest first, text).
MEMOS = [(1, 'FIRST'), (50, 'MIDDLE'), (100, 'LAST0')]
NEW_MEMOS = {(0, 1): b'FIRST', (0, 50): b'MIDDLE', (1, 0): b'LAST0'}


def tool(*args, **kw):
    return subprocess.run([DATA_TOOL, *args], capture_output=True, timeout=TIMEOUT, **kw)


def snapshot(path):
    """Every entry of the directory, hidden ones included, by name."""
    files = {}
    for name in sorted(os.listdir(path)):
        with open(os.path.join(path, name), 'rb') as f:
            files[name] = f.read()
    return files


class RepackCommitTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix='veldor-commit-')
        cls.sources = {}
        for name, text in (('old', OLD), ('new', NEW)):
            cls.sources[name] = os.path.join(cls.work, name + '.txt')
            with open(cls.sources[name], 'w', encoding='utf-8') as f:
                f.write(text)
        cls.old_dir = os.path.join(cls.work, 'old') + '/'
        os.mkdir(cls.old_dir)
        assert tool('pack', '--db', 'cooking', cls.sources['old'], '-o', cls.old_dir).returncode == 0
        for hit, text in MEMOS:
            run('5\r3\r%d\rW\r%s\r' % (hit, text), cls.old_dir)
        run(BUILD_TITLE_AND_CATEGORY_INDEXES, cls.old_dir)
        cls.old = snapshot(cls.old_dir)
        assert {'COOK0000.VLD', 'COOK0001.VLD', 'COOKMEMO.VLD', 'COOKIDX1.VLD',
                'COOKIDX2.VLD'} == set(cls.old), sorted(cls.old)
        new_dir = cls.copy_of_old()
        r = cls.pack_new(new_dir)
        assert r.returncode == 0, r.stderr
        cls.new = snapshot(new_dir)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    @classmethod
    def copy_of_old(cls):
        path = tempfile.mkdtemp(prefix='case-', dir=cls.work) + '/'
        for name, data in cls.old.items():
            with open(path + name, 'wb') as f:
                f.write(data)
        return path

    @classmethod
    def pack_new(cls, path, env=None, preexec_fn=None):
        return tool('pack', '--db', 'cooking', cls.sources['new'], '-o', path, env=env,
                    preexec_fn=preexec_fn)

    def test_the_new_catalogue_keeps_every_memo_on_its_record(self):
        self.assertEqual(memo_entries(self.old_dir), {(0, 0): b'FIRST', (0, 49): b'MIDDLE',
                                                      (0, 99): b'LAST0'})
        new_dir = tempfile.mkdtemp(prefix='case-', dir=self.work) + '/'
        for name, data in self.new.items():
            with open(new_dir + name, 'wb') as f:
                f.write(data)
        self.assertEqual(memo_entries(new_dir), NEW_MEMOS)
        # The titles moved: the index of them is rebuilt in the same commit (check
        # compares it with the data files).
        self.assertNotEqual(self.new['COOKIDX1.VLD'], self.old['COOKIDX1.VLD'])
        self.assertEqual(self.new['COOKIDX2.VLD'], self.old['COOKIDX2.VLD'])  # still matches
        self.assertEqual(tool('check', new_dir).returncode, 0)

    def sweep(self, loses_unflushed):
        """Stops the pack at step 1, 2, ... until one runs through; returns the steps."""
        states = {'old': 0, 'new': 0}
        step = 1
        while True:
            path = self.copy_of_old()
            env = dict(os.environ, VELDOR_STOP_AT=str(step))
            if loses_unflushed:
                env['VELDOR_STOP_LOSES_UNFLUSHED'] = '1'
            stopped = self.pack_new(path, env=env)
            done = stopped.returncode == 0
            if not done:
                self.assertEqual(stopped.returncode, -9, stopped.stderr)  # SIGKILL
                finish = tool('pack', '-o', path)
                self.assertEqual(finish.returncode, 0, finish.stderr)
            after = snapshot(path)
            with self.subTest(step=step):
                self.assertIn(after, (self.old, self.new),
                              'step %d: %s' % (step, sorted(after)))
            states['old' if after == self.old else 'new'] += 1
            shutil.rmtree(path)
            if done:
                return step, states
            step += 1

    def test_a_pack_stopped_at_any_step_leaves_the_old_or_the_new_catalogue(self):
        steps, states = self.sweep(loses_unflushed=False)
        self.assertGreater(states['old'], 5)
        self.assertGreater(states['new'], 5)
        print('\nstopped at each of %d steps: %s' % (steps, states))

    def test_a_power_cut_at_any_step_leaves_the_old_or_the_new_catalogue(self):
        steps, states = self.sweep(loses_unflushed=True)
        self.assertGreater(states['new'], 5)
        print('\npower cut at each of %d steps: %s' % (steps, states))

    def test_signals_wait_for_the_end_of_the_commit(self):
        """SIGTERM, SIGINT and SIGPIPE at each step: outside the commit they end the pack at
        once (the old files stay), inside it they wait until it is done (the new files).
        No repack record is ever left behind."""
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGPIPE):
            step, states = 1, {'old': 0, 'new': 0}
            while True:
                path = self.copy_of_old()
                r = self.pack_new(path, env=dict(os.environ, VELDOR_STOP_AT=str(step),
                                                 VELDOR_STOP_SIGNAL=str(int(sig))))
                visible = {n: d for n, d in snapshot(path).items() if not n.startswith('.')}
                with self.subTest(signal=sig.name, step=step):
                    self.assertIn(r.returncode, (-sig, 0), r.stderr)
                    self.assertIn(visible, (self.old, self.new))
                if r.returncode == 0:
                    break
                states['old' if visible == self.old else 'new'] += 1
                shutil.rmtree(path)
                step += 1
            self.assertGreater(states['new'], 5)
            print('\n%s at each of %d steps: %s' % (sig.name, step - 1, states))

    def test_a_damaged_repack_record_is_never_acted_on(self):
        path = self.copy_of_old()
        with open(path + 'REPACK.VLD', 'w') as f:
            f.write('veldor-data repack record 1\nrename .x COOK0000.VLD\n')  # no end line
        r = tool('pack', '-o', path)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b'REPACK.VLD: a repack was cut short, but its record cannot be used (it '
                      b'does not end with the line "end"); nothing done', r.stderr)
        r = tool('check', path)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b'REPACK.VLD: it does not end with the line "end"', r.stdout)
        self.assertEqual(self.pack_new(path).returncode, 1)
        self.assertEqual({n: d for n, d in snapshot(path).items() if n != 'REPACK.VLD'}, self.old)

    def test_a_pack_waits_for_the_directory_lock_and_says_so_once(self):
        path = self.copy_of_old()
        held = os.open(path, os.O_RDONLY | os.O_DIRECTORY)
        fcntl.flock(held, fcntl.LOCK_EX)  # as an index build of the program holds it
        pack = subprocess.Popen([DATA_TOOL, 'pack', '--db', 'cooking', self.sources['new'], '-o',
                                 path], stderr=subprocess.PIPE)
        said = pack.stderr.readline()
        self.assertEqual(said, b'veldor-data: waiting for %s, which another program is using\n'
                         % path.encode())
        self.assertEqual(snapshot(path), self.old)  # it waits before it reads or writes
        os.close(held)
        rest = pack.stderr.read()
        self.assertEqual(pack.wait(timeout=TIMEOUT), 0, rest)
        self.assertNotIn(b'waiting', rest)
        self.assertEqual(snapshot(path), self.new)

    def test_a_file_size_limit_at_every_4_kb(self):
        limit = 4096
        while True:
            path = self.copy_of_old()

            def limit_file_size(limit=limit):
                resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
            r = self.pack_new(path, preexec_fn=limit_file_size)
            with self.subTest(limit=limit):
                if r.returncode != 0:
                    self.assertEqual(r.returncode, 1, r.stderr)
                    self.assertIn(b'File too large', r.stderr)
                    self.assertEqual(snapshot(path), self.old)
                else:
                    self.assertEqual(snapshot(path), self.new)
            shutil.rmtree(path)
            if r.returncode == 0:
                break
            limit += 4096
        print('\nfile-size limits 4 KB to %d KB: %d refused with the old catalogue kept'
              % (limit // 1024, limit // 4096 - 1))

    def test_an_unfinished_repack_is_reported_until_a_writing_command_finishes_it(self):
        step = 1
        while True:  # the first step at which the record is in place
            path = self.copy_of_old()
            r = self.pack_new(path, env=dict(os.environ, VELDOR_STOP_AT=str(step)))
            self.assertEqual(r.returncode, -9, 'ran through before its record was in place')
            if os.path.exists(path + 'REPACK.VLD'):
                break
            shutil.rmtree(path)
            step += 1
        finishes = b'"veldor-data pack -o %s" finishes it' % path.encode()
        for args in (['unpack', '--db', 'cooking', path],
                     ['search', '--db', 'cooking', '--keyword', 'x', path],
                     ['export', '--db', 'cooking', path]):
            with self.subTest(command=args[0]):
                r = tool(*args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(b'a repack was cut short there (REPACK.VLD); ' + finishes, r.stderr)
                self.assertEqual(r.stdout, b'')
        r = tool('check', path)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b'REPACK.VLD: a repack was cut short; ' + finishes, r.stdout)
        # The program reads on, but writes neither a memo nor an index file.
        before = snapshot(path)
        screen = run('5\r3\r2\rW\rNOT SAVED\rk\r', path).stdout
        self.assertIn(sj('料理001'), screen)
        self.assertIn(sj('\nディスクへ書き込めません.\n'), screen)
        run(BUILD_TITLE_AND_CATEGORY_INDEXES, path)
        self.assertEqual(snapshot(path), before)

        r = tool('pack', '-o', path)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(b'finished the repack that was cut short', r.stderr)
        self.assertEqual(snapshot(path), self.new)
        self.assertEqual(tool('check', path).returncode, 0)

    def test_a_reader_that_closes_the_pipe_leaves_the_old_or_the_new_catalogue(self):
        path = self.copy_of_old()
        shell = subprocess.run(
            ['sh', '-c', '"$0" pack --db cooking "$1" -o "$2" 2>&1 | head -1', DATA_TOOL,
             self.sources['new'], path], capture_output=True, timeout=TIMEOUT)
        self.assertEqual(shell.stdout.count(b'\n'), 1)
        self.assertEqual(tool('pack', '-o', path).returncode, 0)
        self.assertIn(snapshot(path), (self.old, self.new))

    def test_a_memo_typed_after_a_pack_replaced_its_data_file_is_not_written(self):
        path = self.copy_of_old()
        program = subprocess.Popen([VELDOR, '-P' + path], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        program.stdin.write(b'5\r3\r1\r')  # the reader on 料理000 at [0000]
        program.stdin.flush()
        shown = b''
        while sj(READER_PROMPT) not in shown:
            chunk = os.read(program.stdout.fileno(), 65536)
            self.assertTrue(chunk, 'the program ended early')
            shown += chunk
        self.assertIn(sj('料理000'), shown)
        self.assertEqual(self.pack_new(path).returncode, 0)
        rest, _ = program.communicate(sj('W\rLATE\rk\r'), timeout=TIMEOUT)
        self.assertIn(sj('\nディスクへ書き込めません.\n'), rest)
        # Shown again from the top, read afresh: slot 0 now holds the new record.
        self.assertIn(sj('新しい料理'), rest)
        self.assertEqual(memo_entries(path), NEW_MEMOS)

    def test_packs_and_index_builds_at_once_take_turns(self):
        """Two packs of different sources, and the program building its index files, over
        and over on one directory: each pack ends with status 0, the directory always
        holds one of the two catalogues whole, and every index file matches it."""
        path = self.copy_of_old()
        sources = [self.sources['old'], self.sources['new']]
        for round_ in range(40):
            procs = [subprocess.Popen([DATA_TOOL, 'pack', '--db', 'cooking', src, '-o', path],
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                     for src in sources]
            builder = threading.Thread(target=run, args=(BUILD_TITLE_AND_CATEGORY_INDEXES, path))
            builder.start()
            for p in procs:
                _, err = p.communicate(timeout=TIMEOUT)
                self.assertEqual(p.returncode, 0, err)
                self.assertLessEqual(err.count(b'waiting for'), 1, err)
            builder.join()
            with self.subTest(round=round_):
                data = {n: d for n, d in snapshot(path).items() if n.startswith('COOK0')}
                self.assertIn(data, ({n: self.old[n] for n in data}, {n: self.new[n] for n in data}))
                r = tool('check', path)
                self.assertEqual(r.returncode, 0, r.stdout)
                self.assertEqual([n for n in os.listdir(path) if n.startswith('.')], [])
            sources.reverse()

    @unittest.skipUnless(shutil.which('strace'), 'strace is not installed')
    def test_the_order_of_flushes_and_renames(self):
        """What the fault hook cannot lose, directory changes, in the order that makes any
        prefix of them safe: the new files flushed; the record flushed, put in place and the
        directory flushed; the stale index removed and the directory flushed; the files
        renamed into place and the directory flushed; the record removed and the directory
        flushed."""
        path = self.copy_of_old()
        out = os.path.join(self.work, 'pack.trace')
        subprocess.run(['strace', '-f', '-qq', '-o', out, '-e',
                        'trace=openat,fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat,close',
                        DATA_TOOL, 'pack', '--db', 'cooking', self.sources['new'], '-o', path],
                       capture_output=True, timeout=TIMEOUT)
        with open(out) as f:
            lines = [re.sub(r'^\d+\s+', '', line) for line in f.read().splitlines()]
        names, events = {}, []
        for line in lines:
            line = re.sub(r'\.\d+\.pack', '.N.pack', line.replace(path, ''))
            m = re.match(r'openat\(AT_FDCWD, "([^"]*)".*\) = (\d+)', line)
            if m:
                names[m.group(2)] = m.group(1) or 'directory'
            elif re.match(r'f(data)?sync\((\d+)\)', line):
                events.append('flush ' + names.get(re.match(r'\w+\((\d+)', line).group(1), '?'))
            elif line.startswith('rename'):
                events.append('rename %s %s' % tuple(re.findall(r'"([^"]*)"', line)))
            elif line.startswith('unlink'):
                events.append('remove ' + re.findall(r'"([^"]*)"', line)[0])
        self.assertEqual(events, [
            'flush .COOK0000.VLD.N.pack', 'flush .COOK0001.VLD.N.pack',
            'flush .COOKIDX1.VLD.N.pack', 'flush .COOKMEMO.VLD.N.pack', 'flush .REPACK.VLD.N.pack',
            'rename .REPACK.VLD.N.pack REPACK.VLD', 'flush directory',
            'rename .COOK0000.VLD.N.pack COOK0000.VLD', 'rename .COOK0001.VLD.N.pack COOK0001.VLD',
            'rename .COOKIDX1.VLD.N.pack COOKIDX1.VLD',
            'rename .COOKMEMO.VLD.N.pack COOKMEMO.VLD', 'flush directory',
            'remove REPACK.VLD', 'flush directory'])


if __name__ == '__main__':
    unittest.main()
