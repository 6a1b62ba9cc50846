#!/usr/bin/env python3
"""Lists calls of C runtime functions that MSVC marks unsafe or deprecated.

MSVC warns (C4996) on every call of these, and the app is built with warnings
as errors, so product code uses the _s forms or Win32 instead. Comments and
string and character literals are not code and are skipped; member calls
(file.open, reader->read, Foo::close) are not the runtime's functions.

Usage: unsafe_crt_calls.py PATH...   (folders are searched for C++ sources)
Exit status 0 when there is none, 1 when there is one, 2 on bad usage.
"""

import pathlib
import re
import sys

SOURCE_SUFFIXES = {".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp"}

# Functions the Microsoft C runtime declares deprecated in favour of a
# security-enhanced form, with what to use instead.
_INSECURE = {
    "asctime": "asctime_s",
    "ctime": "ctime_s",
    "_ctime32": "_ctime32_s",
    "_ctime64": "_ctime64_s",
    "_wasctime": "_wasctime_s",
    "_wctime": "_wctime_s",
    "gmtime": "gmtime_s",
    "_gmtime32": "_gmtime32_s",
    "_gmtime64": "_gmtime64_s",
    "localtime": "localtime_s",
    "_localtime32": "_localtime32_s",
    "_localtime64": "_localtime64_s",
    "_strdate": "_strdate_s",
    "_strtime": "_strtime_s",
    "getenv": "GetEnvironmentVariableW or _dupenv_s",
    "_wgetenv": "GetEnvironmentVariableW or _wdupenv_s",
    "_searchenv": "_searchenv_s",
    "_wsearchenv": "_wsearchenv_s",
    "fopen": "_wfopen_s",
    "_wfopen": "_wfopen_s",
    "freopen": "freopen_s",
    "_wfreopen": "_wfreopen_s",
    "_open": "_sopen_s",
    "_wopen": "_wsopen_s",
    "_sopen": "_sopen_s",
    "_wsopen": "_wsopen_s",
    "_creat": "_sopen_s",
    "_wcreat": "_wsopen_s",
    "tmpfile": "tmpfile_s",
    "tmpnam": "tmpnam_s",
    "_wtmpnam": "_wtmpnam_s",
    "_mktemp": "_mktemp_s",
    "_wmktemp": "_wmktemp_s",
    "_chsize": "_chsize_s",
    "_umask": "_umask_s",
    "gets": "gets_s",
    "_getws": "_getws_s",
    "_cgets": "_cgets_s",
    "_cgetws": "_cgetws_s",
    "scanf": "scanf_s",
    "wscanf": "wscanf_s",
    "fscanf": "fscanf_s",
    "fwscanf": "fwscanf_s",
    "sscanf": "sscanf_s",
    "swscanf": "swscanf_s",
    "_cscanf": "_cscanf_s",
    "_cwscanf": "_cwscanf_s",
    "sprintf": "sprintf_s or snprintf",
    "vsprintf": "vsprintf_s or vsnprintf",
    "_snprintf": "_snprintf_s or snprintf",
    "_snwprintf": "_snwprintf_s",
    "_vsnprintf": "_vsnprintf_s or vsnprintf",
    "_vsnwprintf": "_vsnwprintf_s",
    "strcpy": "strcpy_s",
    "wcscpy": "wcscpy_s",
    "_mbscpy": "_mbscpy_s",
    "strncpy": "strncpy_s",
    "wcsncpy": "wcsncpy_s",
    "strcat": "strcat_s",
    "wcscat": "wcscat_s",
    "_mbscat": "_mbscat_s",
    "strncat": "strncat_s",
    "wcsncat": "wcsncat_s",
    "strtok": "strtok_s",
    "wcstok": "wcstok_s",
    "strerror": "strerror_s",
    "_strerror": "_strerror_s",
    "_wcserror": "_wcserror_s",
    "_strlwr": "_strlwr_s",
    "_wcslwr": "_wcslwr_s",
    "_strupr": "_strupr_s",
    "_wcsupr": "_wcsupr_s",
    "_strset": "_strset_s",
    "_wcsset": "_wcsset_s",
    "_strnset": "_strnset_s",
    "_wcsnset": "_wcsnset_s",
    "mbstowcs": "mbstowcs_s or MultiByteToWideChar",
    "wcstombs": "wcstombs_s or WideCharToMultiByte",
    "mbsrtowcs": "mbsrtowcs_s",
    "wcsrtombs": "wcsrtombs_s",
    "wcrtomb": "wcrtomb_s",
    "wctomb": "wctomb_s",
    "_itoa": "_itoa_s or std::to_chars",
    "_itow": "_itow_s",
    "_ltoa": "_ltoa_s or std::to_chars",
    "_ltow": "_ltow_s",
    "_ultoa": "_ultoa_s or std::to_chars",
    "_ultow": "_ultow_s",
    "_i64toa": "_i64toa_s or std::to_chars",
    "_i64tow": "_i64tow_s",
    "_ui64toa": "_ui64toa_s or std::to_chars",
    "_ui64tow": "_ui64tow_s",
    "_ecvt": "_ecvt_s",
    "_fcvt": "_fcvt_s",
    "_gcvt": "_gcvt_s",
    "_splitpath": "_splitpath_s",
    "_wsplitpath": "_wsplitpath_s",
    "_makepath": "_makepath_s",
    "_wmakepath": "_wmakepath_s",
    "_controlfp": "_controlfp_s",
}

