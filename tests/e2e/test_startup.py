"""Start-up through the whole program: arguments, the capture file, the old music check."""
import os
import shutil
import tempfile
import unittest

from harness import VeldorTest, run
from main_menu_screen import QUIT, crlf, menu, on_screen

INVALID = "無効なパラメータが指定されました.\n"
OLD_MUSIC = ("【警告】古いバージョンの音楽データがインストールされています.\n"
             "新しいバージョンをダウンロードして入れ替えて下さい.\n\n"
             "何かキーを押して下さい.")
QUIT_AT_MENU = 'q\n' + QUIT + '\n'


class StartupTest(VeldorTest):

    def setUp(self):
        super().setUp()
        self.work = tempfile.mkdtemp(prefix='veldor-start-') + '/'

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)
        super().tearDown()

    def start(self, args, keys='q\r\r', cwd=None):
        return run(keys, self.data.path, args=args, cwd=cwd or self.work)

    def test_invalid_options_end_with_status_one_and_create_nothing(self):
        capture = self.work + 'capture.txt'
        for args in [['-X'], ['-'], ['-P' + self.data.path, capture, '-x'],
                     [capture, '-q', '-P' + self.data.path]]:
            with self.subTest(args=args):
                result = self.start(args)
                self.assertEqual(result.status, 1)
                self.assertBytes(result.stdout, INVALID)
                self.assertFalse(os.path.lexists(capture))

    def test_an_existing_capture_name_is_refused_and_left_untouched(self):
        taken = self.work + 'taken.txt'
        with open(taken, 'wb') as f:
            f.write(b'old contents')
        dangling = self.work + 'dangling'
        os.symlink(self.work + 'nowhere', dangling)
        for name in [taken, dangling]:
            with self.subTest(name=name):
                result = self.start(['-P' + self.data.path, name])
                self.assertEqual(result.status, 1)
                self.assertBytes(result.stdout, 'ファイル (%s) はすでに存在します.\n'
                                 '別のファイル名を指定して下さい.\n' % name)
        with open(taken, 'rb') as f:
            self.assertEqual(f.read(), b'old contents')
        self.assertFalse(os.path.lexists(self.work + 'nowhere'))

    def test_a_capture_file_that_cannot_be_created(self):
        name = self.work + 'no-such-dir/capture.txt'
        result = self.start(['-P' + self.data.path, name])
        self.assertEqual(result.status, 1)
        self.assertBytes(result.stdout, 'ファイル (%s) が開けません.\n' % name)

    def test_a_data_directory_that_cannot_be_read_ends_start_up(self):
        capture = self.work + 'capture.txt'
        a_file = self.work + 'file'
        open(a_file, 'wb').close()
        locked = self.work + 'locked'
        os.mkdir(locked, 0)
        cases = [  # the data directory argument, the directory as the message names it
            ('-P' + self.work + 'nosuchdir', self.work + 'nosuchdir'),
            ('-Pnosuchdir/', 'nosuchdir/'),  # as typed, relative to the current directory
            ('-P' + a_file, a_file),         # not a directory
        ]
        if os.geteuid() != 0:  # root reads any directory
            cases.append(('-P' + locked, locked))
        for arg, shown in cases:
            with self.subTest(arg=arg):
                result = self.start([arg, capture])
                self.assertEqual(result.status, 1)
                self.assertBytes(result.stdout, 'ディレクトリ(%s) が開けません.\n' % shown)
                self.assertEqual(sorted(os.listdir(self.work)), ['file', 'locked'])
        # An empty directory is no error: every database counts 0.
        result = self.start(['-P' + self.data.path, capture])
        self.assertEqual(result.status, 0)
        self.assertBytes(result.stdout, on_screen(menu() + QUIT_AT_MENU))

    def test_data_directory_forms_and_the_first_capture_name(self):
        self.data.write('COOK0000.VLD', b'')
        first, second = self.work + 'first.txt', self.work + 'second.txt'
        counts = (0, 0, 0, 0, 100, 0)
        for data_arg in ['-P' + self.data.path, '-p' + self.data.path.rstrip('/'),
                         '-Pelsewhere/ -P' + self.data.path]:
            with self.subTest(data_arg=data_arg):
                args = data_arg.split(' ') + [first, second]
                result = self.start(args)
                self.assertEqual(result.status, 0)
                self.assertBytes(result.stdout, on_screen(menu(counts) + QUIT_AT_MENU))
                with open(first, 'rb') as f:
                    self.assertBytes(f.read(), crlf(menu(counts) + '\n' + QUIT + '\n'))
                self.assertFalse(os.path.lexists(second))
                os.remove(first)

    def test_without_data_directory_or_capture(self):
        # -P alone is the root directory; no data files there.
        for args in [['-P'], []]:
            with self.subTest(args=args):
                result = self.start(args)
                self.assertEqual(result.status, 0)
                self.assertBytes(result.stdout, on_screen(menu() + QUIT_AT_MENU))
                self.assertEqual(os.listdir(self.work), [])

    def test_old_music_data_in_the_current_directory(self):
        capture = self.work + 'capture.txt'
        cases = [(['MUSI0000.VLD'], True), (['musi0000.vld'], True),
                 (['MUSI0000.VLD', 'MUS_0000.VLD'], False), ([], False),
                 (['MUS_0000.VLD'], False)]
        for names, warned in cases:
            with self.subTest(names=names):
                cwd = tempfile.mkdtemp(prefix='veldor-cwd-')
                try:
                    for name in names:
                        open(os.path.join(cwd, name), 'wb').close()
                    keys = ('x' if warned else '') + 'q\r\r'
                    result = self.start(['-P' + self.data.path, capture], keys, cwd=cwd)
                finally:
                    shutil.rmtree(cwd)
                self.assertEqual(result.status, 0)
                # The data directory is not where the check looks: its counts stay 0.
                self.assertBytes(result.stdout, (OLD_MUSIC if warned else '') +
                                 on_screen(menu() + QUIT_AT_MENU))
                with open(capture, 'rb') as f:
                    self.assertBytes(f.read(), crlf(menu() + '\n' + QUIT + '\n'))
                os.remove(capture)

    def test_a_double_byte_key_at_the_warning_is_one_key_press(self):
        # Both bytes of the character are taken: nothing of it reaches the menu's answer.
        for key in ['あ', 'Ｑ', '漢']:
            with self.subTest(key=key):
                cwd = tempfile.mkdtemp(prefix='veldor-cwd-')
                try:
                    open(os.path.join(cwd, 'MUSI0000.VLD'), 'wb').close()
                    result = self.start(['-P' + self.data.path], key + 'q\r\r', cwd=cwd)
                finally:
                    shutil.rmtree(cwd)
                self.assertEqual(result.status, 0)
                self.assertBytes(result.stdout, OLD_MUSIC + on_screen(menu() + QUIT_AT_MENU))

    def test_end_of_input_at_the_warning_ends_with_status_zero(self):
        cwd = tempfile.mkdtemp(prefix='veldor-cwd-')
        try:
            open(os.path.join(cwd, 'MUSI0000.VLD'), 'wb').close()
            result = self.start(['-P' + self.data.path, self.work + 'capture.txt'], '', cwd=cwd)
        finally:
            shutil.rmtree(cwd)
        self.assertEqual(result.status, 0)
        self.assertBytes(result.stdout, OLD_MUSIC)
        with open(self.work + 'capture.txt', 'rb') as f:
            self.assertEqual(f.read(), b'')


if __name__ == '__main__':
    unittest.main()
