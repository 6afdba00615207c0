"""The benchmark cases: what the program is asked to do (as keystrokes) and what it is
compared with. Keys are written in UTF-8 here and sent as Shift-JIS bytes; every answer
ends with Return (CR). End of input ends the program with status 0."""

# Search terms. In the generated data the katakana word ends about one movie title in
# eighteen; the ASCII word stands in one original title in eight (spelt Midnight there,
# which is what the exact search is given); the kanji word is in about one record in 20;
# バイオリン is nowhere as such, but the loose search finds it in the eight records in ten
# that hold ヴァイオリン.
KATAKANA_WORD = 'ブルース'
# (tag, the loose search's keyword, the exact search's keyword)
KEYWORDS = (
    ('katakana', KATAKANA_WORD, KATAKANA_WORD),
    ('ascii', 'midnight', 'Midnight'),
    ('kanji', '東京', '東京'),
    ('variant', 'バイオリン', 'バイオリン'),
)
# The hard classes, each with a word the generated movie data holds in some spelling: a
# word whose every character is common and has many spellings (チ ﾁ ティ ﾃｨ followed by
# ー ｰ; no record holds it), one kanji, half-width katakana with ｰ, full-width letters,
# hiragana; and one ASCII letter, which is also the second byte of many kanji (x of 悦
# 0x89 0x78, X once folded of 森 0x90 0x58), where a term does not count. With KEYWORDS
# (a common katakana word, ASCII, two kanji, ヴ spellings) they are the fixed keyword
# cases; the others are drawn from the data (bench/words.py).
HARD_WORDS = (
    ('ti-spelling', 'ティー', 'ティー'),
    ('one-kanji', '愛', '愛'),
    ('half-width', 'ﾋﾟｴｰﾙ', 'ﾋﾟｴｰﾙ'),
    ('full-width', 'ＡＢＣ', 'ＡＢＣ'),
    ('hiragana', 'およそ', 'およそ'),
    ('one-byte', 'x', 'x'),
)
DRAWN_WORDS = 40
# Candidates for the grep floor: the first one that occurs in no movie data file is used.
ABSENT_WORDS = ('ぁぃぅぇ', 'ゎゐゑ', 'ヵヶヮ', 'ZQXJWV')
# Genre of the three-criteria search: code 12 of the movie genre list (アクション). Its
# name has three or more characters, so the trigram index of the peer can answer it.
GENRE_CODE = 12
GENRE_NAME = 'アクション'
YEAR_RANGE = (1980, 1995)
RUNTIME_RANGE = (90, 120)
PAGES = 50

MOVIES = '1\r'                    # main menu: database 1
QUIT = 'Q\rY\r'                   # quit and confirm


def keyword_search(word, loose):
    # database menu item 4, the keyword, then the loose-search question
    return MOVIES + '4\r' + word + '\r' + ('Y' if loose else 'N') + '\r'


def title_search(word):
    # database menu item 1, form line 1 (title), the criterion, G
    return MOVIES + '1\r1\r' + word + '\rG\r'


def three_criteria_search():
    # form line 3 opens the genre list; line 7 is the year, line 9 the running time
    return (MOVIES + '1\r3\r%d\r7\r%d-%d\r9\r%d-%d\rG\r'
            % ((GENRE_CODE,) + YEAR_RANGE + RUNTIME_RANGE))


def year_search(low, high):
    # form line 7, the year: a range that every record with a year satisfies, so that the
    # hit list has to take nearly every record in year order
    return MOVIES + '1\r7\r%d-%d\rG\r' % (low, high)


EVERY_YEAR = (1000, 3000)


def build_all_indexes():
    # database menu item 5; every field but the year field (7), which is marked already
    fields = [n for n in range(1, 14) if n != 7]
    return MOVIES + '5\r' + ''.join('%d\r' % n for n in fields) + 'G\r'


def stale_rebuild():
    # the first visit of the database menu asks whether to rebuild stale indexes
    return MOVIES + 'Y\r'


def read_newest(pages=0):
    return MOVIES + '2\r' + 'N\r' * pages


SQL_TITLE = ("SELECT count(*) FROM movies WHERE title MATCH '\"%s\"';" % KATAKANA_WORD)

# A range criterion matches a field that is a decimal number (up to a "/" or the end);
# the peer's query asks the same of the year and running-time columns.
def _number_between(column, low, high):
    return ("%s GLOB '[0-9]*' AND substr(%s, 1, instr(%s || '/', '/') - 1) NOT GLOB '*[^0-9]*' "
            "AND CAST(%s AS INTEGER) BETWEEN %d AND %d" % (column, column, column, column, low, high))


SQL_THREE = ("SELECT count(*) FROM movies WHERE genre MATCH '\"%s\"' AND %s AND %s;"
             % (GENRE_NAME, _number_between('year', *YEAR_RANGE),
                _number_between('runtime', *RUNTIME_RANGE)))
