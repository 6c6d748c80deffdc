#!/usr/bin/env python3
"""Checks the sources before the tests run:
- a screen's source (the *ui libraries and the program's own windows) holds no SQL: no QSqlQuery,
  no SQL keywords or quoted column names in its string literals; the screens ask the logic for
  their queries by name;
- every C++ file is formatted as .clang-format says.
Exits non-zero and names each offending line."""
import pathlib, re, subprocess, sys

root = pathlib.Path(__file__).resolve().parent.parent

def screen_sources():
    """The sources of every screen library (tushu_<name>ui) and of the program (src/app)."""
    files = set()
    for cmake in sorted((root / "src").glob("*/CMakeLists.txt")):
        folder = cmake.parent
        text = re.sub(r"#[^\n]*", "", cmake.read_text(encoding="utf-8"))
        for m in re.finditer(r"add_(library|executable)\(\s*([\w-]+)([^)]*)\)", text):
            name, body = m.group(2), m.group(3)
            if not (name.endswith("ui") or name == "tushu"):
                continue
            for top, source in re.findall(r"(\$\{CMAKE_SOURCE_DIR\}/)?([\w/]+\.cpp)", body):
                cpp = (root if top else folder) / source
                files.add(cpp)
                if cpp.with_suffix(".h").exists():
                    files.add(cpp.with_suffix(".h"))
    return sorted(files)

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
# SQL keywords: in capitals anywhere, in small letters between words ("%1 join %2 on %3=%4")
SQL_WORDS = re.compile(r"\b(SELECT|INSERT|UPDATE|DELETE|FROM|WHERE|JOIN|ORDER BY|GROUP BY|HAVING|VALUES|UNION|"
                       r"COALESCE|DISTINCT|LIMIT|OFFSET)\b|(^|\s)(select|from|where|join|on|and|or|order by|"
                       r"group by|limit|offset|values|union|asc|desc)(\s|$)")
# "\"读者编号\"": a quoted column name (the library's columns are named in Chinese)
QUOTED_NAME = re.compile(r'\\"[^"\\]*[^\x00-\x7f][^"\\]*\\"')
RAW = re.compile(r'R"\((.*?)\)"')
RAW_QUOTED_NAME = re.compile(r'"[^"]*[^\x00-\x7f][^"]*"')
OPERATOR = re.compile(r"^\s*(=|<>|!=|>|>=|<|<=)\s*$")  # a comparison of a condition, alone
PARAMETER = re.compile(r"(=|<|>|LIKE)\s*\?")

def sql_in_screens():
    faults = []
    for path in screen_sources():
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            # Comments are prose: a whole-line one, or one after a statement.
            code = re.sub(r"([;{}])\s*//.*$", r"\1", re.sub(r"^\s*//.*", "", line))
            if re.search(r"\bQSql(Query|Database)\b|\bquoteIdentifier\(", code) or re.search(r'#include\s*<QSql(Query|Database)>', line):
                faults.append((path, number, line))
                continue
            raw = RAW.findall(code)
            if any(SQL_WORDS.search(r) or RAW_QUOTED_NAME.search(r) or PARAMETER.search(r) for r in raw):
                faults.append((path, number, line))
                continue
            for literal in LITERAL.findall(RAW.sub("", code)):
                if (" " in literal and SQL_WORDS.search(literal)) or OPERATOR.search(literal) or QUOTED_NAME.search(literal) or PARAMETER.search(literal):
                    faults.append((path, number, line))
                    break
    return faults

def unformatted():
    files = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], cwd=root, capture_output=True, text=True,
                           check=True).stdout.split()
    result = subprocess.run(["clang-format", "--dry-run", "-Werror", *files], cwd=root, capture_output=True,
                            text=True)
    return result.returncode, result.stderr

def main():
    ok = True
    for path, number, line in sql_in_screens():
        print(f"{path.relative_to(root)}:{number}: SQL in a screen: {line.strip()}", file=sys.stderr)
        ok = False
    rc, report = unformatted()
    if rc != 0:
        names = sorted({l.split(":", 1)[0] for l in report.splitlines() if "warning:" in l or "error:" in l})
        for name in names:
            print(f"{name}: not formatted as .clang-format says (clang-format -i {name})", file=sys.stderr)
        ok = False
    if ok:
        print("check: screens hold no SQL; every file is formatted")
    return 0 if ok else 1

if __name__ == "__main__":
    sys.exit(main())
