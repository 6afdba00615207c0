"""The program under a pseudo-terminal with a UTF-8 locale: the screen arrives in UTF-8,
typed UTF-8 becomes Shift-JIS keys, Backspace erases a whole double-byte character, the
ambiguous-width probe, and the terminal settings given back after a quit and after ^C."""
import fcntl
import os
import pty
import select
import signal
import subprocess
import termios
import sys
import time
import unittest

from harness import VELDOR, VeldorTest, data_file, record, run, sj

UTF8_ENV = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'LANG': 'C.UTF-8',
            'LC_ALL': 'C.UTF-8', 'TERM': 'xterm'}
MAIN_PROMPT = '番号またはコマンド(M,H,Q)='.encode('utf-8')
BOOKS_MENU = '書籍データベース メニュー'.encode('utf-8')
QUIT_PROMPT = 'よろしいですか (Y,N)='.encode('utf-8')
PROBE = b'\x1b[6n\xe2\x96\xa0\x1b[6n'


# Runs the program as a job in its own process group, the way an interactive shell does,
# so that stop signals really stop it. argv: mode ("fg", "bg": started in the background,
# "ignore-tstp": SIGTSTP ignored from the start), the terminal's descriptor, the command.
# Reports "stopped <signal>" and waits for a line before continuing the job in the
# foreground; exits with the program's status.
JOB_SHELL = r'''
import os, signal, sys
mode, tty, argv = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    if mode != 'bg':
        os.tcsetpgrp(tty, os.getpid())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    if mode == 'ignore-tstp':
        signal.signal(signal.SIGTSTP, signal.SIG_IGN)
    for fd in (0, 1, 2):
        os.dup2(tty, fd)
    os.execv(argv[0], argv)
try:
    os.setpgid(pid, pid)
except OSError:
    pass
while True:
    _, status = os.waitpid(pid, os.WUNTRACED)
    if os.WIFSTOPPED(status):
        print('stopped', os.WSTOPSIG(status), flush=True)
        sys.stdin.readline()
        os.tcsetpgrp(tty, pid)
        os.killpg(pid, signal.SIGCONT)
        continue
    sys.exit(os.waitstatus_to_exitcode(status))
'''


def write_books(data):
    """One data file of books, so that choosing books leads to its menu."""
    data.write('BOOK0000.VLD', data_file([record(
        ['本', '副題', '分類', '著者', '出版', '100', '1990', '備考', 'ID', '', '', '', '本文'])]))


class Terminal:
    """veldor on the slave side of a new pseudo-terminal, as its controlling terminal."""

    def __init__(self, data_dir, job_mode=None, extra_args=(), env=None):
        self.master, self.slave = pty.openpty()
        # Distinctive settings the program must give back exactly.
        attrs = termios.tcgetattr(self.slave)
        attrs[3] |= termios.ICANON | termios.ECHO | termios.ISIG
        attrs[6][termios.VERASE] = 0x7F
        termios.tcsetattr(self.slave, termios.TCSANOW, attrs)
        self.before = termios.tcgetattr(self.slave)
        slave = self.slave

        def take_terminal():
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

        argv = [VELDOR, '-P' + data_dir] + list(extra_args)
        if job_mode is None:
            self.proc = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=slave,
                                         env=env or UTF8_ENV, start_new_session=True,
                                         preexec_fn=take_terminal, close_fds=True)
        else:
            # A small job-control shell between us and the program (see JOB_SHELL).
            self.proc = subprocess.Popen(
                [sys.executable, '-c', JOB_SHELL, job_mode, str(slave)] + argv,
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=UTF8_ENV,
                start_new_session=True, preexec_fn=take_terminal, pass_fds=(slave,))
        self.output = b''

    def read_until(self, wanted, timeout=10):
        """Reads output until it holds wanted (after what was read so far), or fails."""
        deadline = time.monotonic() + timeout
        while wanted not in self.output:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError('no %r in output: %r' % (wanted, self.output[-400:]))
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.master, 4096)
                except OSError:
                    chunk = b''
                if not chunk:
                    raise AssertionError('output ended before %r: %r' % (wanted, self.output[-400:]))
                self.output += chunk
        return self.output

    def send(self, data):
        os.write(self.master, data)

    def wait(self):
        """Exit status; reads the remaining output so the program never blocks on it."""
        deadline = time.monotonic() + 10
        while self.proc.poll() is None and time.monotonic() < deadline:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if ready:
                try:
                    self.output += os.read(self.master, 4096)
                except OSError:
                    pass
        status = self.proc.wait(timeout=1)
        while select.select([self.master], [], [], 0)[0]:  # what is left in the terminal
            try:
                chunk = os.read(self.master, 4096)
            except OSError:
                break
            if not chunk:
                break
            self.output += chunk
        return status

    def job_report(self, timeout=10):
        """The next line the job-control shell reports, or fails after timeout seconds."""
        deadline = time.monotonic() + timeout
        line = b''
        while not line.endswith(b'\n'):
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.proc.stdout], [], [], max(left, 0))
            if not ready:
                raise AssertionError('no report from the job shell, got %r' % line)
            byte = os.read(self.proc.stdout.fileno(), 1)
            if not byte:
                break
            line += byte
        return line.decode().strip()

    def continue_job(self):
        self.proc.stdin.write(b'\n')
        self.proc.stdin.flush()

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for pipe in (self.proc.stdin, self.proc.stdout):
            if pipe:
                pipe.close()
        os.close(self.master)
        os.close(self.slave)


