"""The manual pages render without a warning, name every command of the data tool, and are
installed with the programs and their bash completion by the build's install rules."""
import filecmp
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from harness import BUILD_DIR, DATA_TOOL, SOURCE_DIR

MAN_DIR = os.path.join(SOURCE_DIR, 'man')
PAGES = ['veldor.1', 'veldor-data.1']


class ManPages(unittest.TestCase):

    def test_pages_render_without_warnings(self):
        groff = shutil.which('groff')
        self.assertIsNotNone(groff, 'groff is needed to check the manual pages (groff-base)')
        man = shutil.which('man')
        if man and subprocess.run([man, '--version'], capture_output=True).returncode != 0:
            man = None  # a stand-in that only says the system has no manual pages
        env = dict(os.environ, MANWIDTH='80', MANPAGER='cat', PAGER='cat', LC_ALL='C.UTF-8')
        for page in PAGES:
            path = os.path.join(MAN_DIR, page)
            with self.subTest(page=page):
                run = subprocess.run([groff, '-ww', '-man', '-z', path], capture_output=True)
                self.assertEqual((run.returncode, run.stderr.decode()), (0, ''))
                if man:
                    run = subprocess.run([man, '--warnings', '-l', path], capture_output=True,
                                         env=env)
                    self.assertEqual((run.returncode, run.stderr.decode()), (0, ''))
                    self.assertIn(b'EXIT STATUS', run.stdout)

    def test_pages_name_the_environment_they_read(self):
        for page in PAGES:
            with open(os.path.join(MAN_DIR, page), 'rb') as f:
                text = f.read()
            environment = text[text.index(b'.SH ENVIRONMENT'):]
            environment = environment[:environment.index(b'\n.SH ', 1)]
            with self.subTest(page=page):
                for name in (b'LANG', b'LC_ALL', b'LC_CTYPE', b'VELDOR_LOOPS'):
                    self.assertIn(name, environment)

    def test_data_tool_page_names_every_command(self):
        usage = subprocess.run([DATA_TOOL, '--help'], capture_output=True, check=True).stdout
        commands = re.findall(rb'^  veldor-data ([a-z]+)', usage, re.M)
        self.assertGreaterEqual(len(commands), 3)
        with open(os.path.join(MAN_DIR, 'veldor-data.1'), 'rb') as f:
            page = f.read()
        for command in commands:
            with self.subTest(command=command):
                self.assertIn(b'.B veldor\\-data ' + command + b'\n', page)  # synopsis
                self.assertIn(b'.B ' + command + b'\n', page)  # its paragraph

    def test_data_tool_example_shows_what_the_tool_prints(self):
        # The first example, run as shown: its source, then each command's output.
        with open(os.path.join(MAN_DIR, 'veldor-data.1'), encoding='utf-8') as f:
            page = f.read()
        block = page[page.index('$ cat recipes.txt\n'):]
        block = block[:block.index('.EE')].replace('\\-', '-').split('\n$ ')
        work = tempfile.mkdtemp(prefix='veldor-example-')
        try:
            source = block[0].split('\n', 1)[1]
            with open(os.path.join(work, 'recipes.txt'), 'w', encoding='utf-8') as f:
                f.write(source)
            env = dict(os.environ, HOME=work)
            for shown in block[1:]:
                command, _, want = shown.partition('\n')
                words = command.replace('$HOME', work).split()
                if words[0] != 'veldor-data':
                    continue
                with self.subTest(command=command):
                    r = subprocess.run([DATA_TOOL] + words[1:], capture_output=True, cwd=work,
                                       env=env)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertEqual((r.stdout + r.stderr).decode(), want + '\n')
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def test_install_puts_programs_and_pages_under_the_prefix(self):
        prefix = tempfile.mkdtemp(prefix='veldor-install-')
        try:
            subprocess.run(['cmake', '--install', BUILD_DIR, '--prefix', prefix], check=True,
                           capture_output=True)
            for program in ('veldor', 'veldor-data'):
                path = os.path.join(prefix, 'bin', program)
                self.assertTrue(os.access(path, os.X_OK), path)
            for page in PAGES:
                installed = os.path.join(prefix, 'share', 'man', 'man1', page)
                self.assertTrue(filecmp.cmp(installed, os.path.join(MAN_DIR, page),
                                            shallow=False), installed)
            # Where bash-completion looks for a command's completion: by its name, under
            # the prefix's share directory.
            for program in ('veldor', 'veldor-data'):
                installed = os.path.join(prefix, 'share', 'bash-completion', 'completions', program)
                self.assertTrue(filecmp.cmp(installed, os.path.join(SOURCE_DIR, 'completions', program),
                                            shallow=False), installed)
        finally:
            shutil.rmtree(prefix, ignore_errors=True)


if __name__ == '__main__':
    unittest.main()
