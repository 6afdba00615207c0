#!/usr/bin/env python3
"""Writes the sessions and file dumps that README.md and docs/formats.md show, from the real
programs of a build.

    tools/make_transcript.py [--build DIR] --update   rewrites the blocks in both documents
    tools/make_transcript.py [--build DIR] --check    exit status 1 when a block differs

A block in a document is

    <!-- generated: NAME -->
    ```text
    ...
    ```

and only its body is rewritten. Sessions run build/veldor on a copy of the build's sample
databases (memo and index files left behind by earlier runs are not copied), keys on
standard input. The program then writes Shift-JIS with the echo of the typed keys; a small
terminal model plays back the line ends, carriage returns, backspaces and the cursor-up
sequence on a grid of one column per byte, as the screens are laid out, and the finished
lines are converted to UTF-8 with the C library's CP932 converter, as a UTF-8 terminal
shows them (with the space that the console writes after a character of ambiguous width on
a terminal that shows it narrow). File dumps come from files that veldor-data and veldor
write themselves."""
import argparse
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata

SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))
DOCUMENTS = ('README.md', os.path.join('docs', 'formats.md'))
DATA_FILE_NAME = re.compile(r'^(MOVI|MUS_|BOOK|TAMB|COOK|ZATU)[0-9]{4}\.VLD$')

# The README tour: each step's keys follow those of the steps before it in one session, and
# the step's block shows what the program wrote in answer to them (the prompt line that the
# keys answer included). End of input ends the program without a word, so every run stops
# at the prompt that waits for the next step's keys.
TOUR = [
    ('tour-start', ''),
    ('tour-form', '1\n1\n3\n'),
    ('tour-search', '15\n7\n1960-1979\n\n'),
    ('tour-record', '7\n'),
    ('tour-memo', 'W\n字幕版と吹替版を見比べる\n'),
    ('tour-keyword', 'C\nS\n4\nバンパイア\n\n'),
    ('tour-quit', 'Q\n\n'),
]

# A two-record cooking database for the file dumps of docs/formats.md.
COOKING_SOURCE = ('肉じゃが\n肉,和,主菜\nCOOK0001\n牛肉とじゃがいもを甘辛く煮る。\n--\n'
                  '茶碗蒸し\n卵,和,副菜\nCOOK0002\n--\n')


def sjis(text):
    return subprocess.run(['iconv', '-f', 'UTF-8', '-t', 'CP932'], input=text.encode('utf-8'),
                          capture_output=True, check=True).stdout


def utf8(data):
    return subprocess.run(['iconv', '-f', 'CP932', '-t', 'UTF-8'], input=data,
                          capture_output=True, check=True).stdout.decode('utf-8')


def pad_ambiguous(text):
    """The console's UTF-8 output for a terminal that shows East Asian Ambiguous characters
    (■ ○ ※ and the like) one column wide: a space after each keeps the screen's columns."""
    return ''.join(c + ' ' if unicodedata.east_asian_width(c) == 'A' else c for c in text)


def as_terminal_shows(text):
    """Finished lines as a narrow-ambiguous UTF-8 terminal shows them, trailing blanks cut."""
    return '\n'.join(line.rstrip(' ') for line in pad_ambiguous(text).split('\n'))


def is_lead_byte(b):
    return 0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC


def render(output):
    """Plays Shift-JIS terminal output back on a grid; returns the lines as bytes."""
    lines = [bytearray()]
    row = col = 0
    i = 0

    def put(cells):
        nonlocal col
        line = lines[row]
        if len(line) < col:
            line.extend(b' ' * (col - len(line)))
        line[col:col + len(cells)] = cells
        col += len(cells)

    while i < len(output):
        b = output[i]
        if b == 0x1B and i + 1 < len(output) and output[i + 1] == 0x5B:  # ESC [
            j = i + 2
            while j < len(output) and not 0x40 <= output[j] <= 0x7E:
                j += 1
            final = output[j:j + 1]
            params = output[i + 2:j]
            if final == b'A':
                row = max(0, row - int(params or b'1'))
            # ESC [ 2 J erases the display; the transcript keeps what scrolled by.
            i = j + 1
            continue
        if b == 0x0A:
            row += 1
            col = 0
            if row == len(lines):
                lines.append(bytearray())
        elif b == 0x0D:
            col = 0
        elif b == 0x08:
            col = max(0, col - 1)
        elif b < 0x20:
            pass
        elif is_lead_byte(b) and i + 1 < len(output):
            put(output[i:i + 2])
            i += 1
        else:
            put(output[i:i + 1])
        i += 1
    return [bytes(line).rstrip(b' ') for line in lines]