# POSIX names that the Microsoft C runtime deprecates in favour of its own
# underscored ones (dup2 -> _dup2).
_POSIX_NAMES = [
    "access", "chdir", "chmod", "close", "creat", "dup", "dup2", "eof",
    "fdopen", "fileno", "getch", "getche", "getcwd", "isatty", "itoa",
    "kbhit", "lseek", "ltoa", "memccpy", "memicmp", "mkdir", "mktemp",
    "open", "putch", "putenv", "read", "rmdir", "setmode", "strdup",
    "stricmp", "strlwr", "strnicmp", "strnset", "strrev", "strset",
    "strupr", "swab", "tell", "tempnam", "ultoa", "umask", "ungetch",
    "unlink", "wcsdup", "wcsicmp", "wcsnicmp", "write",
]

# Win32 functions that the Windows SDK declares deprecated (also C4996).
_DEPRECATED_WIN32 = {
    "GetVersion": "the version helpers (IsWindows10OrGreater ...)",
    "GetVersionExA": "the version helpers (IsWindows10OrGreater ...)",
    "GetVersionExW": "the version helpers (IsWindows10OrGreater ...)",
    "GetVersionEx": "the version helpers (IsWindows10OrGreater ...)",
}

REPLACEMENTS = dict(_INSECURE)
REPLACEMENTS.update({name: "_" + name for name in _POSIX_NAMES})
REPLACEMENTS.update(_DEPRECATED_WIN32)

# A call: the name, optionally qualified by std:: or the global ::, then
# "(". Not preceded by a name character, ".", "->" or another qualifier.
_CALL = re.compile(
    r"(?<![\w.>:])(?:(?:std)?::\s*)?("
    + "|".join(sorted(map(re.escape, REPLACEMENTS), key=len, reverse=True))
    + r")\s*\(")

# The opening of a raw string literal from its quote: R"delim( with the
# delimiter as group 1.
_RAW_STRING_OPEN = re.compile(r'"([^()\\\s]{0,16})\(')
_RAW_STRING_PREFIX = re.compile(r"(?<![\w])(?:u8|u|U|L)?R$")


def blank_non_code(text):
    """The text with comments and literals turned into spaces, lines kept."""
    out = []
    i = 0
    n = len(text)

    def blank(chunk):
        return re.sub(r"[^\n]", " ", chunk)

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(blank(text[i:end]))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(blank(text[i:end]))
            i = end
        elif c == '"' or c == "'":
            raw = None
            if c == '"' and _RAW_STRING_PREFIX.search(text, max(0, i - 4), i):
                raw = _RAW_STRING_OPEN.match(text, i)
            if raw is not None:
                end = text.find(")" + raw.group(1) + '"', raw.end())
                end = n if end < 0 else end + len(raw.group(1)) + 2
            elif c == "'" and _in_number(text, i):
                out.append(c)  # a digit separator: 1'000
                i += 1
                continue
            else:
                end = i + 1
                while end < n and text[end] != c and text[end] != "\n":
                    end += 2 if text[end] == "\\" else 1
                end = min(end + 1, n)
            out.append(c + blank(text[i + 1:end]))
            i = end
        else:
            out.append(c)
            i += 1
    return "".join(out)


def _in_number(text, quote):
    """Whether the quote at `quote` sits inside a number (1'000, 0xFF'FF)."""
    start = quote
    while start > 0 and (text[start - 1].isalnum() or text[start - 1] in "_.'"):
        start -= 1
    return start < quote and text[start].isdigit()


def find_calls(text):
    """(line, name) of every listed call in C++ source text."""
    code = blank_non_code(text)
    return [(code.count("\n", 0, m.start(1)) + 1, m.group(1))
            for m in _CALL.finditer(code)]


def source_files(paths):
    for path in map(pathlib.Path, paths):
        if path.is_dir():
            yield from sorted(p for p in path.rglob("*")
                              if p.suffix in SOURCE_SUFFIXES and p.is_file())
        else:
            yield path


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    found = 0
    for path in source_files(argv[1:]):
        text = path.read_text(encoding="utf-8", errors="replace")
        for line, name in find_calls(text):
            print(f"{path}:{line}: {name}() is deprecated by MSVC (C4996); "
                  f"use {REPLACEMENTS[name]}")
            found += 1
    if found:
        print(f"{found} call(s) that MSVC rejects", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
