"""The unsafe-call check finds calls, and only calls, of what MSVC rejects."""

import pathlib
import subprocess
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import unsafe_crt_calls  # noqa: E402

SCRIPT = pathlib.Path(__file__).parent / "unsafe_crt_calls.py"

# Source text, and the (line, name) of each call the check must report.
CASES = [
    ("plain call", 'auto v = getenv("HOME");', [(1, "getenv")]),
    ("std qualified", 'std::FILE* f = std::fopen(p, "r");', [(1, "fopen")]),
    ("global qualified", "::strcpy(a, b);", [(1, "strcpy")]),
    ("space before the parenthesis", "sprintf (b, \"%d\", 1);",
     [(1, "sprintf")]),
    ("wide and POSIX names", "_wgetenv(L\"X\");\ndup2(fileno(stdout), 1);",
     [(1, "_wgetenv"), (2, "dup2"), (2, "fileno")]),
    ("the secure forms", 'freopen_s(&f, "CONOUT$", "w", stdout);\n'
     "_dup2(_fileno(stdout), 1); _wfopen_s(&f, p, L\"r\");", []),
    ("longer names", "my_getenv(x); getenv_or(x); strcpy2(a);", []),
    ("member and class calls", "file.open(p); in->read(b); Log::write(t);",
     []),
    ("line comment", '// getenv("HOME") is not used here\nx();', []),
    ("block comment over lines", "/* strcpy(a, b);\n   sprintf(b, c); */\n"
     "strcat(a, b);", [(3, "strcat")]),
    ("string literals", 'puts("fopen(x)"); puts("say \\"gets(\\" ");', []),
    ("character literals", "c == '(' || c == '\"'; strtok(s, d);",
     [(1, "strtok")]),
    ("raw string", 'R"js(strcpy(a, b))js"; u8R"(getenv(")"; localtime(&t);',
     [(1, "localtime")]),
    ("digit separator", "int n = 1'000; gmtime(&t); c = u8'a'; ctime(&t);",
     [(1, "gmtime"), (1, "ctime")]),
    ("deprecated Win32", "GetVersionExW(&info);", [(1, "GetVersionExW")]),
]


@pytest.mark.parametrize("text,expected", [c[1:] for c in CASES],
                         ids=[c[0] for c in CASES])
def test_finds_exactly_the_calls(text, expected):
    assert unsafe_crt_calls.find_calls(text) == expected


def run(*paths):
    return subprocess.run([sys.executable, str(SCRIPT), *map(str, paths)],
                          capture_output=True, text=True, check=False)


def test_a_tree_with_one_call_fails_and_names_it(tmp_path):
    (tmp_path / "nested").mkdir()
    (tmp_path / "clean.cc").write_text("int main() { return 0; }\n")
    (tmp_path / "nested" / "env.h").write_text(
        '#include <cstdlib>\n\ninline const char* Home() {\n'
        '  return std::getenv("HOME");\n}\n')
    (tmp_path / "notes.txt").write_text('getenv("not a source file")\n')

    result = run(tmp_path)

    assert result.returncode == 1
    assert result.stdout.splitlines() == [
        f"{tmp_path / 'nested' / 'env.h'}:4: getenv() is deprecated by MSVC "
        "(C4996); use GetEnvironmentVariableW or _dupenv_s"]


def test_a_clean_tree_passes(tmp_path):
    (tmp_path / "ok.cc").write_text('freopen_s(&f, "CONOUT$", "w", stdout);\n')
    result = run(tmp_path)
    assert (result.returncode, result.stdout) == (0, "")


def test_no_path_is_a_usage_error():
    assert run().returncode == 2