class TerminalTest(VeldorTest):

    def setUp(self):
        super().setUp()
        write_books(self.data)
        self.term = Terminal(self.data.path)

    def tearDown(self):
        self.term.close()
        super().tearDown()

    def answer_probe(self, before_col, after_col, typed=b''):
        self.term.read_until(PROBE)
        self.term.send(typed + b'\x1b[5;%dR' % before_col + b'\x1b[5;%dR' % after_col)

    def quit(self):
        self.term.send(b'Q\rY\r')
        self.term.read_until(QUIT_PROMPT)
        self.assertEqual(self.term.wait(), 0)

    def test_menu_in_utf8_and_full_width_digit_chooses_books(self):
        # Unanswered probe: a narrow terminal, so ■ is followed by a space.
        out = self.term.read_until(MAIN_PROMPT)
        self.assertIn('データベース名を選んで下さい'.encode('utf-8'), out)
        self.assertIn('■ ■ ■ ■ '.encode('utf-8'), out)  # the banner's ■■■■
        self.assertNotIn('■■'.encode('utf-8'), out)
        self.assertNotIn(sj('データベース'), out)
        self.term.send('３\r'.encode('utf-8'))
        out = self.term.read_until(BOOKS_MENU)
        self.assertIn('=３'.encode('utf-8'), out)  # the echo converted back
        self.quit()
        self.assertEqual(termios.tcgetattr(self.term.slave), self.term.before)

    def test_wide_terminal_keeps_keys_typed_during_probe(self):
        # Keys typed before the terminal's answer are not lost to the probe.
        self.answer_probe(1, 3, typed='３\r'.encode('utf-8'))
        out = self.term.read_until(BOOKS_MENU)
        self.assertIn('■■■■'.encode('utf-8'), out)
        self.assertIn(b'\x1b[1G\x1b[K', out)  # the probe erased
        self.quit()

    def test_delete_erases_a_whole_full_width_character(self):
        self.answer_probe(1, 2)
        self.term.read_until(MAIN_PROMPT)
        self.term.send('ア'.encode('utf-8') + b'\x7f' + '３'.encode('utf-8') + b'\r')
        out = self.term.read_until(BOOKS_MENU)
        self.assertIn('=ア'.encode('utf-8') + b'\b\b  \b\b' + '３'.encode('utf-8'), out)
        self.quit()

    def test_signals_restore_terminal(self):
        cases = [  # how the signal comes, the signal, the exit status (None: not 0)
            (b'\x03', signal.SIGINT, 128 + signal.SIGINT),     # ^C
            (b'\x1c', signal.SIGQUIT, 128 + signal.SIGQUIT),  # ^\\
            (None, signal.SIGTERM, 128 + signal.SIGTERM),
            (None, signal.SIGHUP, 128 + signal.SIGHUP),
            (None, signal.SIGSEGV, None),                     # a crash
        ]
        for key, sig, status in cases:
            with self.subTest(signal=sig):
                term = self.term if sig == signal.SIGINT else Terminal(self.data.path)
                try:
                    term.read_until(PROBE)
                    term.send(b'\x1b[5;1R\x1b[5;2R')
                    term.read_until(MAIN_PROMPT)
                    self.assertNotEqual(termios.tcgetattr(term.slave), term.before)
                    if key:
                        term.send(key)
                    else:
                        os.kill(term.proc.pid, sig)
                    got = term.wait()
                    if status is None:
                        self.assertNotEqual(got, 0)
                    else:
                        self.assertEqual(got, status)
                    self.assertEqual(termios.tcgetattr(term.slave), term.before)
                finally:
                    if term is not self.term:
                        term.close()

    def test_startup_error_restores_terminal(self):
        # The capture file must be new: an existing name ends the program at start-up.
        term = Terminal(self.data.path, extra_args=[self.data.path + 'BOOK0000.VLD'])
        try:
            self.assertEqual(term.wait(), 1)
            self.assertIn('すでに存在します'.encode('utf-8'), term.output)
            self.assertEqual(termios.tcgetattr(term.slave), term.before)
        finally:
            term.close()


