"""The main menu through the whole program: counts, help, wrong answers, quitting."""
import os
import shutil
import signal
import subprocess
import tempfile
import unittest

from harness import VELDOR, VeldorTest, run, sj
from main_menu_screen import HELP, PROMPT, QUIT, WRONG, crlf, menu, on_screen


class MainMenuTest(VeldorTest):

    def check(self, keys, shown_after_menu, counts=(0, 0, 0, 0, 0, 0), status=0):
        """Runs the keys; the screen and the capture are the menu, then shown_after_menu
        (typed answers included on the screen; the capture holds no typed answer)."""
        result = run(keys, self.data.path)
        self.assertEqual(result.status, status)
        self.assertBytes(result.stdout, on_screen(menu(counts) + shown_after_menu))
        return result

    def test_counts_from_the_directory_names(self):
        for name in ['MOVI0000.VLD', 'MOVI0001.VLD', 'movi0002.vld', 'MOVIMEMO.VLD',
                     'MOVIIDX1.VLD', 'ZATU0000.VLD', 'MUSI0000.VLD', 'Book0042.Vld',
                     'COOK0000.TXT', '.TAMB0000.VLD']:
            self.data.write(name, b'')
        counts = (300, 0, 100, 0, 0, 100)
        result = self.check('q\r\r', 'q\n' + QUIT + '\n', counts)
        self.assertBytes(result.capture, crlf(menu(counts) + '\n' + QUIT + '\n'))

    def test_help_stands_below_the_menu_and_stays_off_the_capture(self):
        result = self.check('h\rq\r\r', 'h\n' + HELP + PROMPT + 'q\n' + QUIT + '\n')
        self.assertBytes(result.capture, crlf(menu() + '\n' + PROMPT + '\n' + QUIT + '\n'))

    def test_wrong_answers_ask_again(self):
        shown = ''.join(answer + '\n' + WRONG + PROMPT for answer in ['7', '0', '-1', '', 'x'])
        result = self.check('7\r0\r-1\r\rx\rq\r\r', shown + 'q\n' + QUIT + '\n')
        captured = ('\n' + WRONG + PROMPT) * 5 + '\n' + QUIT + '\n'
        self.assertBytes(result.capture, crlf(menu() + captured))

    def test_quit_by_yes_or_return_and_declined(self):
        for keys, typed in [('q\ry\r', 'y'), ('Q\rＹ\r', 'Ｙ'), ('ｑ\r\r', '')]:
            with self.subTest(keys=keys):
                result = self.check(keys, keys.split('\r')[0] + '\n' + QUIT + typed + '\n')
                self.assertBytes(result.capture, crlf(menu() + '\n' + QUIT + '\n'))
        # N returns to the menu, which is drawn again.
        result = run('q\rn\rq\r\r', self.data.path)
        self.assertEqual(result.status, 0)
        self.assertBytes(result.stdout, on_screen(
            menu() + 'q\n' + QUIT + 'n\n\n\n') + on_screen(menu() + 'q\n' + QUIT + '\n'))

    def test_m_draws_the_menu_again(self):
        result = run('m\rq\r\r', self.data.path)
        self.assertBytes(result.stdout,
                         on_screen(menu() + 'm\n') + on_screen(menu() + 'q\n' + QUIT + '\n'))

    def test_end_of_input_ends_with_status_zero_and_keeps_the_capture(self):
        result = self.check('h\r7', 'h\n' + HELP + PROMPT + '7')
        self.assertBytes(result.capture, crlf(menu() + '\n' + PROMPT))

    def test_terminating_signal_at_the_prompt_keeps_the_capture(self):
        work = tempfile.mkdtemp(prefix='veldor-signal-')
        try:
            capture = os.path.join(work, 'capture.txt')
            proc = subprocess.Popen([VELDOR, '-P' + self.data.path, capture],
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, cwd=work)
            proc.stdin.write(sj('h\r'))
            proc.stdin.flush()
            shown, prompts = b'', sj(PROMPT)
            while shown.count(prompts) < 2:  # the menu's prompt, then the one after the help
                chunk = os.read(proc.stdout.fileno(), 4096)
                self.assertTrue(chunk, 'the program ended early')
                shown += chunk
            proc.send_signal(signal.SIGTERM)
            self.assertEqual(proc.wait(timeout=30), 128 + signal.SIGTERM)
            proc.stdin.close()
            proc.stdout.close()
            with open(capture, 'rb') as f:
                self.assertBytes(f.read(), crlf(menu() + '\n' + PROMPT))
        finally:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    unittest.main()
