"""Runs tools/standin as a child process and talks HTTPS to it with its CA pinned."""

import http.client
import json
import os
import signal
import ssl
import subprocess
import sys
import tempfile
import urllib.parse

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
STANDIN = os.path.join(REPO, "tools", "standin")
sys.path.insert(0, os.path.join(REPO, "tools"))
from standin_service import envfile  # noqa: E402

FORM_TYPE = "application/x-www-form-urlencoded"

# The parameters every client request carries.
COMMON = {
    "language": "en_US",
    "platform": "linux",
    "subplatform": "standalone",
    "version": "2.21.0",
    "deviceid": "5" * 64,
    "provider": "7c41e09b3a5d28f6e013",
}

DEMO_EMAIL = "demo@lumenharbor.test"
DEMO_PASSWORD = "lumenharbor-demo"

START_TIMEOUT = 20
STOP_TIMEOUT = 10


class StandinProcess:
    def __init__(self, state_dir, *extra_args, env=None):
        self.state_dir = state_dir
        self.log_file = tempfile.NamedTemporaryFile(prefix="standin-log-", suffix=".txt")
        self.output_file = tempfile.NamedTemporaryFile(prefix="standin-output-", suffix=".txt")
        self.run_dir = tempfile.TemporaryDirectory(prefix="standin-run-")
        self.env_file = os.path.join(self.run_dir.name, "standin.env")
        environment = dict(os.environ)
        environment.pop("LUMENHARBOR_STANDIN_DEMO_PASSWORD", None)
        environment.update(env or {})
        self.process = subprocess.Popen(
            [STANDIN, "--port", "0", "--state-dir", state_dir, "--env-file", self.env_file, *extra_args],
            stdout=self.output_file,
            stderr=self.log_file,
            env=environment,
        )
        # The client's environment, from the file the stand-in writes once it listens; empty when
        # it did not start.
        self.environment = envfile.wait(self.env_file, self.process, START_TIMEOUT) or {}
        self.account_api = self.environment.get("LUMENHARBOR_ACCOUNT_API")
        self.platform_api = self.environment.get("LUMENHARBOR_PLATFORM_API")
        self.website = self.environment.get("LUMENHARBOR_WEBSITE")
        parts = urllib.parse.urlsplit(self.account_api or "https://127.0.0.1:0")
        self.origin = "https://%s:%d" % (parts.hostname, parts.port)
        self._context = None

    @property
    def started(self):
        return self.account_api is not None

    @property
    def lines(self):
        """What it printed on standard output so far, line by line."""
        with open(self.output_file.name, "r", encoding="utf-8", errors="replace") as f:
            return f.read().splitlines()

    @property
    def context(self):
        """A client TLS context that trusts only the stand-in's CA."""
        if self._context is None:
            self._context = ssl.create_default_context(
                cafile=os.path.join(self.state_dir, "ca.pem")
            )
        return self._context

    # -- lifecycle ------------------------------------------------------------------------

    def stop(self, signum=signal.SIGTERM):
        """Sends signum and returns the exit code (None if the process did not end)."""
        if self.process.poll() is None:
            self.process.send_signal(signum)
        try:
            return self.process.wait(STOP_TIMEOUT)
        except subprocess.TimeoutExpired:
            return None

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.output_file.close()
        self.log_file.close()
        self.run_dir.cleanup()

    def log(self):
        with open(self.log_file.name, "r", encoding="utf-8", errors="replace") as f:
            return f.read()

    # -- HTTP -----------------------------------------------------------------------------

    def request(self, method, url, params=None, body=None, headers=None, timeout=15, context=None):
        """Returns (status, headers dict, body bytes).

        params go into the body of a POST or the query of a GET.
        """
        parts = urllib.parse.urlsplit(url)
        path = parts.path or "/"
        query = parts.query
        all_headers = {}
        if params is not None:
            encoded = urllib.parse.urlencode(params)
            if method == "GET":
                query = "&".join(q for q in (query, encoded) if q)
            else:
                body = encoded.encode("utf-8")
                all_headers["Content-Type"] = FORM_TYPE
        all_headers.update(headers or {})
        if query:
            path += "?" + query
        connection = http.client.HTTPSConnection(
            parts.hostname, parts.port, context=context or self.context, timeout=timeout
        )
        try:
            connection.request(method, path, body=body, headers=all_headers)
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            connection.close()

    def post(self, url, params, **kwargs):
        """POSTs params plus the common ones and returns (status, decoded JSON)."""
        status, _headers, body = self.request("POST", url, dict(COMMON, **params), **kwargs)
        return status, json.loads(body.decode("utf-8"))

    def account(self, path, params):
        return self.post(self.account_api + path, params)

    def platform(self, path, params=None):
        return self.post(self.platform_api + path, params or {})

    def control(self, action, params=None, method="POST"):
        url = self.origin + "/_control/" + action
        status, _headers, body = self.request(method, url, params or {})
        return status, json.loads(body.decode("utf-8"))
