"""Drives build/veldor for whole-program tests: keys on standard input, standard output
and the capture file compared byte for byte. Expectations are written in UTF-8 and
converted with the C library's CP932 converter (iconv), as the program's own texts are."""
import os
import shutil
import subprocess
import tempfile
import unittest

SOURCE_DIR = os.environ.get('VELDOR_SOURCE_DIR',
                            os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..')))
BUILD_DIR = os.environ.get('VELDOR_BUILD_DIR', os.path.join(SOURCE_DIR, 'build-test'))
VELDOR = os.path.join(BUILD_DIR, 'veldor')
DATA_TOOL = os.path.join(BUILD_DIR, 'veldor-data')
# The program without sanitizers, for limits on its address space: the sanitized build
# makes one beside it; an unsanitized build is one already.
VELDOR_PLAIN = os.environ.get('VELDOR_PLAIN', os.path.join(BUILD_DIR, 'veldor-plain'))
if not os.path.exists(VELDOR_PLAIN):
    VELDOR_PLAIN = VELDOR

_cache = {}


def sj(text):
    """UTF-8 text to Shift-JIS bytes (iconv CP932)."""
    if isinstance(text, bytes):
        return text
    if text not in _cache:
        out = subprocess.run(['iconv', '-f', 'UTF-8', '-t', 'CP932'], input=text.encode('utf-8'),
                             capture_output=True, check=True)
        _cache[text] = out.stdout
    return _cache[text]


def u8(data):
    """Shift-JIS bytes to readable UTF-8 text (for failure messages)."""
    out = subprocess.run(['iconv', '-c', '-f', 'CP932', '-t', 'UTF-8'], input=data,
                         capture_output=True)
    return out.stdout.decode('utf-8', 'replace')


def record(lines):
    """One record's bytes: each line (bytes, or text converted to Shift-JIS) ended by CR LF,
    then the terminator line."""
    def encode(line):
        if isinstance(line, bytes):
            return line
        return line.encode('ascii') if line.isascii() else sj(line)
    return b''.join(encode(line) + b'\r\n' for line in lines) + b'--\r\n'


def data_file(records):
    """A data file written as it is: the 100 slots (offset + 1, right-aligned in 8 bytes) of a
    1000-byte header, then the records; slots beyond the records given point at the end."""
    header = bytearray(b' ' * 1000)
    body = b''
    for slot in range(100):
        header[slot * 8:slot * 8 + 8] = b'%8d' % (1000 + len(body) + 1)
        if slot < len(records):
            body += records[slot]
    return bytes(header) + body


class Result:
    def __init__(self, status, stdout, stderr, capture):
        self.status = status
        self.stdout = stdout      # bytes as written (Shift-JIS when piped)
        self.stderr = stderr
        self.capture = capture    # bytes of the capture file, or None

    def screen(self):
        return u8(self.stdout)


def run(keys, data_dir, capture=True, args=None, timeout=30, cwd=None, env=None):
    """Runs veldor -P<data_dir> with keys (str in UTF-8, or bytes) on standard input."""
    keys = sj(keys) if isinstance(keys, str) else keys
    work = tempfile.mkdtemp(prefix='veldor-e2e-')
    try:
        argv = [VELDOR]
        if args is not None:
            argv += args
        else:
            argv.append('-P' + data_dir)
            if capture:
                argv.append(os.path.join(work, 'capture.txt'))
        proc = subprocess.run(argv, input=keys, capture_output=True, timeout=timeout,
                              cwd=cwd or work, env=env)
        cap_path = os.path.join(work, 'capture.txt')
        cap = None
        if os.path.exists(cap_path):
            with open(cap_path, 'rb') as f:
                cap = f.read()
        return Result(proc.returncode, proc.stdout, proc.stderr, cap)
    finally:
        shutil.rmtree(work, ignore_errors=True)


class DataDir:
    """A temporary data directory; records are packed with the project's own data tool."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix='veldor-data-') + '/'

    def cleanup(self):
        shutil.rmtree(self.path, ignore_errors=True)

    def write(self, name, data):
        with open(os.path.join(self.path, name), 'wb') as f:
            f.write(sj(data) if isinstance(data, str) else data)

    def read(self, name):
        with open(os.path.join(self.path, name), 'rb') as f:
            return f.read()

    def exists(self, name):
        return os.path.exists(os.path.join(self.path, name))

    def pack(self, db, records_utf8, first=0):
        """Packs UTF-8 record text (the data tool's input format) as files first, first+1..."""
        src = os.path.join(self.path, '.source.txt')
        with open(src, 'w', encoding='utf-8') as f:
            f.write(records_utf8)
        subprocess.run([DATA_TOOL, 'pack', '--db', db, '--first', str(first), src, '-o', self.path],
                       check=True, capture_output=True)
        os.remove(src)


class VeldorTest(unittest.TestCase):
    """Base class: a fresh data directory per test and byte-exact comparisons."""

    def setUp(self):
        self.data = DataDir()

    def tearDown(self):
        self.data.cleanup()

    def assertBytes(self, got, want):
        want = sj(want) if isinstance(want, str) else want
        if got != want:
            self.fail('bytes differ\n--- got ---\n%s\n--- want ---\n%s' % (u8(got), u8(want)))

    def assertContainsBytes(self, got, part):
        part = sj(part) if isinstance(part, str) else part
        if part not in got:
            self.fail('missing\n%s\n--- in ---\n%s' % (u8(part), u8(got)))
