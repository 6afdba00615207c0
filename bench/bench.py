#!/usr/bin/env python3
"""Full-scale benchmark of veldor against command-line peers.

Each group of commands is timed by hyperfine in several rounds; every round runs each
command of the group a few times, so the commands alternate over the whole measurement
and a change of machine load hits all of them. The rounds' times are merged; the table
gives the median, the interquartile range and the ratio of our median to each peer's.
Before timing, every command runs once on its own: its exit status, its hit count and its
peak resident memory (GNU time) are recorded, and a case of ours
that does not run to a clean end is left out of the timing and reported.

usage: bench.py --build DIR --root DIR [--quick] [--seed N] [--results FILE] [--docs FILE]"""
import argparse
import datetime
import json
import os
import re
import shlex
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile

import cases
import words

RSS_LIMIT_KB = 4 * 1024
# Peak RSS moves by a few hundred KB from run to run (which shared pages get touched); the
# median of a few runs is taken, and "the same at 10 and 100 files" allows that much.
RSS_RUNS = 3
RSS_SAME_KB = 256
SCALES = (10, 30, 100)
RUN_TIMEOUT = 120  # seconds for one untimed run; a case that takes longer is broken
GNU_TIME = '/usr/bin/time'
# Where a peer whose output must not go to /dev/null writes it (in the work directory, the
# directory every command runs in).
PEER_OUT = 'peer-output.txt'


def sjis(text):
    return text.encode('cp932')


class Cmd:
    """One timed command. Ours reads keys from a file; a peer is a shell command line."""

    def __init__(self, label, shell, ours=False, prepare=None, expect=None, data=None,
                 argv=None, keys=None, loops=None, env=None):
        self.label = label
        self.shell = shell
        self.loops = loops        # ours: the loop set it runs (VELDOR_LOOPS or as chosen)
        self.env = env            # ours: the environment variables set for it
        self.argv = argv          # ours: the program and its arguments
        self.keys = keys          # ours: the file of keys on standard input
        self.ours = ours
        self.prepare = prepare
        self.expect = expect      # bytes our output must hold (proof the right path ran)
        self.data = data          # data directory, for the checks after an index build
        self.status = None
        self.rss_kb = None        # median peak RSS of the untimed runs
        self.rss_runs = []
        self.matches = None
        self.problem = None
        self.times = []
        self.instructions = None  # callgrind count (scaling cases)


class Word:
    """A keyword case: its tag, the loose and exact keywords (text), and the hit counts the
    literal algorithm gives (bench-helper literal-counts): loose and exact with characters
    walked, and the same finding terms at any byte."""

    def __init__(self, tag, loose, exact, drawn=False, classic=False):
        self.tag = tag
        self.loose = loose
        self.exact = exact
        self.drawn = drawn        # drawn from the data at random
        self.classic = classic    # one of the four words measured since the first runs
        self.literal = None       # (loose, exact, loose at any byte, exact at any byte)


class Group:
    def __init__(self, name, cmds, word=None):
        self.name = name
        self.cmds = cmds
        self.word = word          # the keyword case of a keyword search group

    def cmd(self, label):
        for c in self.cmds:
            if c.label == label:
                return c
        return None


