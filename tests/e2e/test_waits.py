"""Signals are acted on wherever the program waits: on output that a pipe or a stopped
terminal (^S) does not take, on the directory lock of another program's index build and
on the lock of another program's memo save. Each wait ends on the signal with status
128 + signal, the terminal given back and the capture file written out; a lock that is let
go is taken and the work goes on. And the terminal's own kind: no width probe on a dumb
terminal."""
import fcntl
import os
import signal
import subprocess
import tempfile
import termios
import time
import shutil
import unittest

from harness import VELDOR, VeldorTest, sj
from test_kills import cooking_file
from test_terminal import MAIN_PROMPT, PROBE, QUIT_PROMPT, UTF8_ENV, Terminal

MENU_PROMPT = sj('番号またはコマンド(M,H,Q)=')
MAIN_PROMPT_SJIS = sj('データベース名を選んで下さい')
SIGNAL_WAIT = 5  # seconds within which a signal must end the program (it takes far less)
HELP_KEYS = b'H\r' * 400  # some 300 KB of help screens, more than any pipe or terminal holds


class OutputWaitTest(VeldorTest):

    def setUp(self):
        super().setUp()
        self.data.write('COOK0000.VLD', cooking_file(0))
        self.work = tempfile.mkdtemp(prefix='veldor-waits-')

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)
        super().tearDown()

    def test_pipe_that_nobody_reads(self):
        capture = os.path.join(self.work, 'capture.txt')
        proc = subprocess.Popen([VELDOR, '-P' + self.data.path, capture], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            proc.stdin.write(HELP_KEYS)
            proc.stdin.close()
            time.sleep(0.5)  # the pipe fills and the program waits to write
            proc.send_signal(signal.SIGTERM)
            self.assertEqual(proc.wait(timeout=SIGNAL_WAIT), 128 + signal.SIGTERM)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            proc.stdout.close()
            proc.stderr.close()
        with open(capture, 'rb') as f:
            captured = f.read()
        # Everything put on the screen before the signal: the menu's prompt, with or without
        # the line end of the Return typed after it.
        self.assertTrue(captured.startswith(b'\r\n\r\n' + b'=' * 64), captured[:80])
        self.assertTrue(captured.rstrip(b'\r\n').endswith(MENU_PROMPT), captured[-100:])

    def test_terminal_output_stopped_with_ctrl_s(self):
        capture = os.path.join(self.work, 'capture.txt')
        term = Terminal(self.data.path, extra_args=[capture])
        try:
            term.read_until(PROBE)
            term.send(b'\x1b[5;1R\x1b[5;2R')
            term.read_until(MAIN_PROMPT)
            term.send(b'\x13' + HELP_KEYS)  # ^S, then far more output than fits
            time.sleep(0.5)
            os.kill(term.proc.pid, signal.SIGTERM)
            self.assertEqual(term.proc.wait(timeout=SIGNAL_WAIT), 128 + signal.SIGTERM)
            self.assertEqual(termios.tcgetattr(term.slave), term.before)
        finally:
            term.send(b'\x11')  # ^Q
            term.close()
        with open(capture, 'rb') as f:
            self.assertIn(MENU_PROMPT, f.read())


class IgnoredSignalTest(VeldorTest):
    """A signal ignored when the program starts (nohup, a job started in the background)
    stays ignored; one that is not ends the program."""

    def test_signals_ignored_at_start_stay_ignored(self):
        ignored = (signal.SIGHUP, signal.SIGUSR1, signal.SIGTERM)

        def ignore():
            for sig in ignored:
                signal.signal(sig, signal.SIG_IGN)

        for sig, status in [(s, 0) for s in ignored] + [(signal.SIGUSR2, 128 + signal.SIGUSR2)]:
            with self.subTest(signal=sig):
                proc = subprocess.Popen([VELDOR, '-P' + self.data.path], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        preexec_fn=ignore)
                try:
                    shown = b''
                    while MAIN_PROMPT_SJIS not in shown:  # waiting for a key at the menu
                        piece = os.read(proc.stdout.fileno(), 4096)
                        self.assertTrue(piece, shown[-200:])
                        shown += piece
                    proc.send_signal(sig)
                    time.sleep(0.2)
                    if proc.poll() is None:
                        proc.stdin.write(b'Q\rY\r')
                        proc.stdin.close()
                    proc.stdout.read()
                    self.assertEqual(proc.wait(timeout=SIGNAL_WAIT), status)
                finally:
                    if proc.poll() is None:
                        proc.kill()
                        proc.wait()
                    proc.stdout.close()


class LockWaitTest(VeldorTest):
    """Another program holds a lock the program needs (here: this test, as a program that
    was stopped with ^Z while holding it would)."""

    def setUp(self):
        super().setUp()
        self.data.write('COOK0000.VLD', cooking_file(0))
        self.data.write('COOKMEMO.VLD', b'\xff' * 1000)

    def hold(self, name):
        """An exclusive flock on the data directory itself (name None) or a file in it."""
        path = self.data.path + (name or '')
        fd = os.open(path, os.O_RDONLY)
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return fd

    def start(self, keys):
        proc = subprocess.Popen([VELDOR, '-P' + self.data.path], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        proc.stdin.write(keys)
        proc.stdin.close()

        def stop():
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            proc.stdout.close()
            proc.stderr.close()
        self.addCleanup(stop)
        return proc

    def test_signal_ends_the_wait_and_a_released_lock_is_taken(self):
        cases = [  # what is held, the keys that need it, the file the work makes
            (None, b'5\r5\r1\rG\rQ\rY\r', 'COOKIDX1.VLD'),      # an index build
            ('COOKMEMO.VLD', b'5\r3\r1\rW\rMEMO\rQ\rY\r', None),  # a memo save
        ]
        for held, keys, made in cases:
            for release in (False, True):
                with self.subTest(held=held or 'data directory', release=release):
                    fd = self.hold(held)
                    self.addCleanup(os.close, fd)
                    try:
                        self.wait_for_lock(fd, keys, made, release)
                    finally:
                        fcntl.flock(fd, fcntl.LOCK_UN)
                        if made and self.data.exists(made):
                            os.remove(self.data.path + made)

    def wait_for_lock(self, fd, keys, made, release):
        proc = self.start(keys)
        time.sleep(0.5)  # the program now waits for the lock
        self.assertIsNone(proc.poll())
        if release:
            fcntl.flock(fd, fcntl.LOCK_UN)
            self.assertEqual(proc.wait(timeout=SIGNAL_WAIT), 0)
        else:
            proc.send_signal(signal.SIGINT)
            self.assertEqual(proc.wait(timeout=SIGNAL_WAIT), 128 + signal.SIGINT)
        if made:
            self.assertEqual(self.data.exists(made), release)
        else:
            saved = self.data.read('COOKMEMO.VLD')
            self.assertEqual(saved[1000:1004] == b'MEMO', release)
        self.assertEqual([n for n in os.listdir(self.data.path) if n[0] == '.'], [])

class TerminalKindTest(VeldorTest):

    def setUp(self):
        super().setUp()
        self.data.write('BOOK0000.VLD', cooking_file(0))

    def session(self, **env):
        term = Terminal(self.data.path, env=dict(UTF8_ENV, **env))
        try:
            out = term.read_until(MAIN_PROMPT)
            term.send(b'Q\rY\r')
            term.read_until(QUIT_PROMPT)
            self.assertEqual(term.wait(), 0)
            self.assertEqual(termios.tcgetattr(term.slave), term.before)
            return out
        finally:
            term.close()

    def test_dumb_terminal_gets_no_width_probe(self):
        out = self.session(TERM='dumb')
        self.assertNotIn(b'\x1b[6n', out)
        self.assertIn('■ ■ ■ ■ '.encode('utf-8'), out)  # taken as narrow: padded


if __name__ == '__main__':
    unittest.main()