class LocaleTest(VeldorTest):
    """The encoding a terminal gets without --encoding: Shift-JIS only where the locale names
    Shift-JIS, UTF-8 for every other locale, the C and POSIX locales included, screen and keys
    alike."""

    def test_the_locale_chooses_the_encoding_of_screen_and_keys(self):
        cases = [  # the environment's locale (no machine has qq_QQ), the terminal's encoding
            ({'LANG': 'C'}, 'utf-8'),
            ({'LC_ALL': 'POSIX', 'LANG': 'qq_QQ.SJIS'}, 'utf-8'),  # LC_ALL comes first
            ({}, 'utf-8'),  # no locale at all: the C locale
            ({'LANG': 'C.UTF-8'}, 'utf-8'),
            ({'LANG': 'qq_QQ.UTF-8'}, 'utf-8'),  # named but not installed
            ({'LC_CTYPE': 'qq_QQ.utf8', 'LANG': 'C'}, 'utf-8'),
            ({'LC_ALL': 'qq_QQ.UTF-8@euro', 'LANG': 'C'}, 'utf-8'),
            ({'LANG': 'qq_QQ.eucJP'}, 'utf-8'),  # neither: UTF-8 as well
            ({'LANG': 'qq_QQ.SJIS'}, 'cp932'),
            ({'LC_CTYPE': 'qq_QQ.Shift_JIS', 'LANG': 'C.UTF-8'}, 'cp932'),
            ({'LANG': 'qq_QQ.CP932'}, 'cp932'),
            ({'LC_ALL': 'qq_QQ.WINDOWS-31J@x'}, 'cp932'),
        ]
        write_books(self.data)
        for locale, encoding in cases:
            with self.subTest(locale=locale):
                env = {'PATH': UTF8_ENV['PATH'], 'TERM': 'xterm'}
                env.update(locale)
                term = Terminal(self.data.path, env=env)
                try:
                    out = term.read_until('番号またはコマンド(M,H,Q)='.encode(encoding))
                    self.assertIn('データベース名を選んで下さい'.encode(encoding), out)
                    self.assertEqual(PROBE in out, encoding == 'utf-8')
                    term.send('３\r'.encode(encoding))  # typed in the same encoding
                    out = term.read_until('書籍データベース メニュー'.encode(encoding))
                    self.assertIn('=３'.encode(encoding), out)  # and echoed in it
                    term.send(b'Q\rY\r')
                    term.read_until('よろしいですか (Y,N)='.encode(encoding))
                    self.assertEqual(term.wait(), 0)
                    self.assertEqual(termios.tcgetattr(term.slave), term.before)
                finally:
                    term.close()