class Bench:
    def __init__(self, a):
        self.build = os.path.abspath(a.build)
        self.root = os.path.abspath(a.root)
        self.quick = a.quick
        # timed runs: rounds of a few runs of each command, warm-up runs before the first
        self.rounds, self.runs, self.warmup = (2, 2, 1) if a.quick else (20, 5, 3)
        # the groups of the drawn words: fewer rounds each, there are many of them
        self.drawn_rounds = 1 if a.quick else 8
        self.drawn_count = min(cases.DRAWN_WORDS, 8) if a.quick else cases.DRAWN_WORDS
        self.seed = a.seed if a.seed is not None else int.from_bytes(os.urandom(4), 'big')
        self.words = []
        self.veldor = os.path.join(self.build, 'veldor')
        self.tool = os.path.join(self.build, 'veldor-data')
        self.full = os.path.join(self.root, 'full')
        self.work = os.path.join(self.root, 'work')
        self.keys = os.path.join(self.root, 'keys')
        self.helper = os.path.join(self.build, 'bench-helper')
        self.floor_program = os.path.join(self.build, 'start-floor')
        self.notes = []
        self.groups = []
        self.micro = {}           # text_bench throughput by loop set
        # The loop set every case of ours is measured with: the one the program chooses
        # (the table names it).
        self.chosen = self.loop_set({})
        self.kinds = [self.chosen]

    def loop_set(self, env):
        """The loop set the program chooses under env (bench-helper asks the dispatcher)."""
        try:
            out = subprocess.run([self.helper, 'loops'], capture_output=True, text=True,
                                 env=dict(os.environ, **env), timeout=60)
        except OSError:
            return 'unknown'
        return out.stdout.strip() or 'unknown'

    def label_for(self, label, kind):
        return label if kind == self.chosen else '%s [%s]' % (label, kind)

    # ---- preparation (untimed) ----------------------------------------------------

    def link_dir(self, name, prefixes, files=100, fresh=False):
        """A directory of hard links to data files of the full set (no copies)."""
        path = os.path.join(self.root, name)
        if fresh and os.path.isdir(path):
            shutil.rmtree(path)
        os.makedirs(path, exist_ok=True)
        for entry in sorted(os.listdir(self.full)):
            m = re.fullmatch(r'([A-Z_]{4})(\d{4})\.VLD', entry.upper())
            if not m or m.group(1) not in prefixes or int(m.group(2)) >= files:
                continue
            target = os.path.join(path, entry)
            if not os.path.exists(target):
                os.link(os.path.join(self.full, entry), target)
        return path

    def key_file(self, name, text):
        path = os.path.join(self.keys, name + '.keys')
        with open(path, 'wb') as f:
            f.write(sjis(text))
        return path

    def ours(self, label, keys_name, keys_text, data, expect=None, prepare=None, kind=None):
        """Our program on one loop set (as chosen when kind is None)."""
        kind = kind or self.chosen
        keys = self.key_file(keys_name, keys_text)
        env = {} if kind == self.chosen else {'VELDOR_LOOPS': kind}
        shell = '%s%s -P%s/ < %s > /dev/null' % (
            ''.join('%s=%s ' % item for item in env.items()), shlex.quote(self.veldor),
            shlex.quote(data), shlex.quote(keys))
        return Cmd(self.label_for(label, kind), shell, ours=True, prepare=prepare, expect=expect,
                   data=data, argv=[self.veldor, '-P' + data + '/'], keys=keys, loops=kind, env=env)

    def ours_each(self, *args, **kwargs):
        """The same case of ours on every loop set measured."""
        return [self.ours(*args, kind=kind, **kwargs) for kind in self.kinds]

    def start_floor(self, data):
        """The floor under our start-up: a program linked as ours that does nothing, and one
        that only reads the directory (shown beside ls -l, not judged)."""
        if not os.access(self.floor_program, os.X_OK):
            self.notes.append('start-floor is not built: no floor under the start-up')
            return []
        exe = shlex.quote(self.floor_program)
        return [Cmd('static program, nothing', '%s nothing' % exe),
                Cmd('static program, reads the directory',
                    '%s list %s > /dev/null' % (exe, shlex.quote(data)))]

    def movie_files(self, data):
        return shlex.quote(data) + '/MOVI00[0-9][0-9].VLD'

    def index_files(self, data):
        return sorted(e for e in os.listdir(data) if re.fullmatch(r'MOVIIDX[1-9A-D]\.VLD', e.upper()))

    def current_indexes(self, data):
        """How many movie index files carry the directory's current record count."""
        count = 100 * sum(1 for e in os.listdir(data) if re.fullmatch(r'MOVI\d{4}\.VLD', e.upper()))
        current = 0
        for name in self.index_files(data):
            with open(os.path.join(data, name), 'rb') as f:
                if f.readline().strip() == str(count).encode():
                    current += 1
        return current

    def build_indexes(self, data):
        """Builds every movie index file of a directory afresh, by driving the program."""
        for name in self.index_files(data):
            os.remove(os.path.join(data, name))
        keys = self.key_file('build-once', cases.build_all_indexes())
        with open(keys, 'rb') as k:
            subprocess.run([self.veldor, '-P' + data + '/'], stdin=k, stdout=subprocess.DEVNULL,
                           cwd=self.work, timeout=RUN_TIMEOUT)
        return len(self.index_files(data)) == 13

    def make_sqlite(self, path):
        """Loads the movie records into an FTS5 table with the trigram tokenizer."""
        if os.path.exists(path):
            return True
        out = subprocess.run([self.tool, 'unpack', '--db', 'movies', self.full],
                             capture_output=True, timeout=RUN_TIMEOUT)
        if out.returncode != 0:
            self.notes.append('veldor-data unpack failed; the sqlite peer is left out')
            return False
        rows = []
        lines = []
        for line in out.stdout.decode('utf-8', 'replace').split('\n'):
            if line.startswith('--'):
                fields = (lines + [''] * 13)[:13]
                rows.append(fields[:13] + ['\n'.join(lines[13:])])
                lines = []
            else:
                lines.append(line)
        temp = path + '.tmp'
        if os.path.exists(temp):
            os.remove(temp)
        db = sqlite3.connect(temp)
        db.execute("CREATE VIRTUAL TABLE movies USING fts5(title, original, genre, director, "
                   "cast_names, staff, year, country, runtime, company, media, remarks, "
                   "registrant, body, tokenize='trigram')")
        db.executemany('INSERT INTO movies VALUES (%s)' % ','.join('?' * 14), rows)
        db.commit()
        db.close()
        os.rename(temp, path)
        return True

    def absent_word(self):
        for word in cases.ABSENT_WORDS:
            pattern = sjis(word)
            found = False
            for entry in os.listdir(self.full):
                if entry.upper().startswith('MOVI'):
                    with open(os.path.join(self.full, entry), 'rb') as f:
                        if pattern in f.read():
                            found = True
                            break
            if not found:
                return word
        return None

    def pattern_file(self, name, word):
        path = os.path.join(self.root, name + '.sjis')
        with open(path, 'wb') as f:
            f.write(sjis(word))
        return path

    def prepare(self):
        for d in (self.work, self.keys):
            os.makedirs(d, exist_ok=True)
        all_prefixes = ('MOVI', 'MUS_', 'BOOK', 'TAMB', 'COOK', 'ZATU')
        full = self.full
        files = self.movie_files(full)
        kw = cases.KATAKANA_WORD
        rg = 'rg -E shift_jis -i -F -c -e %s ' + files
        # GNU grep whose standard output is /dev/null (as hyperfine gives it) stops at a
        # file's first match, so -c would read only the first buffer of most files: its
        # counts go to a file instead, and the run reads every file to its end.
        grep_count = 'LC_ALL=C grep -c -F -f %s %s' + ' > ' + shlex.quote(PEER_OUT)
        search_line = sjis('全件検索中')
        seq_line = sjis('通常検索中')
        index_line = sjis('INDEX 検索中')
        quit_line = sjis('よろしいですか')

        # The grep floor: grep of a string that occurs nowhere, the cost of reading the files.
        absent = self.absent_word()
        floor_cmds = []
        if absent is None:
            self.notes.append('no candidate string is absent from the data; no grep floor')
        else:
            floor = self.pattern_file('absent', absent)
            floor_cmds = [Cmd('grep floor', grep_count % (floor, files))]

        # 1. the keyword search, loose and exact, against ripgrep and grep of the same
        # bytes, a group for each word: the fixed words (the first four also beside rg on one
        # core and the grep floor), then the words drawn from the data
        self.words = self.keyword_words(full)
        for w in self.words:
            pat = self.pattern_file('exact-' + w.tag, w.exact)
            cmds = (self.ours_each('veldor loose %s' % w.tag, 'loose-' + w.tag,
                                   cases.keyword_search(w.loose, True), full, expect=search_line)
                    + self.ours_each('veldor exact %s' % w.tag, 'exact-' + w.tag,
                                     cases.keyword_search(w.exact, False), full, expect=search_line)
                    + [Cmd('rg %s' % w.tag, rg % shlex.quote(w.loose))])
            if w.classic:
                cmds.append(Cmd('rg -j1 %s' % w.tag, (rg % shlex.quote(w.loose)).replace('rg ', 'rg -j1 ', 1)))
            cmds.append(Cmd('grep %s' % w.tag, grep_count % (pat, files)))
            if w.classic:
                cmds += floor_cmds
            name = ('1w. keyword search, drawn word %s "%s"' if w.drawn
                    else '1. keyword search, %s word "%s"') % (w.tag, w.loose)
            self.groups.append(Group(name, cmds, word=w))

        # 2. sequential field searches, beside the fixed part of every search (start-up and
        # quit) and the grep floor
        self.groups.append(Group('2. sequential field search (no index files)',
            self.ours_each('veldor seq title', 'seq-title', cases.title_search(kw), full,
                           expect=seq_line)
            + self.ours_each('veldor seq 3 criteria', 'seq-three', cases.three_criteria_search(),
                             full, expect=seq_line)
            + self.ours_each('veldor seq every year', 'seq-years',
                             cases.year_search(*cases.EVERY_YEAR), full, expect=seq_line)
            + self.ours_each('veldor start-up', 'quit', cases.QUIT, full, expect=quit_line)
            + floor_cmds))

        # 3. index searches against sqlite FTS5 trigram
        indexed = self.link_dir('indexed', all_prefixes)
        if not self.build_indexes(indexed):
            self.notes.append('the index files could not be built; index searches left out')
        else:
            db = os.path.join(self.root, 'movies.sqlite')
            have_sqlite = shutil.which('sqlite3') and self.make_sqlite(db)
            for tag, keys, sql in (('title', cases.title_search(kw), cases.SQL_TITLE),
                                   ('3 criteria', cases.three_criteria_search(), cases.SQL_THREE)):
                cmds = self.ours_each('veldor index %s' % tag, 'idx-' + tag.replace(' ', '-'), keys,
                                      indexed, expect=index_line)
                if have_sqlite:
                    cmds.append(Cmd('sqlite3 fts5 %s' % tag, 'sqlite3 %s %s' % (db, shlex.quote(sql))))
                self.groups.append(Group('3. index search, %s' % tag, cmds))

        # 4. building every index file, and the rebuild of stale ones
        building = self.link_dir('building', all_prefixes)
        rebuild = self.link_dir('rebuild', all_prefixes)
        stale = os.path.join(self.root, 'stale-indexes')
        if self.index_files(indexed):
            os.makedirs(stale, exist_ok=True)
            for name in self.index_files(indexed):
                with open(os.path.join(indexed, name), 'rb') as f:
                    body = f.read()
                # the same lines under a record count that no longer holds
                with open(os.path.join(stale, name), 'wb') as f:
                    f.write(b'1' + body[body.index(b'\r\n'):])
        remove = 'rm -f %s/MOVIIDX?.VLD' % shlex.quote(building)
        restore = 'cp %s/MOVIIDX?.VLD %s/' % (shlex.quote(stale), shlex.quote(rebuild))
        self.groups.append(Group('4. index building',
            self.ours_each('veldor build 13 indexes', 'build-all', cases.build_all_indexes(),
                           building, prepare=remove)
            + self.ours_each('veldor stale rebuild', 'rebuild', cases.stale_rebuild(), rebuild,
                             prepare=restore)))

        # 5. start-up to the first prompt and quit with 600 data files
        count = sum(1 for e in os.listdir(full) if e.upper().endswith('.VLD'))
        self.groups.append(Group('5. start-up and quit, %d data files' % count,
            self.ours_each('veldor start-up', 'quit', cases.QUIT, full, expect=quit_line)
            + [Cmd('ls -l', 'ls -l %s > /dev/null' % shlex.quote(full))]
            + self.start_floor(full)))

        # 6. read-all newest first, and paging through the result list
        self.groups.append(Group('6. read-all newest first',
            self.ours_each('veldor read-all', 'read-all', cases.read_newest(), full)
            + self.ours_each('veldor read-all + %d pages' % cases.PAGES, 'read-all-pages',
                             cases.read_newest(cases.PAGES), full)))

        # 7. scaling: the loose and sequential searches at 10, 30 and 100 movie files, all in
        # one group so that the sizes alternate like the commands of any other group
        scaled = []
        for n in SCALES:
            d = self.link_dir('scale-%d' % n, ('MOVI',), files=n)
            scaled += (
                self.ours_each('start-up @%d' % n, 'quit', cases.QUIT, d)
                + self.ours_each('loose katakana @%d' % n, 'loose-katakana',
                                 cases.keyword_search(kw, True), d, expect=search_line)
                + self.ours_each('seq title @%d' % n, 'seq-title', cases.title_search(kw), d,
                                 expect=seq_line)
                + self.ours_each('seq 3 criteria @%d' % n, 'seq-three',
                                 cases.three_criteria_search(), d, expect=seq_line)
                + self.ours_each('seq every year @%d' % n, 'seq-years',
                                 cases.year_search(*cases.EVERY_YEAR), d, expect=seq_line))
        self.groups.append(Group('7. scaling, %s movie data files' % ', '.join(map(str, SCALES)),
                                 scaled))

        # 8. the same searches from the command line (veldor-data search), beside the
        # program's: every hit printed, and the first 20 (the program's first page)
        def cli(label, data, args):
            argv = [self.tool, 'search', '--db', 'movies'] + args + [data]
            return Cmd(label, ' '.join(shlex.quote(a) for a in argv) + ' > /dev/null', argv=argv)

        command_line = [('8a. command line, sequential title search', 'seq title', full,
                         cases.title_search(kw), 'seq-title', seq_line, ['--title', kw]),
                        ('8c. command line, loose keyword search', 'loose katakana', full,
                         cases.keyword_search(kw, True), 'loose-katakana', search_line,
                         ['--keyword', kw])]
        if self.index_files(indexed):
            command_line.insert(1, ('8b. command line, index title search', 'index title', indexed,
                                    cases.title_search(kw), 'idx-title', index_line,
                                    ['--title', kw]))
        for name, tag, data, keys, keys_name, expect, args in command_line:
            self.groups.append(Group(name, [
                self.ours('veldor %s' % tag, keys_name, keys, data, expect=expect),
                cli('veldor-data %s' % tag, data, args),
                cli('veldor-data %s, first 20' % tag, data, args + ['--limit', '20']),
            ]))

    def keyword_words(self, data):
        """The keyword cases: the fixed words, then words drawn from the movie records with
        the run's seed; with the literal algorithm's hit counts for each."""
        fixed = [Word(tag, loose, exact, classic=True) for tag, loose, exact in cases.KEYWORDS]
        fixed += [Word(tag, loose, exact) for tag, loose, exact in cases.HARD_WORDS]
        names = sorted(os.path.join(data, e) for e in os.listdir(data)
                       if re.fullmatch(r'MOVI\d{4}\.VLD', e.upper()))
        texts = []
        for name in names:
            with open(name, 'rb') as f:
                texts += words.record_texts(f.read())
        drawn = words.pick_words(texts, self.drawn_count, self.seed, self.fold,
                                 exclude=[sjis(w.loose) for w in fixed] + [sjis(w.exact) for w in fixed])
        if len(drawn) < self.drawn_count:
            self.notes.append('only %d words could be drawn from the data' % len(drawn))
        found = fixed + [Word('w%02d' % (i + 1), w.decode('cp932'), w.decode('cp932'), drawn=True)
                         for i, w in enumerate(drawn)]
        listing = self.pattern_file('words', ''.join('%s\t%s\n' % (w.loose, w.exact) for w in found))
        try:
            out = subprocess.run([self.helper, 'literal-counts', listing] + names,
                                 capture_output=True, text=True, timeout=RUN_TIMEOUT, check=True)
            counts = [tuple(int(n) for n in line.split()) for line in out.stdout.splitlines()]
            if len(counts) != len(found):
                raise ValueError(out.stdout)
            for w, c in zip(found, counts):
                w.literal = c
        except (OSError, ValueError, subprocess.SubprocessError) as e:
            self.notes.append('no literal hit counts for the keywords (%s)' % e)
        return found

    def fold(self, draw):
        """The folded forms of words (bytes), by the literal scan of the stored fold rows."""
        listing = os.path.join(self.root, 'fold.sjis')
        with open(listing, 'wb') as f:
            f.write(b''.join(w + b'\n' for w in draw))
        out = subprocess.run([self.helper, 'fold', listing], capture_output=True, text=True,
                             timeout=RUN_TIMEOUT, check=True)
        return [bytes.fromhex(line) for line in out.stdout.split('\n')[:len(draw)]]

    # ---- single checked runs (untimed) -------------------------------------------------

    def run_once(self, c):
        if c.prepare:
            subprocess.run(['sh', '-c', c.prepare], cwd=self.work, check=False)
        with tempfile.TemporaryFile() as out, tempfile.NamedTemporaryFile('r') as usage:
            if c.ours:
                argv = c.argv
                stdin = open(c.keys, 'rb')
            else:
                argv = ['sh', '-c', c.shell.replace(' > /dev/null', '').replace(
                    ' > ' + shlex.quote(PEER_OUT), '')]
                stdin = subprocess.DEVNULL
            # GNU time reports the peak resident set of the program it starts; the figure
            # of a child forked straight from this (large) interpreter would include the
            # interpreter's own pages from before the exec.
            argv = [GNU_TIME, '-f', '%M', '-o', usage.name] + argv
            env = dict(os.environ, **c.env) if c.env else None
            try:
                proc = subprocess.run(argv, stdin=stdin, stdout=out, stderr=subprocess.DEVNULL,
                                      cwd=self.work, timeout=RUN_TIMEOUT, env=env)
            except subprocess.TimeoutExpired:
                c.problem = 'did not end within %d s' % RUN_TIMEOUT
                return
            finally:
                if stdin is not subprocess.DEVNULL:
                    stdin.close()
            c.status = proc.returncode
            figures = re.findall(r'^(\d+)\s*$', usage.read(), re.M)
            if figures:
                c.rss_runs.append(int(figures[-1]))
                c.rss_kb = int(statistics.median(c.rss_runs))
            out.seek(0)
            data = out.read()
        if c.ours:
            if c.status != 0:
                c.problem = 'exit status %d' % c.status
            elif c.expect and c.expect not in data:
                c.problem = 'did not reach "%s"' % c.expect.decode('cp932')
            counts = re.findall(re.escape(sjis('該当数  (')) + rb'(\d+)', data)
            if counts:
                c.matches = int(counts[-1])
            if 'build' in c.label:
                built = self.current_indexes(c.data)
                c.matches = built
                if built != 13 and not c.problem:
                    c.problem = '%d of 13 index files built for the current records' % built
        elif c.label.startswith('veldor-data'):
            c.matches = data.count(b'\n')  # one line a hit
            if c.status not in (0, 1):
                c.problem = 'exit status %d' % c.status
        else:
            numbers = re.findall(rb'(\d+)\s*$', data, re.M)
            if numbers and 'ls' not in c.label:
                c.matches = sum(int(n) for n in numbers)

    # ---- timing ------------------------------------------------------------------------

    def time_group(self, g, rounds, runs, warmup):
        cmds = [c for c in g.cmds if not (c.ours and c.problem)]
        if not cmds:
            return
        with_prepare = any(c.prepare for c in cmds)
        for r in range(rounds):
            with tempfile.NamedTemporaryFile(suffix='.json', delete=False) as f:
                export = f.name
            argv = ['hyperfine', '--style', 'none', '-i', '--runs', str(runs),
                    '--export-json', export]
            if r == 0 and warmup:
                argv += ['--warmup', str(warmup)]
            for c in cmds:
                if with_prepare:
                    argv += ['--prepare', c.prepare or ':']
            for c in cmds:
                argv += ['-n', c.label, c.shell]
            done = subprocess.run(argv, cwd=self.work, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, text=True)
            if done.returncode != 0:
                sys.stderr.write(done.stderr)
                raise SystemExit('hyperfine failed on group "%s"' % g.name)
            with open(export) as f:
                results = json.load(f)['results']
            os.remove(export)
            for c, res in zip(cmds, results):
                c.times += res['times']

    def micro_benchmark(self):
        exe = os.path.join(self.build, 'text_bench')
        if not os.access(exe, os.X_OK):
            self.notes.append('text_bench is not built (Google Benchmark missing?)')
            return
        argv = [exe, '--benchmark_format=json']
        if self.quick:
            argv.append('--benchmark_min_time=0.05')
        for kind in self.kinds:
            env = dict(os.environ) if kind == self.chosen else dict(os.environ, VELDOR_LOOPS=kind)
            out = subprocess.run(argv, capture_output=True, timeout=600, env=env)
            if out.returncode != 0:
                self.notes.append('text_bench failed (%s loops)' % kind)
                continue
            self.micro[kind] = {b['name']: b.get('bytes_per_second')
                                for b in json.loads(out.stdout)['benchmarks']}

    def count_instructions(self):
        """Instructions (callgrind) of the scaling cases: a measure of the work per record
        that no machine load disturbs. Needs valgrind; left out without it."""
        if not shutil.which('valgrind'):
            self.notes.append('valgrind is not installed: no instruction counts')
            return
        # The cases are counted on the chosen set.
        for g in self.groups:
            # the scaling cases, and the command-line searches beside the program's
            if not g.name.startswith(('7.', '8')):
                continue
            for c in g.cmds:
                if (c.problem or c.label.startswith('start-up') or not c.argv
                        or (c.ours and c.loops != self.chosen)):
                    continue
                with open(c.keys or os.devnull, 'rb') as k, tempfile.TemporaryDirectory() as t:
                    done = subprocess.run(['valgrind', '--tool=callgrind',
                                           '--callgrind-out-file=' + os.path.join(t, 'out')] + c.argv,
                                          stdin=k, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                          text=True, cwd=self.work, timeout=600)
                m = re.search(r'Collected : (\d+)', done.stderr)
                if m:
                    c.instructions = int(m.group(1))

    def run(self):
        self.prepare()
        for g in self.groups:
            for c in g.cmds:
                for _ in range(RSS_RUNS):
                    self.run_once(c)
                if c.ours and c.problem:
                    self.notes.append('%s: %s; not timed' % (c.label, c.problem))
        for i, g in enumerate(self.groups):
            print('[%d/%d] %s' % (i + 1, len(self.groups), g.name), file=sys.stderr, flush=True)
            drawn = g.word is not None and g.word.drawn
            self.time_group(g, self.drawn_rounds if drawn else self.rounds, self.runs, self.warmup)
        self.micro_benchmark()
        self.count_instructions()

    # ---- report --------------------------------------------------------------------------

    def targets(self):
        rows = []

        def median(group_prefix, label):
            for g in self.groups:
                if g.name.startswith(group_prefix):
                    c = g.cmd(label)
                    if c and c.times:
                        return statistics.median(c.times)
            return None

        def ratio_row(name, ours, peer, limit):
            if limit is None:  # shown only
                if ours is not None and peer is not None:
                    rows.append((name + ' (shown only)', '%.2f' % (ours / peer), '', 'info'))
                return
            if ours is None or peer is None:
                rows.append((name, 'not measured', '≤ %.2f' % limit, 'MISSING'))
                return
            r = ours / peer
            rows.append((name, figure(r, limit), '≤ %.2f' % limit, 'PASS' if r <= limit else 'FAIL'))

        for kind in self.kinds:
            def ours(group_prefix, label):
                return median(group_prefix, self.label_for(label, kind))
            on = ', %s loops' % kind
            for tag, _, _ in cases.KEYWORDS:
                group = '1. keyword search, %s ' % tag
                loose = ours(group, 'veldor loose %s' % tag)
                exact = ours(group, 'veldor exact %s' % tag)
                ratio_row('loose keyword search (%s) ÷ rg -j1%s' % (tag, on), loose,
                          median(group, 'rg -j1 %s' % tag), None)
                ratio_row('exact keyword search (%s) ÷ grep floor%s' % (tag, on), exact,
                          median(group, 'grep floor'), 1.3)
            rows.extend(self.word_targets(kind))
            for label in ('seq title', 'seq 3 criteria'):
                ratio_row('sequential search (%s) ÷ grep floor%s' % (label[4:], on),
                          ours('2.', 'veldor %s' % label), median('2.', 'grep floor'), 1.1)
            ratio_row('index search (title) ÷ sqlite3 FTS5%s' % on, ours('3.', 'veldor index title'),
                      median('3.', 'sqlite3 fts5 title'), 0.8)
            ratio_row('index search (3 criteria) ÷ sqlite3 FTS5%s' % on,
                      ours('3.', 'veldor index 3 criteria'), median('3.', 'sqlite3 fts5 3 criteria'), 1.5)
            ratio_row('start-up with all data files ÷ ls -l%s' % on, ours('5.', 'veldor start-up'),
                      median('5.', 'ls -l'), 0.2)
            ratio_row('start-up ÷ a static program that only reads the directory%s' % on,
                      ours('5.', 'veldor start-up'),
                      median('5.', 'static program, reads the directory'), 1.15)
        # What any program linked as ours costs here against ls -l: the start-up target's floor.
        for label in ('static program, nothing', 'static program, reads the directory'):
            ratio_row('%s ÷ ls -l' % label, median('5.', label), median('5.', 'ls -l'), None)

        # A search from the command line costs no more than the same search in the program,
        # start-up included: judged on the first 20 hits, the program's first page; printing
        # every hit is shown beside it.
        for prefix, tag in (('8a.', 'seq title'), ('8b.', 'index title'), ('8c.', 'loose katakana')):
            ratio_row('command-line search (%s, first 20 hits) ÷ the program' % tag,
                      median(prefix, 'veldor-data %s, first 20' % tag), median(prefix, 'veldor %s' % tag),
                      1.0)
            every, program = median(prefix, 'veldor-data %s' % tag), median(prefix, 'veldor %s' % tag)
            if every and program:
                rows.append(('command-line search (%s, every hit printed) ÷ the program (shown only)'
                             % tag, '%.2f' % (every / program), '', 'info'))
            group = next((g for g in self.groups if g.name.startswith(prefix)), None)
            counts = [group.cmd(label) for label in ('veldor-data %s, first 20' % tag,
                                                     'veldor-data %s' % tag, 'veldor %s' % tag)] \
                if group else []
            if counts and all(c and c.instructions for c in counts):
                first, every_i, program_i = (c.instructions for c in counts)
                rows.append(('instructions, command-line search (%s) ÷ the program, first 20 / '
                             'every hit (shown only)' % tag,
                             '%.2f / %.2f' % (first / program_i, every_i / program_i), '', 'info'))
        ours_cmds = [c for g in self.groups for c in g.cmds
                     if (c.ours or c.label.startswith('veldor-data')) and c.rss_kb]
        if ours_cmds:
            worst = max(ours_cmds, key=lambda c: c.rss_kb)
            rows.append(('peak RSS, every case of ours', '%.1f MB (%s)' % (worst.rss_kb / 1024, worst.label),
                         '≤ 4 MB', 'PASS' if worst.rss_kb <= RSS_LIMIT_KB else 'FAIL'))
        lo, hi = SCALES[0], SCALES[-1]
        for kind in self.kinds:
            for case in ('loose katakana', 'seq title', 'seq 3 criteria', 'seq every year'):
                label = self.label_for(case, kind)  # the name of the row, with its loops
                a, b = self.scaled(case, lo, kind), self.scaled(case, hi, kind)
                if a and b and a.rss_kb and b.rss_kb:
                    grow = b.rss_kb - a.rss_kb
                    rows.append(('peak RSS %s, %d − %d files' % (label, hi, lo),
                                 '%+d KB (%d → %d KB)' % (grow, a.rss_kb, b.rss_kb),
                                 '≤ %d KB' % RSS_SAME_KB, 'PASS' if grow <= RSS_SAME_KB else 'FAIL'))
                # Judged on the marginal cost of a record (the slope from 10 to 30 files
                # against the slope from 30 to 100), which fixed costs such as drawing the
                # first result page do not blur; the plain figure per record is shown too.
                pa, pb = self.per_record(case, lo, kind), self.per_record(case, hi, kind)
                if pa and pb:
                    rows.append(('time per record %s net of start-up, %d → %d files (shown only)'
                                 % (label, lo, hi), '%.2f → %.2f µs' % (pa * 1e6, pb * 1e6), '', 'info'))
                counts = [self.scaled(case, n, kind) for n in SCALES]
                if all(c and c.instructions for c in counts):
                    (r0, i0), (r1, i1), (r2, i2) = [(n * 100, c.instructions)
                                                    for n, c in zip(SCALES, counts)]
                    first, second = (i1 - i0) / (r1 - r0), (i2 - i1) / (r2 - r1)
                    rows.append(('instructions per added record %s, %d–%d vs %d–%d files (shown only)'
                                 % ((label,) + SCALES[1:] + SCALES[:2]),
                                 '%.2f (%.0f → %.0f)' % (second / first, first, second), '', 'info'))
                slopes = self.marginal(case, kind)
                if slopes:
                    change = slopes[1] / slopes[0]
                    rows.append(('marginal time per record %s, %d–%d vs %d–%d files'
                                 % ((label,) + SCALES[1:] + SCALES[:2]),
                                 '%.2f (%.2f → %.2f µs)' % (change, slopes[0] * 1e6, slopes[1] * 1e6),
                                 '0.80–1.20', 'PASS' if 0.8 <= change <= 1.2 else 'FAIL'))
        # text_bench names its cases name or name/bytes; each fold case is set beside the
        # memcpy case of the same buffer size. The fold's share of memcpy is no target any
        # more (the searches as a user runs them are); it is shown for each loop set.
        for kind, micro in self.micro.items():
            for name, fold in micro.items():
                base, _, size = name.partition('/')
                copy = micro.get('bm_memcpy' + ('/' + size if size else ''))
                if base == 'fold_for_match' and fold and copy:
                    rows.append(('fold_for_match ÷ memcpy throughput (text_bench%s, %s loops; shown only)'
                                 % (', %s bytes' % size if size else '', kind),
                                 '1/%.0f (%.2f vs %.1f GB/s)' % (copy / fold, fold / 1e9, copy / 1e9),
                                 '', 'info'))
        return rows

    def word_figures(self, kind):
        """Per keyword case on a loop set: the medians (s) of our loose and exact searches and
        of rg and grep, and our hit counts."""
        figures = []
        for g in self.groups:
            w = g.word
            if w is None:
                continue
            def timed(label):
                c = g.cmd(label)
                return (statistics.median(c.times) if c and c.times else None), c
            loose, lc = timed(self.label_for('veldor loose %s' % w.tag, kind))
            exact, ec = timed(self.label_for('veldor exact %s' % w.tag, kind))
            figures.append({'word': w, 'loose': loose, 'exact': exact,
                            'rg': timed('rg %s' % w.tag)[0], 'grep': timed('grep %s' % w.tag)[0],
                            'hits': (lc.matches if lc else None, ec.matches if ec else None)})
        return figures

    def word_targets(self, kind):
        """The keyword targets over every word on a loop set: the worst word's ratios, the
        median word's, and the hit counts against the literal algorithm."""
        rows = []
        figures = self.word_figures(kind)
        on = ', %s loops' % kind
        label = '%d words (%d drawn, seed %d)' % (len(figures), sum(f['word'].drawn for f in figures),
                                                  self.seed)

        def ratios(top, bottom):
            return [(f[top] / f[bottom], f['word']) for f in figures if f[top] and f[bottom]]

        def judged(name, values, limit, pick):
            if not values or len(values) < len(figures):
                rows.append((name, 'measured for %d of %d words' % (len(values), len(figures)),
                             '≤ %.2f' % limit, 'MISSING'))
                return
            if pick == 'worst':
                r, w = max(values, key=lambda v: v[0])
                shown = '%s (%s "%s")' % (figure(r, limit), w.tag, w.loose)
            else:
                r = statistics.median(v[0] for v in values)
                shown = figure(r, limit)
            rows.append((name, shown, '≤ %.2f' % limit, 'PASS' if r <= limit else 'FAIL'))

        judged('loose ÷ exact keyword search, worst of %s%s' % (label, on),
               ratios('loose', 'exact'), 1.3, 'worst')
        judged('loose keyword search ÷ rg, worst of %s%s' % (label, on),
               ratios('loose', 'rg'), 0.8, 'worst')
        judged('exact keyword search ÷ grep -c -F, median of %s%s' % (label, on),
               ratios('exact', 'grep'), 1.0, 'median')
        judged('exact keyword search ÷ grep -c -F, worst of %s%s' % (label, on),
               ratios('exact', 'grep'), 1.3, 'worst')
        checked = [f for f in figures if f['word'].literal and None not in f['hits']]
        wrong = [f for f in checked if f['hits'] != f['word'].literal[:2]]
        rows.append(('keyword search hits = literal algorithm (terms where characters begin), '
                     'loose and exact, %s%s' % (label, on),
                     '%d of %d words agree' % (len(checked) - len(wrong), len(figures)),
                     'all', 'PASS' if checked and not wrong and len(checked) == len(figures)
                     else 'FAIL'))
        for f in wrong:
            self.mismatch_note(f, kind)
        return rows

    def mismatch_note(self, f, kind):
        w = f['word']
        parts = []
        for mode, ours, chars, any_byte in (('loose', f['hits'][0], w.literal[0], w.literal[2]),
                                            ('exact', f['hits'][1], w.literal[1], w.literal[3])):
            if ours == chars:
                continue
            why = ('as when terms are found at any byte' if ours == any_byte
                   else 'neither where characters begin (%d) nor at any byte (%d)' % (chars, any_byte))
            parts.append('%s %d hits, literal %d (%s)' % (mode, ours, chars, why))
        note = 'hits of %s "%s" (%s loops): %s' % (w.tag, w.loose, kind, '; '.join(parts))
        if note not in self.notes:
            self.notes.append(note)

    def words_table(self):
        """One row per keyword case and loop set: medians, ratios, hits beside the literal
        algorithm's."""
        lines = ['| word | case | loops | loose ms | exact ms | rg ms | grep ms | loose ÷ exact | '
                 'loose ÷ rg | exact ÷ grep | loose hits (literal) | exact hits (literal) |',
                 '|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|']
        for kind in self.kinds:
            for f in self.word_figures(kind):
                w = f['word']
                literal = w.literal or (None, None)
                hits = ['%s (%s)' % ('' if ours is None else ours, '' if want is None else want)
                        for ours, want in zip(f['hits'], literal[:2])]
                lines.append('| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |' % (
                    markdown_cell(w.loose if w.loose == w.exact else '%s / %s' % (w.loose, w.exact)),
                    w.tag, kind, milliseconds(f['loose']), milliseconds(f['exact']),
                    milliseconds(f['rg']), milliseconds(f['grep']), quotient(f['loose'], f['exact']),
                    quotient(f['loose'], f['rg']), quotient(f['exact'], f['grep']), hits[0], hits[1]))
        return lines

    def scaled(self, case, n, kind):
        """The scaling case at n data files on the loop set, when it was timed."""
        for g in self.groups:
            if g.name.startswith('7.'):
                c = g.cmd(self.label_for('%s @%d' % (case, n), kind))
                if c and c.times:
                    return c
        return None

    def marginal(self, case, kind):
        """Seconds per added record between the scales: (10 to 30 files, 30 to 100)."""
        points = []
        for n in SCALES:
            c = self.scaled(case, n, kind)
            if not c:
                return None
            points.append((n * 100, statistics.median(c.times)))
        (r0, t0), (r1, t1), (r2, t2) = points
        first, second = (t1 - t0) / (r1 - r0), (t2 - t1) / (r2 - r1)
        return (first, second) if first > 0 and second > 0 else None

    def per_record(self, case, n, kind):
        """Seconds per record beyond the start-up and quit of the same directory."""
        c, start = self.scaled(case, n, kind), self.scaled('start-up', n, kind)
        if not c or not start:
            return None
        return (statistics.median(c.times) - statistics.median(start.times)) / (n * 100)

    def report(self):
        now = datetime.datetime.now(datetime.timezone.utc).strftime('%Y-%m-%d %H:%M UTC')
        rounds, runs = self.rounds, self.runs
        usable, total = len(os.sched_getaffinity(0)), os.cpu_count()
        cores = '%d cores' % total if usable == total else '%d of %d cores' % (usable, total)
        lines = ['Measured %s on %s (%s), %s, %s; %d timed runs per command (%d rounds of %d, '
                 'commands alternating by round).' % (now, cores, cpu_model(), source_state(),
                                                      'BENCH_QUICK smoke run' if self.quick else 'full run',
                                                      rounds * runs, rounds, runs), '']
        lines += ['Loops: as the program chooses them here (%s).' % self.chosen, '']
        drawn = [w for w in self.words if w.drawn]
        lines += ['Keyword cases: %d fixed words and %d drawn at random from the movie records\' text '
                  '(1 to %d whole characters; seed %d, BENCH_SEED=%d repeats them); their rows stand '
                  'in the words table below the targets, the drawn words\' groups timed in %d rounds '
                  'of %d.' % (len(self.words) - len(drawn), len(drawn), words.MAX_CHARACTERS,
                              self.seed, self.seed, self.drawn_rounds, runs), '']
        lines += ['| case | command | loops | median ms | IQR ms | ours ÷ this | peak RSS MB | matches |',
                  '|---|---|---|---:|---:|---:|---:|---:|']
        for g in self.groups:
            if g.word is not None and g.word.drawn:
                continue
            base = next((c for c in g.cmds if c.ours and c.times), None)
            for c in g.cmds:
                if c.times:
                    med = statistics.median(c.times)
                    q = statistics.quantiles(c.times, n=4) if len(c.times) > 1 else [med, med, med]
                    t, iqr = '%.1f' % (med * 1e3), '%.1f' % ((q[2] - q[0]) * 1e3)
                    ratio = ('%.2f' % (statistics.median(base.times) / med)) if base and not c.ours else ''
                else:
                    t, iqr, ratio = ('not timed', '', '')
                rss = '%.1f' % (c.rss_kb / 1024) if c.rss_kb else ''
                lines.append('| %s | %s | %s | %s | %s | %s | %s | %s |' % (
                    g.name, c.label, c.loops or '', t, iqr, ratio, rss,
                    '' if c.matches is None else c.matches))
        lines += ['', '| target | measured | limit | result |', '|---|---|---|---|']
        for row in self.targets():
            lines.append('| %s | %s | %s | %s |' % row)
        lines += [''] + self.words_table()
        for kind, micro in self.micro.items():
            lines += ['', 'text_bench throughput (GB/s, %s loops): ' % kind + ', '.join(
                '%s %.2f' % (k, v / 1e9) for k, v in micro.items() if v)]
        lines += ['', 'Matches: our hit count (records; for index building the index files made), '
                      'rg and grep matching lines summed over the files, sqlite3 the count. The '
                      'literal algorithm\'s counts of each keyword come from bench-helper: every '
                      'record folded by the literal scan of the fold rows (loose) or with its line '
                      'ends and blanks left out (exact), then each term looked for where a character '
                      'of that text begins, the characters walked from its start.', '']
        if self.notes:
            lines += ['Notes:'] + ['- ' + n for n in self.notes] + ['']
        def short(text):
            return text.replace(self.root, '$DATA').replace(self.build, '$BUILD')
        repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        lines += ['Commands, with BUILD=%s and DATA=%s relative to the top of the source tree '
                  '(run by hyperfine through the shell, in $DATA/work):'
                  % (os.path.relpath(self.build, repo), os.path.relpath(self.root, repo)), '', '```']
        for g in self.groups:
            if g.word is not None and g.word.drawn:
                continue
            for c in g.cmds:
                lines.append(short(('%s   # prepare: %s' % (c.shell, c.prepare)) if c.prepare else c.shell))
        lines += ['```', '', 'The drawn words\' groups run the same commands with their own key and '
                  'pattern files.', '',
                  'Keys typed (Shift-JIS bytes on standard input; \\r is Return):', '']
        for name in sorted(n for n in os.listdir(self.keys)
                           if not re.fullmatch(r'(loose|exact)-w\d+\.keys', n)):
            with open(os.path.join(self.keys, name), 'rb') as f:
                text = f.read().decode('cp932').replace('\r', '\\r')
            lines.append('- `%s`: `%s`' % (name, text))
        return '\n'.join(lines) + '\n'


