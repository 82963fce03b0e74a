"""Runs the whole-program tests: every function test_* in e2e/test_*.py, a
few at a time (each in a desktop of its own). Arguments filter by name.

    e2e/run                      all tests
    e2e/run quick_invoke tray    the tests whose names hold either word
"""
import concurrent.futures
import importlib
import os
import sys
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import harness  # noqa: E402


def discover():
    tests = []
    for name in sorted(os.listdir(HERE)):
        if name.startswith("test_") and name.endswith(".py"):
            module = importlib.import_module(name[:-3])
            for attr in sorted(vars(module)):
                fn = getattr(module, attr)
                if attr.startswith("test_") and callable(fn):
                    tests.append(("%s.%s" % (name[:-3], attr), fn))
    return tests


def run_one(name, fn):
    start = time.monotonic()
    try:
        fn()
        return name, True, time.monotonic() - start, ""
    except Exception as e:  # a failed check or a broken environment
        detail = str(e) if isinstance(e, harness.TestFailure) else traceback.format_exc()
        return name, False, time.monotonic() - start, detail


def main(argv):
    for tool in (harness.PROGRAM, harness.FAKE_SERVICE):
        if not os.access(tool, os.X_OK):
            print("missing %s: build the program first (cmake + ninja in %s)" % (tool, harness.BUILD))
            print("0 passed, 1 failed")
            return 1
    tests = discover()
    if argv:
        tests = [t for t in tests if any(word in t[0] for word in argv)]
    jobs = int(os.environ.get("E2E_JOBS", "4"))
    passed = failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = [pool.submit(run_one, name, fn) for name, fn in tests]
        for f in concurrent.futures.as_completed(futures):
            name, ok, seconds, detail = f.result()
            if ok:
                passed += 1
                print("PASS %s (%.1f s)" % (name, seconds), flush=True)
            else:
                failed += 1
                print("FAIL %s (%.1f s)\n    %s" % (name, seconds, detail.replace("\n", "\n    ")), flush=True)
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 and passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