def copy_sample(build_dir, target):
    sample = os.path.join(build_dir, 'sample')
    names = sorted(n for n in os.listdir(sample) if DATA_FILE_NAME.match(n))
    if not names:
        raise SystemExit('no sample data files in %s (build the "sample" target first)' % sample)
    for name in names:
        shutil.copyfile(os.path.join(sample, name), os.path.join(target, name))


def run_veldor(build_dir, data_dir, keys):
    work = tempfile.mkdtemp(prefix='veldor-transcript-')
    try:
        proc = subprocess.run([os.path.join(build_dir, 'veldor'), '-P' + data_dir],
                              input=keys, capture_output=True, cwd=work, timeout=60)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if proc.returncode != 0:
        raise SystemExit('veldor ended with status %d' % proc.returncode)
    return proc.stdout


def session_blocks(build_dir, steps):
    """Runs the steps as one growing session; gives each step's new lines as UTF-8 text."""
    blocks = {}
    keys = b''
    shown = []  # rendered lines of the run before
    for name, step_keys in steps:
        keys += sjis(step_keys)
        data_dir = tempfile.mkdtemp(prefix='veldor-sample-') + '/'
        try:
            copy_sample(build_dir, data_dir)
            lines = render(run_veldor(build_dir, data_dir, keys))
        finally:
            shutil.rmtree(data_dir, ignore_errors=True)
        start = max(0, len(shown) - 1)
        if lines[:start] != shown[:start]:
            raise SystemExit('step %s: the session no longer begins as the step before' % name)
        part = lines[start:]
        while part and not part[0]:
            part = part[1:]
        while part and not part[-1]:
            part = part[:-1]
        blocks[name] = as_terminal_shows(utf8(b'\n'.join(part)))
        shown = lines
    return blocks


def hex_dump(data, ranges):
    """Sixteen bytes a line in the given (start, end) ranges, elided ranges marked."""
    out = []
    for n, (start, end) in enumerate(ranges):
        if n > 0 or start > 0:
            out.append('...')
        for at in range(start, min(end, len(data)), 16):
            chunk = data[at:min(at + 16, end, len(data))]
            hexes = ' '.join('%02x' % b for b in chunk)
            text = ''.join(chr(b) if 0x20 <= b < 0x7F else '.' for b in chunk)
            out.append('%08x  %-47s  %s' % (at, hexes, text))
    if ranges and ranges[-1][1] < len(data):
        out.append('...')
    out.append('%08x  (end of file: %d bytes)' % (len(data), len(data)))
    return '\n'.join(out)


def file_blocks(build_dir):
    blocks = {}
    data_dir = tempfile.mkdtemp(prefix='veldor-formats-') + '/'
    try:
        source = os.path.join(data_dir, '.cooking.txt')
        with open(source, 'w', encoding='utf-8') as f:
            f.write(COOKING_SOURCE)
        subprocess.run([os.path.join(build_dir, 'veldor-data'), 'pack', '--db', 'cooking',
                        source, '-o', data_dir], check=True, capture_output=True)
        os.remove(source)
        with open(os.path.join(data_dir, 'COOK0000.VLD'), 'rb') as f:
            data = f.read()
        blocks['data-file'] = hex_dump(data, [(0, 32), (784, 800), (992, 1120)])

        # One memo on record [0001], written through the reader's W command; then the index
        # of field 1 (the dish name), built from the index menu.
        keys = '5\n3\n2\nW\n卵は三個\nC\nS\n5\n1\nG\n'
        run_veldor(build_dir, data_dir, sjis(keys))
        with open(os.path.join(data_dir, 'COOKMEMO.VLD'), 'rb') as f:
            memo = f.read()
        blocks['memo-file'] = hex_dump(memo, [(0, 16), (992, 1008), (1056, 1088)])
        with open(os.path.join(data_dir, 'COOKIDX1.VLD'), 'rb') as f:
            index = f.read()
        blocks['index-file'] = hex_dump(index, [(0, 48), (len(index) - 16, len(index))])
    finally:
        shutil.rmtree(data_dir, ignore_errors=True)
    return blocks


