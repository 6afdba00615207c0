"""Keys and signals at a pseudo-terminal: the same UTF-8 answers typed one per prompt,
typed ahead in one burst and arriving one byte at a time give the same capture file and
give the settings back; SIGINT, SIGQUIT, SIGTERM, SIGHUP and every other signal that would
end the program (SIGUSR1, SIGALRM, SIGXCPU, SIGTRAP, the real-time ones...) at a menu keep in
the capture everything drawn before them; a terminal that is closed under the program ends it, with
the capture holding every screen drawn before."""
import os
import select
import shutil
import signal
import tempfile
import termios
import time
import unittest

from harness import VeldorTest, sj
from test_terminal import BOOKS_MENU, MAIN_PROMPT, Terminal, write_books

# Books; read all, newest first; the first hit; its next page in a full-width N; the
# quit question answered N, then quit.
ANSWERS = ['３\r', '2\r', '1\r', 'Ｎ\r', 'q\r', 'N\r', 'Q\r', 'Y\r']


def wait_for_prompt(term, start):
    """Reads output until a prompt (every prompt here ends in "=") follows position start."""
    while b'=' not in term.output[start:]:
        ready, _, _ = select.select([term.master], [], [], 10)
        if not ready:
            raise AssertionError('no prompt after %r' % term.output[start:][-200:])
        term.output += os.read(term.master, 4096)


class TerminalKeysTest(VeldorTest):

    def setUp(self):
        super().setUp()
        write_books(self.data)
        self.work = tempfile.mkdtemp(prefix='veldor-keys-')

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)
        super().tearDown()

    def session(self, name, deliver):
        capture = os.path.join(self.work, name)
        term = Terminal(self.data.path, extra_args=[capture])
        try:
            term.read_until(MAIN_PROMPT)
            deliver(term)
            self.assertEqual(term.wait(), 0)
            self.assertEqual(termios.tcgetattr(term.slave), term.before)
        finally:
            term.close()
        with open(capture, 'rb') as f:
            return f.read()

    @staticmethod
    def one_per_prompt(term):
        for answer in ANSWERS:
            mark = len(term.output) + len(answer.encode('utf-8'))  # behind the echo
            term.send(answer.encode('utf-8'))
            if answer != ANSWERS[-1]:
                wait_for_prompt(term, mark)

    @staticmethod
    def typed_ahead(term):
        term.send(''.join(ANSWERS).encode('utf-8'))

    @staticmethod
    def byte_at_a_time(term):
        for byte in ''.join(ANSWERS).encode('utf-8'):
            term.send(bytes([byte]))
            time.sleep(0.005)  # pacing, so that the bytes arrive in separate reads

    def test_delivery_does_not_change_the_capture(self):
        paced = self.session('paced.txt', self.one_per_prompt)
        self.assertIn(sj('MEMO：'), paced)  # the reader was reached
        self.assertBytes(self.session('ahead.txt', self.typed_ahead), paced)
        self.assertBytes(self.session('bytes.txt', self.byte_at_a_time), paced)

    def test_terminating_signals_keep_the_capture(self):
        # Everything that went through put_text before the signal is in the capture file.
        # Every signal whose default action would end the program ends it this way.
        others = [signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGXCPU,
                  signal.SIGVTALRM, signal.SIGPROF, signal.SIGIO, signal.SIGPWR, signal.SIGSYS,
                  signal.SIGTRAP, signal.SIGSTKFLT, signal.SIGRTMIN, signal.SIGRTMAX]
        for key, sig in [(b'\x03', signal.SIGINT), (b'\x1c', signal.SIGQUIT),
                         (None, signal.SIGTERM), (None, signal.SIGHUP)] + [(None, s) for s in others]:
            with self.subTest(signal=sig):
                capture = os.path.join(self.work, 'signal%d.txt' % sig)
                term = Terminal(self.data.path, extra_args=[capture])
                try:
                    term.read_until(MAIN_PROMPT)
                    term.send('３\r'.encode('utf-8'))
                    term.read_until(BOOKS_MENU)
                    wait_for_prompt(term, term.output.index(BOOKS_MENU))
                    if key:
                        term.send(key)
                    else:
                        os.kill(term.proc.pid, sig)
                    self.assertEqual(term.wait(), 128 + sig)
                    self.assertEqual(termios.tcgetattr(term.slave), term.before)
                finally:
                    term.close()
                with open(capture, 'rb') as f:
                    captured = f.read()
                self.assertIn(sj('書籍データベース メニュー'), captured)
                self.assertTrue(captured.endswith(b'='), captured[-80:])  # its prompt too

    def test_closed_terminal_ends_the_program(self):
        capture = os.path.join(self.work, 'closed.txt')
        term = Terminal(self.data.path, extra_args=[capture])
        try:
            term.read_until(MAIN_PROMPT)
            term.send('３\r'.encode('utf-8'))
            term.read_until(BOOKS_MENU)
            wait_for_prompt(term, term.output.index(BOOKS_MENU))
            os.close(term.master)
            term.master = os.open(os.devnull, os.O_RDONLY)  # for close()
            status = term.proc.wait(timeout=10)
            # The hang-up as end of input (0) or as SIGHUP (129); a hung-up terminal has no
            # settings left to compare.
            self.assertIn(status, (0, 128 + signal.SIGHUP))
        finally:
            term.close()
        with open(capture, 'rb') as f:
            captured = f.read()
        self.assertIn(sj('書籍データベース メニュー'), captured)


if __name__ == '__main__':
    unittest.main()
