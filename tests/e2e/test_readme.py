"""The sessions in README.md and the file dumps in docs/formats.md are what the programs of
this build write: tools/make_transcript.py makes them again and they must be unchanged."""
import difflib
import os
import shutil
import sys
import tempfile
import unittest

from harness import BUILD_DIR, SOURCE_DIR, sj
from test_terminal import PROBE, Terminal

sys.path.insert(0, os.path.join(SOURCE_DIR, 'tools'))
import make_transcript as transcript  # noqa: E402


class TerminalModel(unittest.TestCase):
    """The playback that turns the program's output into what a terminal shows."""

    def test_control_bytes(self):
        cases = [
            # progress lines overwrite each other; the last one stays
            (b'(100)  1\r(200)  3\r(400) 12\r\n', [b'(400) 12', b'']),
            # the reader's pause prompt is blanked by cursor-up and spaces
            (b'text\nprompt=N\n\x1b[A' + b' ' * 12 + b'\rnext\n', [b'text', b'next', b'']),
            # Backspace over a double-byte character blanks both columns
            (sj('ab漢') + b'\b\b  \b\bc\n', [b'abc', b'']),
            # the erase-display sequence leaves the lines that scrolled by
            (b'one\n\n\x1b[2Jtwo\n', [b'one', b'', b'two', b'']),
            # a short line written over a longer one keeps its tail, as on a screen
            (b'abcdef\rxy\n', [b'xycdef', b'']),
        ]
        for output, lines in cases:
            with self.subTest(output=output):
                self.assertEqual(transcript.render(output), lines)

    def test_ambiguous_width_padding(self):
        self.assertEqual(transcript.as_terminal_shows('■■ x\n○'), '■ ■  x\n○')

    def test_rewrite_replaces_only_block_bodies(self):
        document = ('intro\n<!-- generated: a -->\n```text\nold\nlines\n```\nmiddle\n'
                    '<!-- generated: b -->\n```text\n```\nend\n')
        new, names = transcript.rewrite(document, {'a': 'A1\nA2', 'b': 'B'})
        self.assertEqual(new, 'intro\n<!-- generated: a -->\n```text\nA1\nA2\n```\nmiddle\n'
                              '<!-- generated: b -->\n```text\nB\n```\nend\n')
        self.assertEqual(names, ['a', 'b'])


class Documents(unittest.TestCase):
    """README.md and docs/formats.md against the programs of this build."""

    @classmethod
    def setUpClass(cls):
        cls.blocks = transcript.all_blocks(BUILD_DIR)

    def test_documents_match_the_programs(self):
        used = set()
        for name in transcript.DOCUMENTS:
            with self.subTest(document=name):
                with open(os.path.join(SOURCE_DIR, name), encoding='utf-8') as f:
                    old = f.read()
                new, names = transcript.rewrite(old, self.blocks)
                used.update(names)
                if new != old:
                    diff = ''.join(difflib.unified_diff(
                        old.splitlines(True), new.splitlines(True), name, 'program'))
                    self.fail('%s differs from the program; run tools/make_transcript.py '
                              '--update after checking the change\n%s' % (name, diff))
        self.assertEqual(sorted(set(self.blocks) - used), [], 'blocks no document shows')

    def test_tour_shows_each_step(self):
        # Each step's block begins where the one before stopped: at the prompt it answers.
        tour = [name for name, _ in transcript.TOUR]
        self.assertIn('(M,H,Q)=', self.blocks[tour[0]].splitlines()[-1])
        self.assertTrue(self.blocks['tour-form'].startswith('番号またはコマンド(M,H,Q)=1'))
        self.assertIn(' 3. 分類：戦争', self.blocks['tour-search'])
        self.assertIn('MEMO：字幕版と吹替版を見比べる', self.blocks['tour-memo'])
        self.assertIn('キーワード =バンパイア', self.blocks['tour-keyword'])
        self.assertIn('ヴァンパイア', self.blocks['tour-keyword'])


class RealTerminal(unittest.TestCase):
    """The transcript converts piped output; a UTF-8 terminal must get those very bytes."""

    def test_tour_on_a_utf8_terminal(self):
        keys = ''.join(step_keys for _, step_keys in transcript.TOUR) + 'Y\n'
        outputs = []
        for on_terminal in (False, True):
            data_dir = tempfile.mkdtemp(prefix='veldor-tour-') + '/'
            try:
                transcript.copy_sample(BUILD_DIR, data_dir)
                if not on_terminal:
                    outputs.append(transcript.run_veldor(BUILD_DIR, data_dir, sj(keys)))
                    continue
                term = Terminal(data_dir)
                try:
                    term.read_until(PROBE)
                    term.send(b'\x1b[5;1R\x1b[5;2R')  # ■ shown one column wide
                    term.send(keys.replace('\n', '\r').encode('utf-8'))
                    self.assertEqual(term.wait(), 0)
                    outputs.append(term.output)
                finally:
                    term.close()
            finally:
                shutil.rmtree(data_dir, ignore_errors=True)
        piped, terminal = outputs
        # From the first screen clear on; before it the terminal saw the width probe.
        piped = piped[piped.index(b'\x1b[2J'):]
        terminal = terminal[terminal.index(b'\x1b[2J'):].replace(b'\r\n', b'\n')
        want = transcript.pad_ambiguous(transcript.utf8(piped)).encode('utf-8')
        if terminal != want:
            diff = ''.join(difflib.unified_diff(
                want.decode('utf-8', 'replace').splitlines(True),
                terminal.decode('utf-8', 'replace').splitlines(True), 'transcript', 'terminal'))
            self.fail('the terminal got other bytes than the transcript shows\n' + diff)


if __name__ == '__main__':
    unittest.main()
