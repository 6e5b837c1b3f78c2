#!/usr/bin/env python3
"""Plants small faults in one source file, one at a time, and asks a test
program whether it notices.

    tools/mutate.py FILE TARGET[,TARGET...] [--lines 40-90,120] [--filter 'Suite.*']
                    [--build build/test] [--jobs 6] [--timeout SECONDS]
                    [--kinds rel,int,logic,bool,call] [--list] [--self-test]

Each mutation is one textual change to FILE: a relational operator swapped
with its neighbour (< <=, > >=, == !=), an integer literal plus or minus one,
&& for || and back, the value of a return of a bool negated, or a statement
that is a call removed. For each, only the TARGETs (test programs) are rebuilt in the existing
build folder (ninja, the compiler cache), the test program is run (with the
gtest filter, if given) under a time limit, and FILE gets its own text back.
The table it prints gives, for each mutation, the tests that failed
("caught"), "missed" when every test passed, "no build" when the mutant did
not compile (left out of the counts), "timeout" or "crash in Suite.Case".

FILE is put back on every way out: a normal end, an error, Ctrl-C, SIGTERM
or SIGHUP. Its text is also kept in BUILD/mutate/ while a run lasts; a run
that finds such a copy there (the previous run was killed hard) refuses to
start and says where the copy is, so that nothing is lost.

Lines in comments, string and character literals, and preprocessor lines
are never changed. A developer's tool, run by hand on an area; CI does not
run it. docs/building.md says how to use it.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent


# --- Reading the code -------------------------------------------------------


def code_mask(text):
    """The text with every character of a comment, string or character
    literal replaced by a space (new lines kept), so that offsets match."""
    out = list(text)
    i, n = 0, len(text)

    def blank(a, b):
        for k in range(a, b):
            if out[k] != "\n":
                out[k] = " "

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            blank(i, j)
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            blank(i, j)
            i = j
        elif c == '"' or c == "'":
            # A ' between digits of a number is a digit separator (1'000).
            if c == "'" and i > 0 and re.match(r"[0-9A-Fa-f]", text[i - 1]):
                k = i - 1
                while k > 0 and re.match(r"[\w']", text[k - 1]):
                    k -= 1
                if text[k].isdigit():
                    i += 1
                    continue
            # A raw string: R"delim( ... )delim" (its prefix u8, u, U or L is code).
            if c == '"' and i > 0 and text[i - 1] == "R" and (i < 2 or not re.match(r"\w", text[i - 2])
                                                             or text[i - 2] in "uUL8"):
                open_paren = text.find("(", i + 1)
                if open_paren > 0:
                    closing = ")" + text[i + 1:open_paren] + '"'
                    end = text.find(closing, open_paren)
                    end = n if end < 0 else end + len(closing)
                    blank(i, end)
                    i = end
                    continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            blank(i + 1, min(j, n))
            i = j + 1
        else:
            i += 1
    return "".join(out)


class Mutation:
    def __init__(self, line, start, end, new, label, kind):
        self.line = line  # 1-based line of the change's start
        self.start, self.end = start, end  # offsets into the file's text
        self.new = new
        self.label = label
        self.kind = kind

    def where(self, text):
        """line:column of the change, which tells apart two changes of one line."""
        return f"{self.line}:{self.start - text.rfind(chr(10), 0, self.start)}"

    def apply(self, text):
        return text[: self.start] + self.new + text[self.end :]


RELATIONAL = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "=="}
LOGICAL = {"&&": "||", "||": "&&"}
KEYWORDS = {"return", "if", "for", "while", "switch", "case", "else", "do", "co_return", "co_await", "throw",
            "static_assert", "sizeof", "alignof", "decltype", "using", "typedef", "template", "goto", "default",
            "new", "delete"}
INT_RE = re.compile(r"(?<![\w.'])(0[xX][0-9A-Fa-f']+|\d[\d']*)([uUlLzZ]*)(?![\w.'])")
BOOL_FN_RE = re.compile(r"^\s{0,2}(?:\[\[nodiscard\]\]\s*)?(?:(?:static|inline|constexpr|virtual|friend)\s+)*"
                        r"bool\s+[\w:~]+\s*\(")
OTHER_FN_RE = re.compile(r"^\s{0,2}(?:\[\[nodiscard\]\]\s*)?(?:(?:static|inline|constexpr|virtual|friend)\s+)*"
                         r"(?!return\b|else\b|case\b)[\w:<>,\*& ]+[\s\*&]+[\w:~]+\s*\(")
CALL_START_RE = re.compile(r"^[A-Za-z_][\w]*(?:\s*(?:::|\.|->)\s*~?[A-Za-z_]\w*|\[[^\]]*\]|<[\w:, <>\*&]*>)*\s*\(")


def boolish(expr):
    e = expr.strip()
    if e in ("true", "false") or e.startswith("!"):
        return True
    if " ? " in e:
        return False  # a choice between values, which need not be bools
    return re.search(r"\s(<|<=|>|>=|==|!=|&&|\|\|)\s", e) is not None


def find_mutations(text, ranges, kinds):
    mask = code_mask(text)
    lines = mask.split("\n")
    offsets = []
    pos = 0
    for line in lines:
        offsets.append(pos)
        pos += len(line) + 1
    in_range = lambda k: not ranges or any(a <= k <= b for a, b in ranges)
    found = []
    in_bool_fn = False
    continued = False  # the previous code line did not end a statement
    for idx, line in enumerate(lines):
        k = idx + 1
        base = offsets[idx]
        stripped = line.strip()
        if BOOL_FN_RE.match(line) and not stripped.endswith(";"):
            in_bool_fn = True
        elif OTHER_FN_RE.match(line) and not stripped.endswith(";") and not line.startswith("    "):
            in_bool_fn = False
        if stripped.startswith("#"):
            continued = stripped.endswith("\\")
            continue
        if not stripped:
            continue
        was_continued = continued
        continued = not re.search(r"[;{}:]$", stripped) and not stripped.startswith("//")
        if not in_range(k):
            continue
        if "rel" in kinds:
            for m in re.finditer(r"(?<=\s)(<=|>=|==|!=|<|>)(?=\s)", line):
                op = m.group(1)
                found.append(Mutation(k, base + m.start(), base + m.end(), RELATIONAL[op],
                                      f"{op} -> {RELATIONAL[op]}", "rel"))
        if "logic" in kinds:
            for m in re.finditer(r"(?<=\s)(&&|\|\|)(?=\s)", line):
                op = m.group(1)
                found.append(Mutation(k, base + m.start(), base + m.end(), LOGICAL[op], f"{op} -> {LOGICAL[op]}",
                                      "logic"))
        if "int" in kinds:
            for m in INT_RE.finditer(line):
                digits, suffix = m.group(1), m.group(2)
                before = line[: m.start()].rstrip()
                if before.endswith("[[") or re.search(r"\boperator\s*$", before):
                    continue
                raw = digits.replace("'", "")
                value = int(raw, 16) if raw[:2].lower() == "0x" else int(raw, 8 if raw != "0" and raw.startswith("0") else 10)
                for step in (1, -1):
                    v = value + step
                    if v < 0:
                        continue
                    if raw[:2].lower() == "0x":
                        new = raw[:2] + format(v, "X" if any(ch.isupper() for ch in raw[2:]) else "x")
                    else:
                        new = str(v)
                    found.append(Mutation(k, base + m.start(1), base + m.end(1), new, f"{digits} -> {new}", "int"))
        if "bool" in kinds:
            m = re.match(r"^(\s*)return\s+(.+);\s*$", line)
            if m and (in_bool_fn or boolish(m.group(2))) and not was_continued:
                expr = m.group(2)
                e0 = base + line.index(expr, len(m.group(1)) + 6)
                new = {"true": "false", "false": "true"}.get(expr.strip(), f"!({expr})")
                found.append(Mutation(k, e0, e0 + len(expr), new, f"return {short(expr)} -> {short(new)}", "bool"))
        if "call" in kinds and not was_continued:
            m = CALL_START_RE.match(stripped)
            first_word = re.match(r"[A-Za-z_]\w*", stripped)
            if m and first_word and first_word.group(0) not in KEYWORDS:
                # The statement: from here to the ';' where its brackets close.
                start = base + line.index(stripped)
                depth, j, end = 0, start, None
                limit = min(len(mask), start + 4000)
                while j < limit:
                    ch = mask[j]
                    if ch in "([{":
                        depth += 1
                    elif ch in ")]}":
                        depth -= 1
                        if depth < 0:
                            break
                    elif ch == ";" and depth == 0:
                        end = j + 1
                        break
                    elif ch == "=" and depth == 0 and mask[j + 1:j + 2] != "=" and mask[j - 1] not in "=!<>":
                        break  # an assignment or a declaration, not a call
                    j += 1
                if end is not None and mask[start:end].rstrip(";").rstrip().endswith(")"):
                    stmt = text[start:end]
                    found.append(Mutation(k, start, end, "{}", f"remove {short(stmt)}", "call"))
    found.sort(key=lambda m: m.start)
    return found


def short(s, width=48):
    s = " ".join(s.split())
    return s if len(s) <= width else s[: width - 3] + "..."


def parse_ranges(spec):
    ranges = []
    for part in filter(None, (spec or "").split(",")):
        a, _, b = part.partition("-")
        ranges.append((int(a), int(b or a)))
    return ranges


# --- Building and running ---------------------------------------------------


def ccache_env(cache):
    env = dict(os.environ)
    env.update(CCACHE_BASEDIR=str(TOP), CCACHE_NOHASHDIR="1", CCACHE_SLOPPINESS="pch_defines,time_macros")
    if not cache:
        # A mutant's objects are never wanted again: kept out of the shared cache.
        env["CCACHE_DISABLE"] = "1"
    return env


def build(build_dir, targets, jobs, cache=False):
    r = subprocess.run(["ninja", "-C", str(build_dir), f"-j{jobs}", *targets], stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, env=ccache_env(cache), text=True, errors="replace")
    return r.returncode == 0, r.stdout


def find_program(build_dir, target):
    hits = [p for p in Path(build_dir).rglob(target) if p.is_file() and os.access(p, os.X_OK)]
    return hits[0] if hits else None


def run_all(programs, gtest_filter, timeout):
    """run_tests over several programs: the first status that is not a pass,
    with the failures of every program."""
    status, failed = "pass", []
    for program in programs:
        s, f = run_tests(program, gtest_filter, timeout)
        if s != "pass" and status == "pass":
            status = s
        failed += f
    return status, failed


def run_tests(program, gtest_filter, timeout):
    """(status, failed tests): status is 'pass', 'fail', 'crash' or 'timeout'."""
    cmd = [str(program), "--gtest_color=no"]
    if gtest_filter:
        cmd.append(f"--gtest_filter={gtest_filter}")
    proc = subprocess.Popen(cmd, cwd=program.parent, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            start_new_session=True)
    try:
        out, _ = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        out, _ = proc.communicate()
        running = re.findall(r"^\[ RUN      \] (\S+)", out.decode(errors="replace"), re.M)
        return "timeout", running[-1:]
    out = out.decode(errors="replace")
    failed = re.findall(r"^\[  FAILED  \] (\S+?)(?:,| \(|$)", out, re.M)
    failed = list(dict.fromkeys(f for f in failed if "." in f))
    if proc.returncode == 0:
        return "pass", []
    if failed:
        return "fail", failed
    running = re.findall(r"^\[ RUN      \] (\S+)", out, re.M)
    done = set(re.findall(r"^\[       OK \] (\S+)", out, re.M))
    open_cases = [r for r in running if r not in done]
    return "crash", open_cases[-1:] or [f"exit {proc.returncode}"]


# --- Keeping the file safe ---------------------------------------------------


def shown(path):
    try:
        return str(path.relative_to(TOP))
    except ValueError:
        return str(path)



class Guard:
    """Holds the file's own text and puts it back on every way out."""

    def __init__(self, path, backup_dir):
        self.path = path
        self.original = path.read_bytes()
        self.mode = path.stat().st_mode
        backup_dir.mkdir(parents=True, exist_ok=True)
        self.backup = backup_dir / (shown(path).strip("/").replace("/", "__") + ".orig")
        if self.backup.exists():
            sys.exit(f"mutate: {self.backup} is left from a run that was killed: compare it with {path}, "
                     "put back what is right and delete it")
        self.backup.write_bytes(self.original)
        self.changed = False

    def write(self, text):
        self.changed = True
        self.path.write_bytes(text.encode())

    def restore(self):
        if self.changed or self.path.read_bytes() != self.original:
            self.path.write_bytes(self.original)
            os.chmod(self.path, self.mode)
            # A new time: the objects built from the last mutant are older, so
            # the next build compiles the file's own text again.
            os.utime(self.path)
            self.changed = False

    def close(self):
        self.restore()
        if self.backup.exists():
            self.backup.unlink()


