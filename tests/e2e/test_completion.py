"""Bash completion of both programs: commands, options, database and field names, driven
through the completion functions as bash calls them, and the field lists checked against
what the data tool itself names."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from harness import DATA_TOOL, SOURCE_DIR

COMPLETIONS = os.path.join(SOURCE_DIR, 'completions')


def complete(program, line, cwd=None):
    """The words bash offers for the last word of `line` (split as bash splits it)."""
    script = r'''
source "$1"
line=$2
COMP_LINE=$line
COMP_POINT=${#line}
read -ra COMP_WORDS <<< "$line"
[[ $line == *' ' ]] && COMP_WORDS+=('')
# bash splits "--db=mo" into "--db", "=", "mo".
words=()
for w in "${COMP_WORDS[@]}"; do
  if [[ $w == --*=* ]]; then words+=("${w%%=*}" = "${w#*=}"); else words+=("$w"); fi
done
COMP_WORDS=("${words[@]}")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
"$3" "$4" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
printf '%s\n' "${COMPREPLY[@]}"
'''
    function = {'veldor': '_veldor', 'veldor-data': '_veldor_data'}[program]
    r = subprocess.run(['bash', '-c', script, 'bash', os.path.join(COMPLETIONS, program), line,
                        function, program], capture_output=True, cwd=cwd, timeout=60)
    assert r.returncode == 0, r.stderr
    return sorted(w for w in r.stdout.decode().split('\n') if w)


class CompletionTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='veldor-complete-')
        os.makedirs(os.path.join(self.dir, 'sample'))
        open(os.path.join(self.dir, 'songs.txt'), 'w').close()

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_data_tool_words(self):
        cases = [
            ('veldor-data ', ['--help', '--version', 'check', 'codes', 'export', 'generate',
                              'index', 'memo', 'pack', 'search', 'unpack']),
            ('veldor-data s', ['search']),
            ('veldor-data search --db ', ['books', 'cooking', 'movies', 'music', 'places',
                                          'trivia']),
            ('veldor-data search --db=mo', ['movies']),
            ('veldor-data generate --db a', ['all']),
            ('veldor-data search --db music --', ['--artist', '--count', '--date', '--db',
                                                  '--exact', '--fields', '--format', '--genre',
                                                  '--help', '--keyword', '--limit', '--memo',
                                                  '--quiet', '--registrant', '--title']),
            ('veldor-data search --db=places --pr', ['--prefecture']),
            ('veldor-data search --db movies --title ', []),  # a criterion's value
            ('veldor-data search --format ', ['csv', 'json', 'jsonl', 'text', 'tsv']),
            ('veldor-data export --format=t', ['tsv']),
            ('veldor-data export --db cooking --fields serial,na', ['serial,name']),
            ('veldor-data export --db places --fields hi', ['hidden']),
            ('veldor-data pack --encoding ', ['shift-jis', 'utf-8']),
            ('veldor-data pack --db music so', ['songs.txt']),
            ('veldor-data pack --db music songs.txt -o sa', ['sample']),
            ('veldor-data pack --db music songs.txt --output=sa', ['sample']),
            ('veldor-data unpack --db music sa', ['sample']),
            ('veldor-data index --db cooking --', ['--category', '--db', '--help',
                                                   '--name', '--registrant']),
            ('veldor-data memo --db trivia --', ['--clear', '--db', '--help', '--set']),
        ]
        for line, want in cases:
            with self.subTest(line=line):
                self.assertEqual(complete('veldor-data', line, self.dir), want)

    def test_program_words(self):
        cases = [
            ('veldor --', ['--encoding=shift-jis', '--encoding=utf-8', '--help', '--version']),
            ('veldor -Psa', ['-Psample/']),
            ('veldor -Psample so', ['songs.txt']),
        ]
        for line, want in cases:
            with self.subTest(line=line):
                self.assertEqual(complete('veldor', line, self.dir), want)

    def test_field_lists_are_the_tools_own(self):
        usage = subprocess.run([DATA_TOOL, '--help'], capture_output=True, check=True).stdout.decode()
        table = usage[usage.index('search fields'):]
        form = {}
        for line in table.splitlines()[2:]:
            m = re.match(r'^  (\w+)\s+(.*)$', line)
            if m:
                db = m.group(1)
                form[db] = m.group(2).replace('*', '').split()
            elif line.startswith(' ' * 5):
                form[db] += line.replace('*', '').split()
            else:
                break
        self.assertEqual(len(form), 6)
        for db, names in form.items():
            with self.subTest(db=db):
                got = complete('veldor-data', 'veldor-data search --db %s --' % db)
                self.assertEqual(sorted(n for n in got if n[2:] in names), sorted('--' + n for n in names))
                header = subprocess.run([DATA_TOOL, 'export', '--db', db, '--format', 'csv',
                                         os.path.join(os.path.dirname(DATA_TOOL), 'sample')],
                                        capture_output=True, check=True).stdout.decode()
                # free1 to free3 are one name for --fields: free.
                names = header.splitlines()[0].split(',')
                fields = sorted({re.sub(r'^free\d$', 'free', f) for f in names})
                self.assertEqual(complete('veldor-data', 'veldor-data export --db %s --fields ' % db),
                                 sorted(fields))


if __name__ == '__main__':
    unittest.main()
