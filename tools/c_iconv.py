"""The C library's own character set converters through ctypes, and the write-or-check step
of the generators that read tables off them (gen_cp932_tables.py, gen_ambiguous_width.py)."""
import ctypes
import errno
import sys

E2BIG, EILSEQ, EINVAL = errno.E2BIG, errno.EILSEQ, errno.EINVAL


class Iconv:
    """One iconv descriptor; convert() gives (output, bytes consumed, errno or 0)."""

    def __init__(self, to, frm):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.libc.iconv_open.restype = ctypes.c_void_p
        self.libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        self.libc.iconv.restype = ctypes.c_size_t
        self.libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p),
                                    ctypes.POINTER(ctypes.c_size_t),
                                    ctypes.POINTER(ctypes.c_char_p),
                                    ctypes.POINTER(ctypes.c_size_t)]
        self.cd = self.libc.iconv_open(to.encode(), frm.encode())
        if self.cd in (None, ctypes.c_void_p(-1).value):
            raise SystemExit('iconv_open("%s", "%s") failed' % (to, frm))
        self.dst_buf = ctypes.create_string_buffer(64)

    def convert(self, data):
        self.libc.iconv(self.cd, None, None, None, None)  # back to the initial state
        src_buf = ctypes.create_string_buffer(data, len(data))
        src = ctypes.c_char_p(ctypes.addressof(src_buf))
        dst = ctypes.c_char_p(ctypes.addressof(self.dst_buf))
        src_left = ctypes.c_size_t(len(data))
        dst_left = ctypes.c_size_t(len(self.dst_buf))
        result = self.libc.iconv(self.cd, ctypes.byref(src), ctypes.byref(src_left),
                                 ctypes.byref(dst), ctypes.byref(dst_left))
        error = ctypes.get_errno() if result == ctypes.c_size_t(-1).value else 0
        if error == E2BIG:
            raise SystemExit('iconv wrote more than %d bytes for %r' % (len(self.dst_buf), data))
        out = self.dst_buf.raw[:len(self.dst_buf) - dst_left.value]
        return out, len(data) - src_left.value, error

    def whole(self, data):
        """The converted bytes, or None when the converter refuses the input or leaves part
        of it."""
        out, used, error = self.convert(data)
        return out if error == 0 and used == len(data) else None


def write_or_check(path, text, argv, stale):
    """Writes text to path; with --check in argv only tells (status 1, `stale` on stderr)
    whether path holds it already."""
    if '--check' in argv:
        try:
            with open(path, encoding='utf-8') as f:
                current = f.read()
        except OSError:
            current = None
        if current != text:
            print(stale, file=sys.stderr)
            return 1
        return 0
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)
    return 0