def on_signal(signum, _frame):
    raise KeyboardInterrupt(f"signal {signum}")


# --- The run ----------------------------------------------------------------


def main(argv=None):
    ap = argparse.ArgumentParser(description="Plants small faults in a file and reports which tests notice.")
    ap.add_argument("file", nargs="?")
    ap.add_argument("target", nargs="?", help="the test programs' ninja targets, split by commas "
                    "(e.g. varnel_rhi_cpu_tests)")
    ap.add_argument("--lines", help="line ranges to mutate, e.g. 40-90,120 (default: the whole file)")
    ap.add_argument("--filter", help="gtest filter for the test program")
    ap.add_argument("--build", default=str(TOP / "build/test"), help="an existing build folder (default build/test)")
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--timeout", type=float, help="seconds a run may take (default: 3 x the first run + 20)")
    ap.add_argument("--kinds", default="rel,int,logic,bool,call", help="mutations to try (rel,int,logic,bool,call)")
    ap.add_argument("--list", action="store_true", help="only list the mutations, build and run nothing")
    ap.add_argument("--self-test", action="store_true", help="check the script's own reading of a small fixture")
    args = ap.parse_args(argv)
    if args.self_test:
        return self_test()
    if not args.file or (not args.target and not args.list):
        ap.error("FILE and TARGET are needed")
    path = Path(args.file).resolve()
    kinds = set(args.kinds.split(","))
    text = path.read_text()
    mutations = find_mutations(text, parse_ranges(args.lines), kinds)
    if args.list:
        for m in mutations:
            print(f"{m.where(text):>8}  {m.label}")
        print(f"{len(mutations)} mutations")
        return 0
    build_dir = Path(args.build).resolve()
    if not (build_dir / "build.ninja").exists():
        sys.exit(f"mutate: {build_dir} is not a configured build folder (tools/build.sh test first)")

    for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(s, on_signal)
    guard = Guard(path, build_dir / "mutate")
    rows = []
    try:
        targets = args.target.split(",")
        ok, log = build(build_dir, targets, args.jobs, cache=True)
        if not ok:
            sys.exit(f"mutate: {args.target} does not build as it stands:\n{log[-3000:]}")
        programs = []
        for target in targets:
            program = find_program(build_dir, target)
            if not program:
                sys.exit(f"mutate: no program {target} under {build_dir}")
            programs.append(program)
        t0 = time.monotonic()
        status, failed = run_all(programs, args.filter, args.timeout or 3600)
        first = time.monotonic() - t0
        if status != "pass":
            sys.exit(f"mutate: the tests do not pass as the file stands ({status}: {' '.join(failed)})")
        timeout = args.timeout or 3 * first + 20
        print(f"mutate: {len(mutations)} mutations of {shown(path)}, {args.target} "
              f"({first:.1f} s a run, time limit {timeout:.0f} s)", flush=True)
        text = guard.original.decode()
        for i, m in enumerate(mutations, 1):
            guard.write(m.apply(text))
            ok, _ = build(build_dir, targets, args.jobs)
            if not ok:
                result = "no build"
            else:
                status, failed = run_all(programs, args.filter, timeout)
                result = {"pass": "missed", "fail": "caught: " + " ".join(failed),
                          "crash": "caught (crash in " + " ".join(failed) + ")",
                          "timeout": "caught (timeout in " + " ".join(failed) + ")"}[status]
            guard.restore()
            rows.append((m, result))
            print(f"[{i}/{len(mutations)}] {m.where(text):>8}  {m.label:<40}  {result}", flush=True)
    except KeyboardInterrupt as e:
        print(f"mutate: stopped ({e or 'interrupt'}); {shown(path)} is put back", file=sys.stderr)
    finally:
        guard.close()
    # The build folder holds the file's own code again (from the cache).
    try:
        build(build_dir, args.target.split(","), args.jobs, cache=True)
    except KeyboardInterrupt:
        print("mutate: the build folder was not rebuilt (the next build does it)", file=sys.stderr)
    print_table(rows, guard.original.decode())
    return 0


