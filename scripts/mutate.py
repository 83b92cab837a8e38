#!/usr/bin/python3
"""Mutation runner: makes small wrong edits to the game one at a time and tells which of them
no test catches.

An edits file is JSON Lines, one edit a line (blank lines and lines starting with # are skipped):
    {"file": "actors/boss.cpp", "find": "exact text", "replace": "replacement",
     "why": "what a player would notice"}
`find` must occur exactly once in the file. Each edits file stands for one subsystem; the lists
live in tests/mutations/.

Usage:
    scripts/mutate.py [--check] [--only N,M,...] [--jobs N] [--work-dir DIR]
                      [--slow REGEX] [--report PATH] [--no-baseline] EDITS.jsonl...

The edits run in a scratch copy of the tree (by default build-mutate/tree, with its own build
folder build-mutate/tree/build, kept between runs so that each edit is an incremental build
through the compiler cache); the working tree itself is never edited. The copy is made from the
working tree as it is, uncommitted changes included. First the quick tests run on the unchanged
copy: a test failing there would seem to catch every edit, so the run stops. For each edit: apply it, build, run the
quick tests (ctest --stop-on-failure, without the slow end-to-end and X display tests); only
when those pass, the slow ones (those that run alone or may take 300 s or more); then undo the
edit. The build's and the tests' output of edit N is kept in DIR/logs/editN-*.log. A run cut
short leaves at most its edit in the copy, and the next run sets the copy right again. An edit
is "killed by" the first test that fails, "survived" when the whole plain ctest passes, and
"does not build" when the build fails.
--check only checks that every edit applies (its file exists, its text occurs exactly once); a
run skips an edit that does not apply, and says so. --only N,M runs only those edits, numbered
from 1 across all the files given, as the output numbers them. --report writes the results as
JSON. The exit status is 1 when an edit survived or did not apply.
"""

import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# A test that must run alone (the real game or an X server) or that may take this long is slow:
# those take most of the time of a run, and run only once the quick ones pass.
SLOW_TIMEOUT = 300
TEST_ENV = {"SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy",
            "SDL_RENDER_DRIVER": "software"}
# A test that runs longer than this under an edit has most likely been sent into an endless loop.
QUICK_TEST_TIMEOUT = 300


class Edit:
    def __init__(self, number, source, line, data):
        self.number = number
        self.source = source  # the edits file
        self.line = line
        self.file = data.get("file")
        self.find = data.get("find")
        self.replace = data.get("replace")
        self.why = data.get("why", "")
        self.result = None
        self.test = None
        self.seconds = 0.0

    def label(self):
        return f"#{self.number} {os.path.basename(self.source)}:{self.line} {self.file}"


def read_edits(paths):
    edits, bad = [], []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for line_number, line in enumerate(f, 1):
                text = line.strip()
                if not text or text.startswith("#"):
                    continue
                try:
                    data = json.loads(text)
                    if not isinstance(data, dict):
                        raise ValueError("not an object")
                except ValueError as e:
                    bad.append(f"{path}:{line_number}: not a JSON object: {e}")
                    continue
                edits.append(Edit(len(edits) + 1, path, line_number, data))
    return edits, bad


def check_edit(edit, tree):
    """None when the edit applies to the tree, else why not."""
    for key in ("file", "find", "replace"):
        if not isinstance(getattr(edit, key), str):
            return f'"{key}" is missing or not a string'
    if edit.find == edit.replace:
        return "replacement equals the text"
    path = os.path.join(tree, edit.file)
    if os.path.isabs(edit.file) or ".." in edit.file.split("/") or not os.path.isfile(path):
        return f"no file {edit.file}"
    with open(path, encoding="utf-8", newline="") as f:
        count = f.read().count(edit.find)
    if count != 1:
        return f"text occurs {count} times"
    return None


def tree_files(root):
    """The working tree's files: tracked and untracked, but not ignored ones (build folders)."""
    out = subprocess.run(["git", "-C", root, "ls-files", "-z", "--cached", "--others",
                          "--exclude-standard"], check=True, capture_output=True).stdout
    return sorted({name for name in out.decode().split("\0")
                   if name and os.path.isfile(os.path.join(root, name))})


