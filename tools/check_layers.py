#!/usr/bin/env python3
"""Checks the layering of src/ and tools/ from their #include lines.

The folders stand in layers, lowest first. A file may include headers of its own folder
and of the layers below it, never of a layer above: so no two folders include each other,
directly or round a circle. Only src/platform/ may include the headers of the operating
system's terminal, file, signal, directory and locale calls. No file of src/ includes
iconv.h: the program converts CP932 through its built-in tables, and the C library's
converter would load its modules at run time, which a statically linked program cannot do
safely (the tests compare the tables with it). The tools include the library's headers up
to engine/ (below the session and the screens) and no system header of the platform
layer's. Every source file of src/ but shell/main.cc
is listed in the library's sources in CMakeLists.txt.

Usage: check_layers.py SRC_DIR [--graph]   (--graph: print the folder include graph)
"""
import os
import re
import sys

LAYERS = [
    'platform',  # console, files, encodings: the only code that calls the system
    'text',      # Shift-JIS text: folding, matching, their loops, narrowing, decimal reads
    'store',     # the database table, data files, memo files, index file names
    'engine',    # the searches' cores and their sinks, hit list, code lists, list lines
    'session',   # the Session and its state, console output and capture, input, quit
    'search',    # search form, search run, sequential, index and keyword search
    'index',     # index builder, staleness check, index menu
    'browse',    # main menu, database menu, result list, record reader, read-all
    'shell',     # main, start-up, dispatcher: names every screen
]

# The highest layer the tools may include.
TOOLS_REACH = 'engine'

SYSTEM_HEADERS = {
    'termios.h', 'fcntl.h', 'signal.h', 'csignal', 'dirent.h', 'poll.h',
    'unistd.h', 'sys/stat.h', 'sys/file.h', 'sys/ioctl.h', 'sys/wait.h', 'sys/resource.h',
    'sys/select.h', 'sys/mman.h', 'locale.h', 'clocale', 'langinfo.h',
}

# Headers no file of src/ may include.
FORBIDDEN_HEADERS = {'iconv.h'}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def includes(top):
    """(path, line number, kind, header) of every #include of the sources under top."""
    for root, _, files in os.walk(top):
        for name in sorted(files):
            if not name.endswith(('.h', '.cc')):
                continue
            file = os.path.join(root, name)
            with open(file, encoding='utf-8') as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m:
                        yield file, number, m.group(1), m.group(2)


def main():
    src = sys.argv[1]
    rank = {name: i for i, name in enumerate(LAYERS)}
    errors = []
    edges = {}
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            continue
        if folder not in rank:
            errors.append(f'{folder}/: a folder of no layer (add it to LAYERS)')
            continue
        for file, number, kind, header in includes(path):
            shown = os.path.relpath(file, src)
            if kind == '<':
                if header in FORBIDDEN_HEADERS:
                    errors.append(f'{shown}:{number}: <{header}> in src/ (the '
                                  'CP932 conversion uses built-in tables)')
                elif header in SYSTEM_HEADERS and folder != 'platform':
                    errors.append(f'{shown}:{number}: <{header}> outside platform/')
                continue
            target = header.split('/')[0] if '/' in header else folder
            if target not in rank:
                continue  # a generated or local header
            if target != folder:
                edges.setdefault((folder, target), []).append(shown)
            if rank[target] > rank[folder]:
                errors.append(f'{shown}:{number}: "{header}" is above {folder}/')
    # The tools beside src/ (the data tool, the build's generator) stand on the library below
    # the screens: they may include its headers up to engine/, never the session or the
    # screens, and no system header the platform layer keeps to itself.
    tools = os.path.join(src, '..', 'tools')
    for file, number, kind, header in includes(tools):
        shown = 'tools/' + os.path.relpath(file, tools)
        if kind == '<':
            if header in FORBIDDEN_HEADERS or header in SYSTEM_HEADERS or header == 'filesystem':
                errors.append(f'{shown}:{number}: <{header}> outside platform/')
            continue
        target = header.split('/')[0] if '/' in header else None
        if target in rank and rank[target] > rank[TOOLS_REACH]:
            errors.append(f'{shown}:{number}: "{header}" is above {TOOLS_REACH}/')
    cmake_file = os.path.join(src, '..', 'CMakeLists.txt')
    with open(cmake_file, encoding='utf-8') as f:
        listed = set(re.findall(r'\bsrc/[\w/]+\.cc\b', f.read()))
    for root, _, files in os.walk(src):
        for name in files:
            shown = 'src/' + os.path.relpath(os.path.join(root, name), src)
            if name.endswith('.cc') and shown != 'src/shell/main.cc' and shown not in listed:
                errors.append(f'{shown}: not among the sources in CMakeLists.txt')
    if '--graph' in sys.argv:
        for (a, b), files in sorted(edges.items(), key=lambda e: (rank[e[0][0]], rank[e[0][1]])):
            print(f'{a} -> {b} ({len(files)})')
    for error in errors:
        print(error, file=sys.stderr)
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(main())