def print_table(rows, text):
    if not rows:
        return
    print()
    print(f"{'line:col':>8}  {'mutation':<48}  result")
    for m, result in rows:
        print(f"{m.where(text):>8}  {m.label:<48}  {result}")
    built = [r for _, r in rows if r != "no build"]
    caught = sum(1 for r in built if r.startswith("caught"))
    print(f"\n{len(rows)} mutations: {len(built)} built, {caught} caught, {len(built) - caught} missed, "
          f"{len(rows) - len(built)} did not build")


# --- The script's own check -------------------------------------------------

FIXTURE = r'''#include <vector>
// if (a < b) return 1;
int pick(int a, int b) {
  const char* s = "a < b && 7";
  std::vector<int> v{3};
  if (a < b && b != 10) {
    log(a, "x == y");
    return 4;
  }
  /* 9 > 8 */ v.push_back(0x1F);
  return a >= b ? 1'000 : 2;
}
bool edge(int a) {
  return a == 2;
}
'''


# A test program of its own for the whole run: a Python file that a ninja
# rule copies into the "build folder" and that prints what a gtest program
# prints. Its '#' lines are preprocessor lines to the mutator: left alone.
PROGRAM = r'''#!/usr/bin/env python3
import sys, time
def level(v):
    return 9 if v > 9 else v
def check(name, ok):
    print("[ RUN      ] Levels." + name)
    if not ok: print("[  FAILED  ] Levels." + name + " (0 ms)")
    return ok
time.sleep(float(sys.argv[-1].split("=")[-1]) if "sleep" in sys.argv[-1] else 0)
ok = check("Top", level(10) == 9)
ok = check("Inside", level(3) == 3) and ok
sys.exit(0 if ok else 1)
'''