def mirror(root, tree):
    """Makes `tree` hold the working tree's files. Only files whose bytes differ are written, so
    the build there stays incremental; their times are new, so the build sees them changed."""
    files = tree_files(root)
    wanted = set(files)
    for name in files:
        source, target = os.path.join(root, name), os.path.join(tree, name)
        with open(source, "rb") as f:
            data = f.read()
        if os.path.isfile(target) and not os.path.islink(target):
            with open(target, "rb") as f:
                if f.read() == data:
                    continue
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if os.path.lexists(target):
            os.remove(target)
        with open(target, "wb") as f:
            f.write(data)
        shutil.copymode(source, target)
    build = os.path.join(tree, "build")
    for folder, dirs, names in os.walk(tree):
        if folder == tree and "build" in dirs:
            dirs.remove("build")
        for name in names:
            path = os.path.join(folder, name)
            if os.path.relpath(path, tree) not in wanted and not path.startswith(build + os.sep):
                os.remove(path)


def run(command, log, cwd=None, env=None):
    """Runs a command with its output to `log`; its exit status."""
    with open(log, "w") as out:
        return subprocess.run(command, cwd=cwd, env=env, stdout=out, stderr=subprocess.STDOUT,
                              stdin=subprocess.DEVNULL).returncode


TIME_LINE = re.compile(r"Test\s+#\d+:\s+(\S+)\s.*\s([\d.]+) sec\s*$")
FAILED_LINE = re.compile(r"Test\s+#\d+:\s+(\S+)\s.*?(\*\*\*\S+|Failed|Not Run|Exception|Timeout)")


def first_failure(log, build):
    with open(log, errors="replace") as f:
        for line in f:
            m = FAILED_LINE.search(line)
            if m and "Passed" not in line:
                return m.group(1)
    failed = os.path.join(build, "Testing", "Temporary", "LastTestsFailed.log")
    if os.path.isfile(failed):
        with open(failed) as f:
            for line in f:
                if ":" in line:
                    return line.strip().split(":", 1)[1]
    return "the test run (no test named)"


SUITE = re.compile(r"\bTEST(?:_F|_P)?\(\s*(\w+)\s*,")


def test_suites(tree):
    """The test suites each test source defines, by its path in the tree."""
    suites = {}
    for folder, _, names in os.walk(os.path.join(tree, "tests")):
        for name in names:
            if name.endswith(".cpp"):
                path = os.path.join(folder, name)
                with open(path, errors="replace") as f:
                    suites[os.path.relpath(path, tree)] = set(SUITE.findall(f.read()))
    return suites


def slow_tests(tests):
    """A regular expression of the slow tests among ctest's listing of them."""
    names = []
    for test in tests:
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        if properties.get("RUN_SERIAL") or float(properties.get("TIMEOUT", 0)) >= SLOW_TIMEOUT:
            names.append(re.escape(test["name"]))
    return "^(" + "|".join(names) + ")$" if names else "^$"


