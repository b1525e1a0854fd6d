#!/usr/bin/env python3
"""Copies C++ sources for the fuzz build, with narrow literals in Windows-1252.

The normal build turns the UTF-8 sources' narrow string and character
literals into Windows-1252 bytes with GCC's -fexec-charset=CP1252. Clang has
no such option, but it keeps the bytes of a literal that is not valid UTF-8
(warning -Winvalid-source-encoding). So the fuzz build compiles copies in
which the contents of every narrow literal ("...", '...', R"d(...)d") are
re-encoded to Windows-1252, while u"...", U"...", L"...", u8"..." literals
and comments stay UTF-8 (clang must read those as UTF-8).

    fuzz_encode.py SOURCE_ROOT DEST_ROOT DIR...

copies every file under each DIR (relative to SOURCE_ROOT) to DEST_ROOT,
re-encoding .cpp and .h files and copying the others as they are. A file
whose copy is already up to date is left alone, so the build does not
recompile it.

    fuzz_encode.py --dict COPY_DIR DICT_FILE

writes a libFuzzer dictionary of the words in the copy's narrow literals.
"""
import os
import re
import sys

IDENT = set("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_")
WIDE_PREFIXES = {"u", "U", "L", "u8", "uR", "UR", "LR", "u8R"}
NARROW_PREFIXES = {"", "R"}


def cp1252(text):
    return text.encode("cp1252")


def encode_source(text):
    """The source as bytes: narrow literals in Windows-1252, the rest UTF-8."""
    out = bytearray()
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == "/" and text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out += text[i:j].encode("utf-8")
            i = j
            continue
        if c == "/" and text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out += text[i:j].encode("utf-8")
            i = j
            continue
        if c in "\"'":
            # The identifier right before the quote: a prefix, or (for ')
            # a number with digit separators.
            k = i
            while k > 0 and text[k - 1] in IDENT:
                k -= 1
            prefix = text[k:i]
            if c == "'" and prefix and prefix[0].isdigit():
                out += b"'"
                i += 1
                continue
            narrow = prefix in NARROW_PREFIXES or prefix not in WIDE_PREFIXES
            raw = prefix.endswith("R") and c == '"' and (prefix in WIDE_PREFIXES or prefix in NARROW_PREFIXES)
            if raw:
                open_paren = text.find("(", i)
                delim = text[i + 1:open_paren]
                end = text.find(")" + delim + '"', open_paren)
                end = n if end < 0 else end + len(delim) + 2
            else:
                j = i + 1
                while j < n and text[j] != c and text[j] != "\n":
                    j += 2 if text[j] == "\\" else 1
                end = min(j + 1, n)
            literal = text[i:end]
            out += cp1252(literal) if narrow else literal.encode("utf-8")
            i = end
            continue
        j = i + 1
        while j < n and text[j] not in "/\"'":
            j += 1
        out += text[i:j].encode("utf-8")
        i = j
    return bytes(out)


def copy_tree(src_root, dst_root, rel):
    src_dir = os.path.join(src_root, rel)
    # Copies of files the sources no longer have would still be built.
    for folder, _dirs, files in os.walk(os.path.join(dst_root, rel)):
        for name in files:
            dst = os.path.join(folder, name)
            if not os.path.exists(os.path.join(src_root, os.path.relpath(dst, dst_root))):
                os.remove(dst)
    for folder, _dirs, files in os.walk(src_dir):
        for name in files:
            src = os.path.join(folder, name)
            dst = os.path.join(dst_root, os.path.relpath(src, src_root))
            if os.path.exists(dst) and os.path.getmtime(dst) >= os.path.getmtime(src):
                continue
            with open(src, "rb") as f:
                data = f.read()
            if name.endswith((".cpp", ".h")):
                try:
                    data = encode_source(data.decode("utf-8"))
                except (UnicodeDecodeError, UnicodeEncodeError) as e:
                    sys.exit("fuzz_encode: %s: %s" % (src, e))
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            tmp = dst + ".tmp"
            with open(tmp, "wb") as f:
                f.write(data)
            os.replace(tmp, dst)


def write_dict(src_dir, out_file):
    """A libFuzzer dictionary of the words in the narrow literals under
    src_dir (an already re-encoded copy): the keywords the classifier and the
    parsers look for, which the fuzzer cannot learn from PCRE2's matching."""
    words = set()
    for folder, _dirs, files in os.walk(src_dir):
        for name in files:
            if not name.endswith(".cpp"):
                continue
            with open(os.path.join(folder, name), "rb") as f:
                data = f.read()
            for literal in re.findall(rb'(?<![uUL8R])"((?:[^"\\\n]|\\.)*)"', data):
                for w in re.findall(rb"[A-Za-z0-9\xc0-\xff]{4,32}", literal):
                    words.add(w)
    with open(out_file, "w") as f:
        for w in sorted(words)[:20000]:
            f.write('"' + "".join(chr(b) if 32 <= b < 127 and b not in b'"\\' else "\\x%02X" % b for b in w) + '"\n')


def main(argv):
    if len(argv) == 4 and argv[1] == "--dict":
        write_dict(argv[2], argv[3])
        return
    if len(argv) < 4:
        sys.exit(__doc__)
    src_root, dst_root = argv[1], argv[2]
    for rel in argv[3:]:
        copy_tree(src_root, dst_root, rel)


if __name__ == "__main__":
    main(sys.argv)
