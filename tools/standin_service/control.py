"""Test control: injected faults and the record of received requests.

Both exist only when the stand-in runs with --test-control. The record keeps request
parameters as received (passwords included) because tests assert on them; it lives in
memory only and is never written to the log.
"""

import collections
import dataclasses
import threading
import time

MAX_STALL_SECONDS = 600.0
RECEIVED_PER_PATH = 50


@dataclasses.dataclass
class Fault:
    """What happens to the next matching request(s) of one path.

    stall_seconds: wait before answering. status: answer with this HTTP status instead of
    the normal one (None keeps it). body: answer with these bytes instead of running the
    endpoint (None runs the endpoint, unless status is not 2xx). remaining: how many more
    requests it applies to; None means every request until reset.
    """

    method: object
    stall_seconds: float
    status: object
    body: object
    remaining: object


class FaultRegistry:
    def __init__(self):
        self._lock = threading.Lock()
        self._faults = collections.defaultdict(list)

    def add(self, path, fault):
        with self._lock:
            self._faults[path].append(fault)

    def take(self, path, method):
        """The first fault queued for path and method, counted as used once."""
        with self._lock:
            queue = self._faults.get(path)
            if not queue:
                return None
            for index, fault in enumerate(queue):
                if fault.method is None or fault.method == method:
                    if fault.remaining is not None:
                        fault.remaining -= 1
                        if fault.remaining <= 0:
                            del queue[index]
                    return fault
            return None

    def reset(self, path=None):
        with self._lock:
            if path is None:
                self._faults.clear()
            else:
                self._faults.pop(path, None)


class ReceivedLog:
    def __init__(self):
        self._lock = threading.Lock()
        self._by_path = collections.defaultdict(
            lambda: collections.deque(maxlen=RECEIVED_PER_PATH)
        )
        self._sequence = 0

    def record(self, method, path, params, headers):
        with self._lock:
            self._sequence += 1
            self._by_path[path].append(
                {
                    "sequence": self._sequence,
                    "time": time.time(),
                    "method": method,
                    "path": path,
                    "params": dict(params),
                    "headers": dict(headers),
                }
            )

    def entries(self, path=None, limit=None):
        """Oldest first; with a limit, the newest `limit` entries."""
        with self._lock:
            if path is None:
                items = sorted(
                    (e for q in self._by_path.values() for e in q), key=lambda e: e["sequence"]
                )
            else:
                items = list(self._by_path.get(path, ()))
        if limit is not None:
            items = items[-limit:] if limit > 0 else []
        return items

    def reset(self, path=None):
        with self._lock:
            if path is None:
                self._by_path.clear()
            else:
                self._by_path.pop(path, None)
