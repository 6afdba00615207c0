"""The program's own command line: --help and --version, the usage after an invalid
option, and --encoding, which sets the encoding of keys and screen whatever they are
connected to (piped, or a terminal of either locale) while the capture stays Shift-JIS."""
import os
import re
import subprocess
import termios
import unittest

from harness import VELDOR, VeldorTest, run, sj, u8
from main_menu_screen import QUIT
from test_terminal import (MAIN_PROMPT, PROBE, QUIT_PROMPT, UTF8_ENV, Terminal, write_books)

INVALID = '無効なパラメータが指定されました.\n'
USAGE = (b'usage: veldor [-Pdatadir] [--encoding=utf-8|shift-jis] [capture-file]  '
         b'(veldor --help)\n')
SJIS_ENV = dict(UTF8_ENV, LANG='qq_QQ.SJIS', LC_ALL='qq_QQ.SJIS')  # named, not installed


def serials(stdout):
    return [m.decode() for m in re.findall(rb'\[(\d{4})\]\n', stdout)]


class CommandLineTest(VeldorTest):

    def test_help_and_version_go_to_standard_output(self):
        for args, starts in [(['--help'], b'usage: veldor [-Pdatadir]'),
                             (['-P' + self.data.path, '--help', '-X'], b'usage: veldor [-Pdatadir]'),
                             (['--version'], b'veldor 1.20\n')]:
            with self.subTest(args=args):
                r = run('', self.data.path, args=args)
                self.assertEqual((r.status, r.stderr), (0, b''))
                self.assertTrue(r.stdout.startswith(starts), r.stdout)
                self.assertNotIn(b'\x1b', r.stdout)
        text = run('', self.data.path, args=['--help']).stdout.decode('ascii')
        for part in ['-Pdatadir', 'capture-file', '--encoding=utf-8', 'record reader',
                     'W write a memo', 'index menu', '<PREFIX>MEMO.VLD', '<PREFIX>IDX<h>.VLD']:
            self.assertIn(part, text)
        self.assertLessEqual(max(len(line) for line in text.splitlines()), 80)

    def test_invalid_options_keep_the_screen_message_and_say_what_is_wrong(self):
        cases = [  # the arguments, what standard error says before the usage line
            (['--bogus'], b'veldor: unknown option --bogus\n'),
            (['-X'], b'veldor: unknown option -X\n'),
            (['-'], b'veldor: unknown option -\n'),
            (['--encoding=latin1'],
             b'veldor: unknown encoding in --encoding=latin1 (utf-8 or shift-jis)\n'),
            (['--encoding'], b'veldor: unknown option --encoding\n'),
            (['--helpme'], b'veldor: unknown option --helpme\n'),
            (['-X', '--help'], b'veldor: unknown option -X\n'),
            (['-P' + self.data.path, 'capture.txt', '-q', '-Y'], b'veldor: unknown option -q\n'),
        ]
        for args, says in cases:
            with self.subTest(args=args):
                r = run('', self.data.path, args=args)
                self.assertEqual(r.status, 1)
                self.assertBytes(r.stdout, INVALID)
                self.assertEqual(r.stderr, says + USAGE)

    def test_a_capture_name_that_is_a_directory_gets_a_hint(self):
        # "-P sample" is -P alone (the root directory) and a capture file named sample.
        os.mkdir(self.data.path + 'sample')
        open(self.data.path + 'taken', 'wb').close()
        cases = [  # the arguments, what standard error says
            (['-P', 'sample'], b'veldor: sample is a directory; the data directory is given '
                               b'joined to -P, as -Psample\n'),
            (['sample/'], b'veldor: sample/ is a directory; the data directory is given '
                          b'joined to -P, as -Psample/\n'),
            (['-P', 'taken'], b''),  # a file that exists: no hint
        ]
        for args, says in cases:
            with self.subTest(args=args):
                r = run('', self.data.path, args=args, cwd=self.data.path)
                self.assertEqual(r.status, 1)
                self.assertBytes(r.stdout, 'ファイル (%s) はすでに存在します.\n'
                                 '別のファイル名を指定して下さい.\n' % args[-1])
                self.assertEqual(r.stderr, says)

    def test_piped_utf8_keys_find_what_shift_jis_keys_find(self):
        self.data.pack('cooking', '肉じゃが\n和\nID\n東京の味\n--\n茶碗蒸し\n和\nID\n京都の味\n--\n'
                                  'すき焼き\n和\nID\n東京風\n--\n')
        keys = '5\r4\r東京\r\r'
        shift_jis = run(keys, self.data.path)
        utf8 = run(keys.encode('utf-8'), self.data.path, args=['-P' + self.data.path, '--encoding=utf-8',
                                                               'capture.txt'])
        self.assertEqual(serials(shift_jis.stdout), ['0000', '0002'])
        self.assertEqual(utf8.stdout.decode('utf-8'), u8(shift_jis.stdout))  # UTF-8, echo too
        self.assertEqual(serials(utf8.stdout), ['0000', '0002'])
        # Without the option piped keys stay Shift-JIS: the UTF-8 bytes find nothing.
        self.assertEqual(serials(run(keys.encode('utf-8'), self.data.path).stdout), [])
        # --encoding=shift-jis on pipes is what the program does without it.
        explicit = run(keys, self.data.path, args=['--encoding=shift-jis', '-P' + self.data.path])
        self.assertEqual(explicit.stdout, shift_jis.stdout)

    def test_the_capture_stays_shift_jis(self):
        self.data.pack('cooking', '肉じゃが\n和\nID\n東京の味\n--\n')
        keys = '5\r4\r東京\r\rQ\rY\r'
        work = self.data.path + 'work/'
        os.mkdir(work)
        captures = []
        for encoding, typed in [('shift-jis', sj(keys)), ('utf-8', keys.encode('utf-8'))]:
            name = work + encoding + '.txt'
            r = subprocess.run([VELDOR, '-P' + self.data.path, '--encoding=' + encoding, name],
                               input=typed, capture_output=True, timeout=30)
            self.assertEqual(r.returncode, 0)
            with open(name, 'rb') as f:
                captures.append(f.read())
        self.assertEqual(captures[0], captures[1])
        self.assertIn(sj('肉じゃが'), captures[1])
        self.assertIn(sj(QUIT.replace('\n', '\r\n')), captures[1])


