"""tools/setup.sh, which `make run`, `make test` and CI call before building: it installs
nothing when everything is present, asks only for what the chosen profile needs, goes
through sudo for a user who is not root, and otherwise names the packages and the command
that installs them. It runs here on a PATH made for each case, with a stand-in sudo that
only records what it was asked to run, so nothing is ever installed by the test."""
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import SOURCE_DIR

SETUP = os.path.join(SOURCE_DIR, 'tools', 'setup.sh')
BASH = shutil.which('bash')
# Commands the script looks for; each case leaves some of them out of its PATH.
PRESENT = ['id', 'env', 'c++', 'cmake', 'python3', 'groff', 'man', 'strace', 'tmux', 'apt-get']
NOBODY = 65534
# The system's own directories first: nobody may not reach a home directory's tools.
SYSTEM_PATH = '/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin'


def unprivileged():
    """Runs the child as nobody when the test runs as root, so the sudo path is taken."""
    if os.geteuid() != 0:
        return None

    def drop():
        os.setgroups([])
        os.setgid(NOBODY)
        os.setuid(NOBODY)
    return drop


class Setup(unittest.TestCase):

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix='veldor-setup-')
        os.chmod(self.tmp, 0o755)
        self.log = os.path.join(self.tmp, 'sudo.log')
        # A copy that nobody can read wherever the checkout is (a home directory, say).
        self.setup = os.path.join(self.tmp, 'setup.sh')
        shutil.copy(SETUP, self.setup)
        os.chmod(self.setup, 0o755)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def run_setup(self, profile, leave_out=(), sudo=False):
        bin_dir = os.path.join(self.tmp, 'bin-' + '-'.join(leave_out) + ('-sudo' if sudo else ''))
        os.mkdir(bin_dir)
        for name in PRESENT:
            real = shutil.which(name, path=SYSTEM_PATH) or shutil.which(name)
            if name not in leave_out and real:
                os.symlink(real, os.path.join(bin_dir, name))
        if sudo:
            fake = os.path.join(bin_dir, 'sudo')
            with open(fake, 'w') as f:
                f.write('#!%s\necho "$@" >> %s\n' % (BASH, self.log))
            os.chmod(fake, 0o755)
            open(self.log, 'w').close()
            os.chmod(self.log, 0o666)
        return subprocess.run([BASH, self.setup, profile], capture_output=True, text=True,
                              env={'PATH': bin_dir}, preexec_fn=unprivileged(), timeout=30)

    def test_profiles(self):
        for name in ['c++', 'cmake', 'python3', 'groff', 'man', 'strace', 'tmux']:
            if not shutil.which(name):
                self.skipTest('%s is not installed here' % name)
        cases = [
            # profile, left out of PATH, the status wanted, words wanted on standard error
            ('test', (), 0, []),
            ('build', ('strace', 'groff', 'python3'), 0, []),  # test packages are not asked for
            ('test', ('strace',), 1, ['strace', 'apt-get install -y strace']),
            ('build', ('cmake',), 1, ['cmake', 'apt-get install -y cmake']),
            ('test', ('strace', 'apt-get'), 1, ['no apt-get', 'strace']),
        ]
        for profile, leave_out, status, words in cases:
            with self.subTest(profile=profile, leave_out=leave_out):
                run = self.run_setup(profile, leave_out)
                self.assertEqual(run.returncode, status, run.stderr)
                for word in words:
                    self.assertIn(word, run.stderr)
                if status == 0:
                    self.assertEqual(run.stderr, '')

    def test_sudo_installs_only_what_is_missing(self):
        if not shutil.which('apt-get'):
            self.skipTest('apt-get is not installed here')
        run = self.run_setup('test', ('strace', 'groff'), sudo=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(self.log) as f:
            calls = f.read().splitlines()
        self.assertEqual(len(calls), 2, calls)
        self.assertRegex(calls[0], r'^env DEBIAN_FRONTEND=noninteractive apt-get update')
        self.assertRegex(calls[1], r'^env DEBIAN_FRONTEND=noninteractive apt-get install .*'
                                   r'groff-base strace$')

    def test_unknown_profile(self):
        run = self.run_setup('everything')
        self.assertEqual(run.returncode, 2)
        self.assertIn('usage', run.stderr)


if __name__ == '__main__':
    unittest.main()