class Runner:
    def __init__(self, args):
        self.args = args
        self.work = os.path.abspath(args.work_dir)
        self.tree = os.path.join(self.work, "tree")
        self.build = os.path.join(self.tree, "build")
        self.logs = os.path.join(self.work, "logs")
        # How long each test took when last run here, and the tests that caught the latest edits.
        self.times_file = os.path.join(self.work, "test-times.json")
        self.times, self.killers = {}, []
        if os.path.isfile(self.times_file):
            with open(self.times_file) as f:
                known = json.load(f)
            self.times, self.killers = known.get("seconds", {}), known.get("caught", [])
        self.all_tests = []
        self.suites = {}
        self.env = dict(os.environ)
        self.env.update(TEST_ENV)
        # Paths relative to the scratch tree, no hash of the folder: the compiler cache serves
        # every build there, whatever edit came before.
        self.env.update({"CCACHE_BASEDIR": self.tree, "CCACHE_NOHASHDIR": "1"})

    def prepare(self):
        if os.path.commonpath([self.tree, ROOT]) == self.tree:
            sys.exit(f"the scratch tree {self.tree} would hold the working tree")
        os.makedirs(self.tree, exist_ok=True)
        os.makedirs(self.logs, exist_ok=True)
        mirror(ROOT, self.tree)
        if not os.path.isfile(os.path.join(self.build, "CMakeCache.txt")):
            configure = ["cmake", "-S", self.tree, "-B", self.build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                         "-DGAME_TESTS=ON"]
            if shutil.which("ninja"):
                configure += ["-G", "Ninja"]
            if shutil.which("ccache"):
                configure += ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache",
                              "-DCMAKE_C_COMPILER_LAUNCHER=ccache"]
            if run(configure, os.path.join(self.logs, "configure.log"), env=self.env) != 0:
                sys.exit(f"configuring the scratch build failed: see {self.logs}/configure.log")
        print("building the unchanged tree ...", flush=True)
        if not self.build_ok(os.path.join(self.logs, "base-build.log")):
            sys.exit(f"the unchanged tree does not build: see {self.logs}/base-build.log")
        listing = subprocess.run(["ctest", "--test-dir", self.build, "--show-only=json-v1"],
                                 check=True, capture_output=True, env=self.env).stdout
        tests = json.loads(listing)["tests"]
        self.suites = test_suites(self.tree)
        self.all_tests = [test["name"] for test in tests]
        if not self.args.slow:
            self.args.slow = slow_tests(tests)

    def build_ok(self, log):
        command = ["cmake", "--build", self.build, "-j", str(self.args.jobs)]
        return run(command, log, env=self.env) == 0

    def order_tests(self, edited):
        """ctest starts the tests that failed last time first, then the costliest. Here the
        tests that caught the latest edits come first, then those of test files named after the
        edited file, then those of its folder's tests, each group shortest first, so that an
        edit that is caught at all is mostly caught within seconds."""
        folder, stem = os.path.dirname(edited), os.path.splitext(os.path.basename(edited))[0]
        near, named = set(), set()
        for test_file, suites in self.suites.items():
            if test_file.startswith(f"tests/{folder}/"):
                near |= suites
                if stem in os.path.basename(test_file):
                    named |= suites
        with open(os.path.join(self.build, "Testing", "Temporary", "CTestCostData.txt"),
                  "w") as f:
            for name in self.all_tests:
                if " " in name:
                    continue
                seconds = min(self.times.get(name, 1.0), 999.0)  # not run here yet: short
                suite = name.split(".")[0].split("/")[-1]
                tier = 2000 if suite in named else 1000 if suite in near else 0
                f.write(f"{name} 1 {tier + 1000.0 - seconds:.3f}\n")
            f.write("---\n")
            for name in self.killers:
                f.write(name + "\n")

    def ctest(self, selection, log, edited):
        os.makedirs(os.path.join(self.build, "Testing", "Temporary"), exist_ok=True)
        self.order_tests(edited)
        command = ["ctest", "--test-dir", self.build, "-j", str(self.args.jobs),
                   "--stop-on-failure", "--timeout", str(QUICK_TEST_TIMEOUT)] + selection
        passed = run(command, log, env=self.env) == 0
        with open(log, errors="replace") as f:
            for line in f:
                m = TIME_LINE.search(line)
                if m and " " not in m.group(1):
                    self.times[m.group(1)] = float(m.group(2))
        return passed

    def save_times(self):
        with open(self.times_file, "w") as f:
            json.dump({"seconds": self.times, "caught": self.killers}, f, indent=0)

    def run_edit(self, edit):
        path = os.path.join(self.tree, edit.file)
        with open(path, encoding="utf-8", newline="") as f:
            original = f.read()
        log = os.path.join(self.logs, f"edit{edit.number}")
        start = time.monotonic()
        try:
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(original.replace(edit.find, edit.replace, 1))
            if not self.build_ok(log + "-build.log"):
                edit.result = "does not build"
            elif not self.ctest(["-E", self.args.slow], log + "-quick.log", edit.file):
                edit.result, edit.test = "killed", first_failure(log + "-quick.log", self.build)
            elif not self.ctest(["-R", self.args.slow], log + "-slow.log", edit.file):
                edit.result, edit.test = "killed", first_failure(log + "-slow.log", self.build)
            else:
                edit.result = "survived"
            if edit.test:
                self.killers = [edit.test] + [t for t in self.killers if t != edit.test][:9]
            self.save_times()
        finally:
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(original)
        edit.seconds = time.monotonic() - start