def figure(ratio, limit):
    """A ratio to two places, or to three where two would not tell it from its limit."""
    shown = '%.2f' % ratio
    return '%.3f' % ratio if shown == '%.2f' % limit and ratio != limit else shown


def markdown_cell(text):
    return text.replace('|', '\\|')


def milliseconds(seconds):
    return '%.1f' % (seconds * 1e3) if seconds else ''


def quotient(top, bottom):
    return '%.2f' % (top / bottom) if top and bottom else ''


def source_state():
    """The commit the program was built from, and whether its sources had changes on top."""
    repo = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    try:
        head = subprocess.run(['git', '-C', repo, 'rev-parse', '--short', 'HEAD'],
                              capture_output=True, text=True, check=True).stdout.strip()
        dirty = subprocess.run(['git', '-C', repo, 'status', '--porcelain', '--', 'src', 'tools',
                                'CMakeLists.txt'], capture_output=True, text=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return 'sources of unknown commit'
    return 'commit %s%s' % (head, ' with uncommitted source changes' if dirty else '')


def cpu_model():
    try:
        with open('/proc/cpuinfo') as f:
            for line in f:
                if line.startswith('model name'):
                    return line.split(':', 1)[1].strip()
    except OSError:
        pass
    return 'unknown CPU'


BEGIN = '<!-- bench results begin -->'
END = '<!-- bench results end -->'


def update_docs(path, table):
    """Replaces the results between the markers of the performance notes."""
    with open(path, encoding='utf-8') as f:
        text = f.read()
    if BEGIN not in text or END not in text:
        return False
    head, rest = text.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    with open(path, 'w', encoding='utf-8') as f:
        f.write(head + BEGIN + '\n' + table + END + tail)
    return True


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--build', required=True)
    p.add_argument('--root', required=True)
    p.add_argument('--quick', action='store_true')
    p.add_argument('--seed', type=int, help='the seed of the drawn words (default: a new one)')
    p.add_argument('--results')
    p.add_argument('--docs')
    a = p.parse_args()
    b = Bench(a)
    b.run()
    table = b.report()
    print(table)
    if a.results:
        with open(a.results, 'w', encoding='utf-8') as f:
            f.write(table)
    if a.docs and not update_docs(a.docs, table):
        print('%s has no results markers; left unchanged' % a.docs, file=sys.stderr)
    failed = any(row[3] not in ('PASS', 'info') for row in b.targets())
    print('targets: %s' % ('some missed or not measured' if failed else 'all met'))


if __name__ == '__main__':
    main()
