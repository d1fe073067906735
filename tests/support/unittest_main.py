"""Runs a Python test module as ctest runs every one of them:

    python3 tests/support/unittest_main.py test_play

A test skips for one of two reasons. Either the machine (or this build) lacks what the test
needs, said with `lacks(...)`: a program that is not installed, a part built without. Or
something that should work here did not: a JACK server that would not start, a variable that
ctest should have set. Under CI=true the second kind fails the run, so that a suite that
silently stopped exercising a feature does not pass.
"""
import os
import sys
import unittest

LACKS = "this machine lacks "


def lacks(what):
    """The reason for a skip that CI accepts: what the machine or the build does not have."""
    return LACKS + what


def strict():
    return os.environ.get("CI", "").lower() in ("1", "true", "yes")


class Result(unittest.TextTestResult):
    def addSkip(self, test, reason):
        if strict() and not reason.startswith(LACKS):
            try:
                raise AssertionError(f"skipped under CI=true, and the machine has what the "
                                     f"test needs: {reason}") from None
            except AssertionError:
                self.addFailure(test, sys.exc_info())
            return
        super().addSkip(test, reason)


class Runner(unittest.TextTestRunner):
    resultclass = Result


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    if here not in sys.path:
        sys.path.insert(0, here)
    sys.path.insert(0, os.getcwd())
    unittest.main(module=None, argv=[sys.argv[0], "-v", *sys.argv[1:]],
                  testRunner=Runner(verbosity=2))


if __name__ == "__main__":
    main()