class JobControlTest(VeldorTest):
    """Stop, continue and the background, with a job-control shell in between."""

    def setUp(self):
        super().setUp()
        write_books(self.data)
        self.term = None

    def tearDown(self):
        if self.term:
            self.term.close()
        super().tearDown()

    def start(self, mode):
        self.term = Terminal(self.data.path, job_mode=mode)
        return self.term

    def wait_for_settings(self, settings_differ):
        """Waits until the terminal's settings differ from the start (or equal them)."""
        deadline = time.monotonic() + 5
        while (termios.tcgetattr(self.term.slave) != self.term.before) != settings_differ:
            self.assertLess(time.monotonic(), deadline, 'terminal settings never changed')
            time.sleep(0.01)

    def quit_job(self):
        self.term.send(b'Q\rY\r')
        self.term.read_until(QUIT_PROMPT)
        self.assertEqual(self.term.wait(), 0)
        self.assertEqual(termios.tcgetattr(self.term.slave), self.term.before)

    def test_stop_gives_terminal_back_and_continue_takes_it_again(self):
        term = self.start('fg')
        term.read_until(MAIN_PROMPT)
        term.send(b'\x1a')  # ^Z
        self.assertEqual(term.job_report(), 'stopped %d' % signal.SIGTSTP)
        self.assertEqual(termios.tcgetattr(term.slave), term.before)
        term.continue_job()
        self.wait_for_settings(True)
        term.send(b'\x1a')  # the second ^Z is caught as well
        self.assertEqual(term.job_report(), 'stopped %d' % signal.SIGTSTP)
        self.assertEqual(termios.tcgetattr(term.slave), term.before)
        term.continue_job()
        self.wait_for_settings(True)
        term.send('３\r'.encode('utf-8'))
        term.read_until(BOOKS_MENU)
        self.quit_job()

    def test_ignored_stop_signal_stays_ignored(self):
        term = self.start('ignore-tstp')
        term.read_until(MAIN_PROMPT)
        term.send(b'\x1a' + '３\r'.encode('utf-8'))
        term.read_until(BOOKS_MENU)
        self.quit_job()  # the job was never stopped: no report came before the exit

    def test_background_start_waits_for_the_foreground(self):
        # Started in the background, the program leaves the terminal alone: setting it
        # stops the job (SIGTTOU), as terminal programs are stopped, and nothing is drawn
        # yet. Continued in the foreground, it takes the terminal and draws the menu.
        term = self.start('bg')
        self.assertEqual(term.job_report(), 'stopped %d' % signal.SIGTTOU)
        self.assertEqual(termios.tcgetattr(term.slave), term.before)
        self.assertNotIn(MAIN_PROMPT, term.output)
        term.continue_job()
        term.read_until(MAIN_PROMPT)
        self.wait_for_settings(True)
        term.send('３\r'.encode('utf-8'))
        term.read_until(BOOKS_MENU)
        self.quit_job()

class PipedConsoleTest(VeldorTest):
    """Without a terminal the same key rules hold and the output stays Shift-JIS, also
    under a UTF-8 locale."""

    def test_key_rules_and_bytes_unchanged(self):
        write_books(self.data)
        # A cursor key and a function key are dropped, DEL erases, LF is Return and the LF
        # of CR LF is no second Return (which would be a wrong answer at the books menu).
        keys = b'\x1b[A\x1bOP9\x7f3\r\nQ\nY\n'
        result = run(keys, self.data.path, capture=False, env=UTF8_ENV)
        self.assertEqual(result.status, 0)
        self.assertIn(sj('書籍データベース メニュー'), result.stdout)
        self.assertIn(b'=9\b  \b\b3\n', result.stdout)
        self.assertNotIn(sj('番号またはコマンド(M,F,H,Q)=\n'), result.stdout)
        self.assertNotIn('書籍'.encode('utf-8'), result.stdout)


if __name__ == '__main__':
    unittest.main()
