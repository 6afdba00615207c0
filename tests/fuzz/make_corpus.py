#!/usr/bin/env python3
"""Makes the seed corpora of the fuzz targets with the project's own tools: data files
packed by veldor-data from the first records of the sample sources, memo and index files
written by veldor itself, and key streams that walk its screens. Run it from anywhere:

    VELDOR_BUILD_DIR=build-test tests/fuzz/make_corpus.py

It replaces tests/fuzz/corpus/ (kept crash inputs live in tests/fuzz/regressions/)."""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, '..', '..'))
BUILD = os.path.abspath(os.environ.get('VELDOR_BUILD_DIR', os.path.join(SOURCE, 'build-test')))
VELDOR = os.path.join(BUILD, 'veldor')
TOOL = os.path.join(BUILD, 'veldor-data')
OUT = os.path.join(HERE, 'corpus')

DATABASES = ['movies', 'music', 'books', 'places', 'cooking', 'trivia']  # DatabaseId order
PREFIXES = ['MOVI', 'MUS_', 'BOOK', 'TAMB', 'COOK', 'ZATU']


def first_records(db, count):
    with open(os.path.join(SOURCE, 'data', db + '-0.txt'), encoding='utf-8') as f:
        text = f.read()
    records = text.split('\n--\n')[:count]
    return '\n--\n'.join(records) + '\n--\n'


def pack(db, records_utf8, directory):
    src = os.path.join(directory, '.source.txt')
    with open(src, 'w', encoding='utf-8') as f:
        f.write(records_utf8)
    subprocess.run([TOOL, 'pack', '--db', db, src, '-o', directory], check=True,
                   capture_output=True)
    os.remove(src)
    with open(os.path.join(directory, PREFIXES[DATABASES.index(db)] + '0000.VLD'), 'rb') as f:
        return f.read()


def put(target, name, data):
    os.makedirs(os.path.join(OUT, target), exist_ok=True)
    with open(os.path.join(OUT, target, name), 'wb') as f:
        f.write(data)


def run_veldor(keys, directory):
    subprocess.run([VELDOR, '-P' + directory], input=keys, capture_output=True, timeout=60)


def main():
    for tool in (VELDOR, TOOL):
        if not os.access(tool, os.X_OK):
            sys.exit('%s missing: build first, or set VELDOR_BUILD_DIR' % tool)
    shutil.rmtree(OUT, ignore_errors=True)
    work = tempfile.mkdtemp(prefix='veldor-corpus-')
    try:
        # Data files: three records of each database; the first byte picks the database.
        for i, db in enumerate(DATABASES):
            d = os.path.join(work, db)
            os.makedirs(d)
            data = pack(db, first_records(db, 3), d)
            put('data_file', db, bytes([i]) + data)
            put('search', db, bytes([i]) + data)
            if db == 'movies':
                # Whole records, long enough for the folding routines' block loop.
                put('text', 'records', data[1000:])
            if db == 'trivia':
                # Escape sequences and other control bytes in the first record, written over
                # bytes of its title and body (the data tool refuses to pack them).
                at = 1000
                hostile = data[:at] + b'\x1b[?1049h' + data[at + 8:]
                body = hostile.index(b'\r\n', hostile.index(b'\r\n', at) + 2) + 2
                hostile = hostile[:body] + b'\x1b]0;T\x07\x0e\x7f' + hostile[body + 8:]
                put('data_file', 'trivia_escapes', bytes([i]) + hostile)
                put('search', 'trivia_escapes', bytes([i]) + hostile)
            if db == 'cooking':
                # Text routines: a record head, and a field with a pattern behind a NUL.
                head = data[1000:1400]
                put('text', 'record', head)
                put('text', 'terms', head.split(b'\r\n')[0] + b'\0' + head.split(b'\r\n')[1][:4])
                put('text', 'range', b'1990/05\0' + b'1980-1995')

        # Memo files: memos saved by veldor on two data files of the books.
        d = os.path.join(work, 'memo')
        os.makedirs(d)
        pack('books', first_records('books', 2), d)
        shutil.copy(os.path.join(d, 'BOOK0000.VLD'), os.path.join(d, 'BOOK0001.VLD'))
        run_veldor(b'3\r3\r1\rW\rFIRST\rQ\rY\r', d)
        run_veldor(b'3\r2\r1\rW\rSECOND\rQ\rY\r', d)
        with open(os.path.join(d, 'BOOKMEMO.VLD'), 'rb') as f:
            memo = f.read()
        put('memo', 'two_blocks', bytes([0]) + memo)
        put('memo', 'second_file', bytes([1]) + memo)

        # Index files: field 1 of the cooking and of the movies, built by veldor.
        for db, key, selector in (('cooking', b'5', 0), ('movies', b'1', 1)):
            d = os.path.join(work, 'index-' + db)
            os.makedirs(d)
            pack(db, first_records(db, 5), d)
            run_veldor(key + b'\r5\r1\rG\rM\rQ\rY\r', d)
            name = PREFIXES[DATABASES.index(db)] + 'IDX1.VLD'
            with open(os.path.join(d, name), 'rb') as f:
                put('index', db, bytes([selector]) + f.read())

        # Key streams: answers, edits with Backspace, double-byte keys, a full line.
        put('input', 'answers', b'1\rq\rY\r\r12\rG\r')
        put('input', 'edits', b'AB\x08\x08C\r\x83\x81\x08\r')
        put('input', 'long', b'\x83\x81' * 30 + b'\r' + b'9' * 60 + b'\r')
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for target in sorted(os.listdir(OUT)):
        print('%-10s %d inputs' % (target, len(os.listdir(os.path.join(OUT, target)))))


if __name__ == '__main__':
    main()