def self_test():
    import tempfile

    problems = []
    got = [(m.line, m.label) for m in find_mutations(FIXTURE, [], {"rel", "int", "logic", "bool", "call"})]
    want = [
        (5, "3 -> 4"), (5, "3 -> 2"),
        (6, "< -> <="), (6, "!= -> =="), (6, "&& -> ||"), (6, "10 -> 11"), (6, "10 -> 9"),
        (7, 'remove log(a, "x == y");'),
        (8, "4 -> 5"), (8, "4 -> 3"),
        (10, "0x1F -> 0x20"), (10, "0x1F -> 0x1E"), (10, "remove v.push_back(0x1F);"),
        (11, ">= -> >"), (11, "1'000 -> 1001"), (11, "1'000 -> 999"), (11, "2 -> 3"), (11, "2 -> 1"),
        (14, "== -> !="), (14, "2 -> 3"), (14, "2 -> 1"), (14, "return a == 2 -> !(a == 2)"),
    ]
    problems += [f"  unexpected: {g}" for g in got if g not in want] + [f"  not found: {w}" for w in want if w not in got]
    ranged = {m.line for m in find_mutations(FIXTURE, [(6, 8)], {"rel", "int", "logic", "bool", "call"})}
    if ranged != {6, 7, 8}:
        problems.append(f"  line range 6-8 gave lines {sorted(ranged)}")

    if shutil.which("ninja"):
        with tempfile.TemporaryDirectory() as tmp:
            tmp = Path(tmp)
            source = tmp / "levels.py"
            source.write_text(PROGRAM)
            (tmp / "build.ninja").write_text("rule copy\n  command = cp $in $out && chmod +x $out\n"
                                             f"build levels_tests: copy {source}\n")
            me = [sys.executable, str(Path(__file__).resolve()), str(source), "levels_tests", "--build", str(tmp),
                  "--lines", "4"]
            r = subprocess.run(me + ["--kinds", "rel,int"], stdout=subprocess.PIPE, text=True)
            rows = dict(re.findall(r"^\s+(4:\d+  .+?)\s{2,}(\S.*)$", r.stdout.split("\n\n")[1], re.M))
            expect = {"4:19  > -> >=": "missed", "4:12  9 -> 8": "caught: Levels.Top",
                      "4:21  9 -> 8": "missed", "4:21  9 -> 10": "caught: Levels.Top"}
            for label, result in expect.items():
                if rows.get(label) != result:
                    problems.append(f"  run: {label!r} gave {rows.get(label)!r}, not {result!r}\n{r.stdout}")
            if source.read_text() != PROGRAM:
                problems.append("  run: the file was left changed")
            # A run stopped by SIGTERM in its middle puts the file back too.
            slow = subprocess.Popen(me + ["--filter", "sleep=0.3"], stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, text=True)
            for line in slow.stdout:
                if line.startswith("[1/"):
                    slow.send_signal(signal.SIGTERM)
                    break
            slow.communicate(timeout=60)
            if source.read_text() != PROGRAM:
                problems.append("  SIGTERM: the file was left changed")
            if list((tmp / "mutate").glob("*.orig")):
                problems.append("  SIGTERM: the backup was left behind")
    else:
        print("mutate self-test: no ninja, the whole run is not checked")
    if problems:
        print("mutate self-test failed:\n" + "\n".join(problems))
        return 1
    print("mutate self-test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
