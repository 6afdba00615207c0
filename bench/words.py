"""Keywords drawn from the data: runs of 1 to 6 whole characters taken at random places of
the records' text, as a user might type them, so that the keyword cases are not only the
words the benchmark names. Words are Shift-JIS bytes; characters are walked as the
searches walk them (a byte 0x81-0x9F or 0xE0-0xFF and the byte behind it are one)."""
import random
import re

MAX_CHARACTERS = 6
# Bytes that no drawn word holds: blanks (a keyword's blanks are left out), commas (they
# separate terms; 、 and ， fold to one), and control bytes (line ends included).
BLANKS = (b' ', b'\x81\x40')
COMMAS = (b',', b'\x81\x41', b'\x81\x43')
# A keyword whose prepared form is digits, a hyphen-minus and digits is also read as a
# range of numbers: not a word.
RANGE = re.compile(rb'[0-9]*-[0-9]*')
HEADER_SLOTS = 100
SLOT_BYTES = 8


def is_lead(byte):
    return 0x81 <= byte <= 0x9F or byte >= 0xE0


def characters(text):
    """The characters of a text, each as its bytes."""
    at = 0
    while at < len(text):
        n = 2 if is_lead(text[at]) and at + 1 < len(text) else 1
        yield text[at:at + n]
        at += n


def record_texts(data):
    """The texts of a data file's records (offset slots of the header hold offset + 1)."""
    starts = []
    for slot in range(HEADER_SLOTS):
        m = re.match(rb'[ \t]*\+?(\d+)', data[slot * SLOT_BYTES:(slot + 1) * SLOT_BYTES + 8])
        if m and 0 < int(m.group(1)) <= len(data):
            starts.append(int(m.group(1)) - 1)
    starts = sorted(set(starts))
    return [data[a:b] for a, b in zip(starts, starts[1:] + [len(data)])]


def plain(word):
    """Whole characters with no blank, comma or control byte."""
    if any(b < 0x20 or b == 0x7F for b in word):
        return False
    try:  # characters of the code page, which the keys and the peers' patterns are made of
        if word.decode('cp932').encode('cp932') != word:
            return False
    except UnicodeError:
        return False
    chars = list(characters(word))
    return not any(c in BLANKS or c in COMMAS for c in chars)


def usable(word, folded):
    """A word a keyword search can take as one term: plain, and neither its exact form (the
    word itself) nor its folded form (bytes, from the fold of the stored rows) reads as a
    range or is empty."""
    return (plain(word) and bool(folded) and not RANGE.fullmatch(word)
            and not RANGE.fullmatch(folded))


def candidates(texts, rng, count):
    """count plain runs of 1 to MAX_CHARACTERS characters at random places of random texts."""
    found = []
    texts = [t for t in texts if t]
    if not texts:
        return found
    for _ in range(count * 50):
        if len(found) == count:
            break
        chars = list(characters(rng.choice(texts)))
        start = rng.randrange(len(chars))
        word = b''.join(chars[start:start + rng.randint(1, MAX_CHARACTERS)])
        if plain(word):
            found.append(word)
    return found


def pick_words(texts, count, seed, fold, exclude=()):
    """count distinct usable words from the texts, the same for the same seed. fold takes a
    list of words and gives their folded forms."""
    rng = random.Random(seed)
    words, seen = [], set(exclude)
    for _ in range(20):
        draw = [w for w in candidates(texts, rng, 2 * count) if w not in seen]
        for word, folded in zip(draw, fold(draw)):
            if len(words) < count and word not in seen and usable(word, folded):
                words.append(word)
            seen.add(word)
        if len(words) == count:
            break
    return words