class EncodingOnATerminalTest(VeldorTest):

    def setUp(self):
        super().setUp()
        write_books(self.data)

    def quit(self, term, prompt):
        term.send(b'Q\rY\r')
        term.read_until(prompt)
        self.assertEqual(term.wait(), 0)
        self.assertEqual(termios.tcgetattr(term.slave), term.before)

    def test_shift_jis_on_a_utf8_terminal(self):
        term = Terminal(self.data.path, extra_args=['--encoding=shift-jis'])
        try:
            out = term.read_until(sj('番号またはコマンド(M,H,Q)='))
            self.assertNotIn(PROBE, out)  # no width question: nothing is converted
            self.assertNotIn(MAIN_PROMPT, out)
            term.send(sj('３') + b'\r')
            out = term.read_until(sj('書籍データベース メニュー'))
            self.assertIn(sj('=３'), out)
            self.quit(term, sj('よろしいですか (Y,N)='))
        finally:
            term.close()

    def test_utf8_on_a_terminal_of_a_shift_jis_locale(self):
        term = Terminal(self.data.path, extra_args=['--encoding=utf-8'], env=SJIS_ENV)
        try:
            term.read_until(PROBE)
            term.send(b'\x1b[5;1R\x1b[5;3R')  # ■ shown two columns wide
            out = term.read_until(MAIN_PROMPT)
            self.assertIn('■■■■'.encode('utf-8'), out)
            term.send('３\r'.encode('utf-8'))
            term.read_until('書籍データベース メニュー'.encode('utf-8'))
            self.quit(term, QUIT_PROMPT)
        finally:
            term.close()

        # Without the option such a terminal gets Shift-JIS.
        term = Terminal(self.data.path, env=SJIS_ENV)
        try:
            out = term.read_until(sj('番号またはコマンド(M,H,Q)='))
            self.assertNotIn(PROBE, out)
            self.quit(term, sj('よろしいですか (Y,N)='))
        finally:
            term.close()


if __name__ == '__main__':
    unittest.main()