# Which line of which database each code list fills.
CODE_LIST_USE = ['movies line 2 (genre)', 'music line 2 (genre)', 'books line 2 (category)',
                 'places line 2 (prefecture)', 'places line 1 (category)',
                 'cooking line 1 (category)', 'trivia line 1 (category)']


def code_names_block():
    """The names the search form writes into a criterion, read from the program's own list."""
    with open(os.path.join(SOURCE_DIR, 'src', 'engine', 'code_lists.texts'),
              encoding='utf-8') as f:
        texts = f.read()
    out = []
    for n, use in enumerate(CODE_LIST_USE, start=1):
        m = re.search(r'^kCodeNames%d\[\] = (.*?)(?:\n\n|\Z)' % n, texts, re.S | re.M)
        if not m:
            raise SystemExit('code list %d not found' % n)
        names = re.findall(r'"([^"]*)"', m.group(1))[1:]
        out.append('%s:' % use)
        row = []
        for code, name in enumerate(names, start=1):
            row.append('%d %s' % (code, name))
            if len(row) == 8:
                out.append('  ' + '  '.join(row))
                row = []
        if row:
            out.append('  ' + '  '.join(row))
    return '\n'.join(out)


# The command-line search of the README: the tour's search, with the names of the codes.
CLI_SEARCH = ['search', '--db', 'movies', '--genre', '戦争', '--year', '1960-1979']


def cli_search_block(build_dir):
    """veldor-data search on a copy of the sample, shown as typed with its output."""
    data_dir = tempfile.mkdtemp(prefix='veldor-cli-') + '/'
    try:
        copy_sample(build_dir, data_dir)
        proc = subprocess.run([os.path.join(build_dir, 'veldor-data')] + CLI_SEARCH + [data_dir],
                              capture_output=True, timeout=60)
    finally:
        shutil.rmtree(data_dir, ignore_errors=True)
    if proc.returncode != 0:
        raise SystemExit('veldor-data search ended with status %d' % proc.returncode)
    command = '$ build/veldor-data %s build/sample' % ' '.join(CLI_SEARCH)
    return command + '\n' + proc.stdout.decode('utf-8').rstrip('\n')


def all_blocks(build_dir):
    blocks = session_blocks(build_dir, TOUR)
    blocks.update(file_blocks(build_dir))
    blocks['code-names'] = code_names_block()
    blocks['cli-search'] = cli_search_block(build_dir)
    return blocks


BLOCK = re.compile(r'(<!-- generated: ([a-z0-9-]+) -->\n```text\n)(.*?)(```)', re.S)


def rewrite(document, blocks):
    """The document with every generated block replaced; also the names it holds."""
    names = []

    def replace(m):
        names.append(m.group(2))
        if m.group(2) not in blocks:
            raise SystemExit('unknown block %s' % m.group(2))
        return m.group(1) + blocks[m.group(2)] + '\n' + m.group(4)

    return BLOCK.sub(replace, document), names


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--build', default=os.environ.get('VELDOR_BUILD_DIR',
                                                          os.path.join(SOURCE_DIR, 'build')))
    mode = parser.add_mutually_exclusive_group(required=True)
    mode.add_argument('--update', action='store_true')
    mode.add_argument('--check', action='store_true')
    args = parser.parse_args()

    blocks = all_blocks(os.path.abspath(args.build))
    used = set()
    failed = False
    for document in DOCUMENTS:
        path = os.path.join(SOURCE_DIR, document)
        with open(path, encoding='utf-8') as f:
            old = f.read()
        new, names = rewrite(old, blocks)
        used.update(names)
        if new == old:
            continue
        if args.update:
            with open(path, 'w', encoding='utf-8') as f:
                f.write(new)
            print('rewrote %s' % document)
        else:
            failed = True
            sys.stdout.writelines(difflib.unified_diff(
                old.splitlines(True), new.splitlines(True), document, document + ' (program)'))
    for name in sorted(set(blocks) - used):
        print('no block %s in the documents' % name)
        failed = True
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
