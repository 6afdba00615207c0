"""Rows on a real terminal emulator (tmux) of 80, 100 and 132 columns: a record whose body
lines are 78 to 160 bytes long is read page by page, a wrong answer at the page prompt
included. The page prompt begins a row of its own, so its erase never blanks record text
and no piece of it stays behind; every body line is whole on the screen and in the
scroll-back; the shell's prompt stands on a row of its own after the program ends; and the
capture file holds the bytes a piped run writes."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import VELDOR, VeldorTest, data_file, record, run, sj

READER_PROMPT = '【読出中】  コマンド(M,S,F,N,R,B,C,W,H,Q)='
NAV_PROMPT = '番号またはコマンド(M,S,F,N,R,B,H,Q)='
WRONG = '番号またはコマンドが間違っています.'
RULE = '=' * 64
SHELL_PROMPT = 'shell-prompt>'
KANA = sj('アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン')

# Books, the keyword search for the record's title, loose, its one hit.
TO_THE_RECORD = '3\r4\rZQX\r\r1\r'


def body_line(number, length, kana):
    """A body line of `length` bytes without blanks: a tag, then letters or full-width kana.
    kana 'odd' starts the kana at byte 3 (a piece of 79 bytes ends on a whole character),
    'even' at byte 4 (byte 79 would be a first byte: the piece ends at 78)."""
    text = b'L%02d' % number + (b'-' if kana == 'even' else b'')
    i = 0
    while len(text) < length:
        if kana and len(text) + 2 <= length:
            text += KANA[2 * (i % (len(KANA) // 2)):][:2]
        else:
            text += bytes([0x61 + i % 26])
        i += 1
    return text


# Lengths from 78 to 160 bytes, in pieces of 79 or 78 bytes (1 to 3 a line). The pages end
# inside lines: the first screen after the first piece of line 1 (79 bytes), the next page
# after the first piece of line 10 (78 bytes), the third after the second piece of line 18;
# the fourth at a line end.
SPECS = [(160, 'odd'),
         (78, None), (79, None), (80, 'odd'), (100, None), (118, 'odd'), (131, None),
         (132, 'odd'), (140, None),
         (81, 'even'),
         (120, 'even'), (133, 'even'), (157, 'odd'), (159, None), (95, 'odd'), (150, 'even'),
         (79, 'odd'),
         (160, 'odd'),
         (110, None), (158, 'even'), (85, 'even'), (143, None), (78, None), (158, 'odd'),
         (100, 'even'), (140, 'odd'),
         (90, None), (160, 'even')]
BODY = [body_line(n, length, kana) for n, (length, kana) in enumerate(SPECS, 1)]


def tmux(socket, *args):
    return subprocess.run(['tmux', '-S', socket] + list(args), capture_output=True,
                          check=True, timeout=10).stdout.decode('utf-8')


class TerminalRowsTest(VeldorTest):

    def setUp(self):
        super().setUp()
        self.data.write('BOOK0000.VLD', data_file([record(
            ['ZQX', '副題', '分類', '著者', '出版', '100', '1990', '備考', 'ID', '', '', '']
            + BODY)]))
        self.work = tempfile.mkdtemp(prefix='veldor-rows-')
        self.sockets = []

    def tearDown(self):
        for socket in self.sockets:
            subprocess.run(['tmux', '-S', socket, 'kill-server'], capture_output=True)
        shutil.rmtree(self.work, ignore_errors=True)
        super().tearDown()

    def page_answers(self):
        """The answers from the first page prompt to the end of the record: N at each, a
        wrong answer x at the second. Counted on a piped run."""
        piped = run(TO_THE_RECORD + 'N\r' * 40, self.data.path, capture=False)
        shown = piped.stdout[:piped.stdout.index(sj(NAV_PROMPT))]
        prompts = shown.count(sj(READER_PROMPT))
        self.assertGreaterEqual(prompts, 4)  # the first screen and at least three pages
        return ['N', 'x'] + ['N'] * (prompts - 1)

    def screen(self):
        """Scroll-back and screen, wrapped rows joined into the lines they continue."""
        return tmux(self.socket, 'capture-pane', '-p', '-J', '-S', '-', '-E', '-', '-t', 'rows')

    def wait_for(self, text):
        deadline = time.monotonic() + 20
        while text not in self.screen():
            self.assertLess(time.monotonic(), deadline, 'no %r on\n%s' % (text, self.screen()))
            time.sleep(0.05)

    def send(self, keys):
        tmux(self.socket, 'send-keys', '-t', 'rows', '-H', *['%02x' % b for b in keys.encode()])

    def session(self, width, keys, end_with_interrupt):
        """Runs the program in a tmux pane of `width` columns under a shell that shows its
        prompt when the program has ended; returns the pane's text and the capture."""
        capture = os.path.join(self.work, 'capture%d.txt' % width)
        self.socket = os.path.join(self.work, 'tmux%d' % width)  # a server of its own
        self.sockets.append(self.socket)
        # The shell outlives a ^C, as an interactive one does.
        script = 'trap : INT; "$@"; printf "%s"; exec sleep 600' % SHELL_PROMPT
        env = dict(os.environ, LANG='C.UTF-8', LC_ALL='C.UTF-8', TERM='xterm')
        subprocess.run(['tmux', '-f', '/dev/null', '-u', '-S', self.socket, 'new-session', '-d',
                        '-s', 'rows', '-x', str(width), '-y', '24', 'sh', '-c', script, 'sh',
                        VELDOR, '-P' + self.data.path, capture],
                       env=env, check=True, timeout=10)
        self.assertEqual(tmux(self.socket, 'display', '-p', '-t', 'rows', '#{window_width}'),
                         '%d\n' % width)
        self.wait_for('番号またはコマンド(M,H,Q)=')  # raw mode now: typed keys are not echoed
        self.send(keys)  # typed ahead, all at once
        if end_with_interrupt:
            self.wait_for(NAV_PROMPT)
            self.send('\x03')  # ^C at the last prompt, the cursor behind its "="
        self.wait_for(SHELL_PROMPT)
        screen = self.screen()
        with open(capture, 'rb') as f:
            return screen, f.read()

    def check_pages(self, screen, wrong_row):
        """The record's pages on the screen: the prompt of the wrong answer whole on its own
        row (`wrong_row`) with its message, no other piece of any prompt or answer, every body
        line whole and in order, and the shell's prompt on a row of its own."""
        lines = [line.rstrip() for line in screen.splitlines()]
        # The record's pages: from the rule under the fields to the prompt after them.
        end = next(i for i, line in enumerate(lines) if line.startswith(NAV_PROMPT))
        start = max(i for i in range(end) if lines[i] == RULE) + 1
        pages = [line for line in lines[start:end] if line]
        self.assertIn(wrong_row, pages, screen)
        at = pages.index(wrong_row)
        self.assertEqual(pages[at + 1], WRONG)
        del pages[at:at + 2]
        # A line that a page ended inside goes on on the row after the prompt's.
        shown = '\n'.join(pages)
        self.assertEqual(''.join(pages).replace(' ', ''), self.body, screen)
        for piece in ['読出中', 'コマンド', 'xx']:  # no body line holds two x in a row
            self.assertNotIn(piece, shown, screen)
        self.assertEqual([line for line in lines if line][-1], SHELL_PROMPT)

    body = ''.join(line.decode('cp932') for line in BODY)

    def test_pages_on_terminals_of_80_100_and_132_columns(self):
        answers = self.page_answers()
        keys = TO_THE_RECORD + ''.join(a + '\r' for a in answers)
        for width, interrupt in [(80, True), (100, False), (132, True)]:
            with self.subTest(width=width):
                ending = '' if interrupt else 'Q\rY\r'
                screen, capture = self.session(width, keys + ending, interrupt)
                self.check_pages(screen, READER_PROMPT + 'x')
                # Terminal or pipe, the capture file is the same.
                piped = run(keys + ending, self.data.path)
                self.assertBytes(capture, piped.capture)

    def test_long_answers_at_the_page_prompt(self):
        """Answers that reach or pass the terminal's last column: the erase blanks every row
        the prompt and answer took, and the next page begins on the prompt's row."""
        answers = self.page_answers()
        long_answers = [
            'N' + 'x' * 37 + '\r',  # 38 bytes: at 80 columns the prompt's row exactly full
            'x' * 50 + '\r',        # wrong: stays, wrapped at 80 columns, with its message
            'N' + 'x' * 57,         # 58 bytes, the longest: taken without a Return
            'N' + 'x' * 56 + '\r',  # 57 bytes
            'N' + 'x' * 38 + '\r',  # 39 bytes: one byte onto the next row at 80 columns
        ]
        self.assertGreaterEqual(len(answers), len(long_answers))
        keys = (TO_THE_RECORD + ''.join(long_answers)
                + ''.join(a + '\r' for a in answers[len(long_answers):]))
        for width in [80, 100, 132]:
            with self.subTest(width=width):
                screen, capture = self.session(width, keys + 'Q\rY\r', False)
                self.check_pages(screen, READER_PROMPT + 'x' * 50)
                piped = run(keys + 'Q\rY\r', self.data.path)
                self.assertBytes(capture, piped.capture)

if __name__ == '__main__':
    unittest.main()
