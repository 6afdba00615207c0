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
import time
import unittest

from harness import VELDOR, VeldorTest, sj

UTF8_ENV = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'LANG': 'C.UTF-8',
            'LC_ALL': 'C.UTF-8', 'TERM': 'xterm'}
MAIN_PROMPT = '番号またはコマンド(M,H,Q)='.encode('utf-8')
BOOKS_MENU = '書籍データベース メニュー'.encode('utf-8')
QUIT_PROMPT = 'よろしいですか (Y,N)='.encode('utf-8')
PROBE = b'\x1b[6n\xe2\x96\xa0\x1b[6n'


def record(lines):
    return b''.join(sj(line) + b'\r\n' for line in lines) + b'--\r\n'


def data_file(records):
    header = bytearray(b' ' * 1000)
    body = b''
    for slot in range(100):
        header[slot * 8:slot * 8 + 8] = b'%8d' % (1000 + len(body) + 1)
        if slot < len(records):
            body += records[slot]
    return bytes(header) + body


class Terminal:
    """veldor on the slave side of a new pseudo-terminal, as its controlling terminal."""

    def __init__(self, data_dir):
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

        self.proc = subprocess.Popen([VELDOR, '-P' + data_dir], stdin=slave, stdout=slave,
                                     stderr=slave, env=UTF8_ENV, start_new_session=True,
                                     preexec_fn=take_terminal, close_fds=True)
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
        return self.proc.wait(timeout=1)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        os.close(self.master)
        os.close(self.slave)


class TerminalTest(VeldorTest):

    def setUp(self):
        super().setUp()
        self.data.write('BOOK0000.VLD', data_file([record(
            ['本', '副題', '分類', '著者', '出版', '100', '1990', '備考', 'ID', '', '', '', '本文'])]))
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

    def test_interrupt_restores_terminal(self):
        self.answer_probe(1, 2)
        self.term.read_until(MAIN_PROMPT)
        self.assertNotEqual(termios.tcgetattr(self.term.slave), self.term.before)
        self.term.send(b'\x03')  # ^C through the terminal's own signal keys
        self.assertEqual(self.term.wait(), 128 + signal.SIGINT)
        self.assertEqual(termios.tcgetattr(self.term.slave), self.term.before)


if __name__ == '__main__':
    unittest.main()
