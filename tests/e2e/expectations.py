"""Failing a scenario with a message, and waiting by polling instead of sleeping."""

import time

# The longest a scenario waits for the program to have done something: far beyond what a
# slow or loaded machine takes, so that only a program that never does it fails.
DEFAULT_TIMEOUT = 60.0


class ScenarioFailure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise ScenarioFailure(message)


def poll(probe, what, timeout=DEFAULT_TIMEOUT, interval=0.03):
    """Calls probe until it returns something true and returns that; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise ScenarioFailure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)