def describe(edit):
    if edit.result == "killed":
        return f"killed by {edit.test}"
    if edit.result == "survived":
        return f"survived ({edit.why})" if edit.why else "survived"
    return edit.result


def totals(edits):
    per_file = {}
    for edit in edits:
        counts = per_file.setdefault(edit.source, {"edits": 0, "killed": 0, "survived": 0,
                                                   "does not build": 0, "does not apply": 0})
        counts["edits"] += 1
        counts[edit.result] += 1
    return per_file


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("edits", nargs="+", help="JSON Lines files of edits")
    parser.add_argument("--check", action="store_true",
                        help="only check that every edit applies; build nothing")
    parser.add_argument("--only", help="comma-separated edit numbers to run")
    parser.add_argument("--jobs", type=int, default=4, help="build and test jobs (default 4)")
    parser.add_argument("--work-dir", "--build-dir", dest="work_dir",
                        default=os.path.join(ROOT, "build-mutate"),
                        help="scratch folder: tree copy, its build and the logs "
                             "(default build-mutate/)")
    parser.add_argument("--slow", help="regular expression of the slow tests, run last "
                        "(default: those that run alone or have a time limit of 300 s or more)")
    parser.add_argument("--report", help="write the results as JSON here")
    parser.add_argument("--no-baseline", action="store_true",
                        help="skip the first run of the quick tests on the unchanged tree")
    args = parser.parse_args()

    edits, bad = read_edits(args.edits)
    if args.only:
        wanted = {int(n) for n in args.only.split(",") if n.strip()}
        edits = [edit for edit in edits if edit.number in wanted]
    for edit in edits:
        why_not = check_edit(edit, ROOT)
        if why_not:
            edit.result = "does not apply"
            bad.append(f"{edit.label()}: does not apply: {why_not}")
    for line in bad:
        print(line)
    if args.check:
        print(f"{len(edits)} edits read, {len(bad)} problems")
        return 1 if bad else 0

    runner = Runner(args)
    # Ctrl-C or a kill still undoes the edit in the scratch tree (the finally in run_edit).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(130))
    runner.prepare()
    # A test that fails without any edit would "catch" every edit: the unchanged tree must pass.
    if not args.no_baseline:
        log = os.path.join(runner.logs, "unchanged-quick.log")
        if not runner.ctest(["-E", args.slow], log, ""):
            print(f"the unchanged tree fails {first_failure(log, runner.build)}: mend that first "
                  f"(or run with --no-baseline)")
            return 2
    done = [edit for edit in edits if edit.result == "does not apply"]
    for edit in edits:
        if edit.result == "does not apply":
            continue
        runner.run_edit(edit)
        done.append(edit)
        print(f"{edit.label()}: {describe(edit)} [{edit.seconds:.0f} s]", flush=True)

    print()
    per_file = totals(done)
    for source, counts in per_file.items():
        print(f"{os.path.basename(source)}: {counts['edits']} edits, {counts['killed']} killed, "
              f"{counts['survived']} survived, {counts['does not build']} do not build"
              + (f", {counts['does not apply']} do not apply" if counts["does not apply"] else ""))
    survivors = [e for e in done if e.result == "survived"]
    if args.report:
        report = {
            "edits": [{"number": e.number, "edits_file": e.source, "line": e.line,
                       "file": e.file, "find": e.find, "replace": e.replace, "why": e.why,
                       "result": e.result, "test": e.test, "seconds": round(e.seconds, 1)}
                      for e in done],
            "totals": per_file,
        }
        with open(args.report, "w", encoding="utf-8") as f:
            json.dump(report, f, ensure_ascii=False, indent=1)
            f.write("\n")
    return 1 if survivors or bad else 0


if __name__ == "__main__":
    sys.exit(main())
