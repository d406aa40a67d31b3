"""HTTPS front of the stand-in: routing, form parsing, logging and the test control API."""

import http.server
import json
import re
import socket
import ssl
import sys
import threading
import time
import urllib.parse

from . import catalog, control

ACCOUNT_PREFIX = "/account-api"
PLATFORM_PREFIX = "/platform-api"
WEBSITE_PREFIX = "/website"
CONTROL_PREFIX = "/_control"

LISTEN_ADDRESS = "127.0.0.1"
MAX_BODY_BYTES = 64 * 1024
MAX_DRAINED_BYTES = 1024 * 1024
MAX_FIELDS = 100
# An idle or stuck client connection is dropped after this many seconds.
CONNECTION_TIMEOUT = 30

FORM_TYPE = "application/x-www-form-urlencoded"
JSON_TYPE = "application/json; charset=utf-8"

_SLASHES = re.compile(r"/{2,}")
_INTEGER = re.compile(r"-?[0-9]{1,18}")


def normalise_path(raw):
    """Collapses repeated slashes and drops a trailing one, so "base/" + "/login" still matches."""
    path = _SLASHES.sub("/", raw) or "/"
    if len(path) > 1 and path.endswith("/"):
        path = path[:-1]
    return path


class HttpError(Exception):
    def __init__(self, status, message):
        super().__init__(message)
        self.status = status
        self.message = message


class _Dropped(Exception):
    """The connection is to be closed without an answer."""


class Response:
    def __init__(self, status, body, content_type=JSON_TYPE, headers=None):
        self.status = status
        self.body = body
        self.content_type = content_type
        self.headers = headers or {}


def json_response(obj, status=200, headers=None):
    return Response(status, json.dumps(obj).encode("utf-8"), JSON_TYPE, headers)


class Log:
    """One line per event on stderr.

    Callers pass methods, paths and statuses only, never parameter values.
    """

    def __init__(self, stream=None):
        self._stream = stream or sys.stderr
        self._lock = threading.Lock()

    def write(self, text):
        line = "%s standin: %s\n" % (time.strftime("%H:%M:%S", time.gmtime()), text)
        with self._lock:
            try:
                self._stream.write(line)
                self._stream.flush()
            except (OSError, ValueError):
                pass


def printable(text, limit=200):
    """A path as it may appear in the log: no control characters, bounded length."""
    cleaned = "".join(
        c if c.isprintable() and c != "\\" else "\\x%02x" % (ord(c) & 0xFF) for c in text
    )
    return cleaned if len(cleaned) <= limit else cleaned[:limit] + "..."


class StandinServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, port, tls_context, service, test_control, log):
        self.tls_context = tls_context
        self.service = service
        self.test_control = test_control
        self.faults = control.FaultRegistry() if test_control else None
        self.received = control.ReceivedLog() if test_control else None
        self.icons = catalog.platform_icons()
        self.log = log
        self.stopping = threading.Event()
        self.routes = {}
        super().__init__((LISTEN_ADDRESS, port), StandinHandler)
        self.origin = "https://%s:%d" % (LISTEN_ADDRESS, self.server_address[1])

    def attach_service(self, service):
        """The service needs the origin, known only after binding; attach before serving."""
        self.service = service
        self.routes = self._build_routes()

    @property
    def port(self):
        return self.server_address[1]

    def get_request(self):
        sock, address = super().get_request()
        # Replies go out as soon as they are written: with Nagle's algorithm a reply's body
        # waits for the client to acknowledge its head, which a client delays by up to 40 ms.
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        # The handshake runs on the handler's thread (first read), so a slow or broken
        # client never holds up the accepting loop.
        return (
            self.tls_context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False),
            address,
        )

    def handle_error(self, request, client_address):
        failure = sys.exc_info()[1]
        if failure is None:
            return
        # The TLS reason (for example an unknown CA on the client side) helps set-up problems.
        reason = getattr(failure, "reason", None)
        self.log.write(
            "connection error: %s%s"
            % (type(failure).__name__, " (%s)" % reason if isinstance(reason, str) else "")
        )

    def _build_routes(self):
        service = self.service
        posts = {
            ACCOUNT_PREFIX + "/login": service.login,
            ACCOUNT_PREFIX + "/register": service.register,
            ACCOUNT_PREFIX + "/account": service.account,
            ACCOUNT_PREFIX + "/recover": service.recover,
            ACCOUNT_PREFIX + "/connect": service.connect,
            ACCOUNT_PREFIX + "/notifications": service.notifications,
            PLATFORM_PREFIX + "/platformsbar": service.platforms,
            PLATFORM_PREFIX + "/provision": service.provision,
            PLATFORM_PREFIX + "/update": service.update,
            PLATFORM_PREFIX + "/review": service.rating,
        }
        routes = {
            path: ("POST", lambda handler, params, fn=fn: json_response(fn(params)))
            for path, fn in posts.items()
        }
        routes[PLATFORM_PREFIX + "/ipaddress"] = (
            "POST",
            lambda handler, params: json_response(
                service.ipaddress(params, handler.client_address[0])
            ),
        )
        for page, title in catalog.WEB_PAGES.items():
            path = normalise_path(WEBSITE_PREFIX + "/" + page)
            page_body = catalog.web_page(title)
            routes[path] = (
                "GET",
                lambda handler, params, b=page_body: Response(200, b, "text/html; charset=utf-8"),
            )
        for name, png in self.icons.items():
            routes[WEBSITE_PREFIX + "/icons/" + name] = (
                "GET",
                lambda handler, params, b=png: Response(200, b, "image/png"),
            )
        return routes


class StandinHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "LumenharborStandin/1.0"
    sys_version = ""
    timeout = CONNECTION_TIMEOUT

    def handle_one_request(self):
        # Acknowledge what arrives at once: a client that writes a request's head and body
        # separately (Qt does) holds the body back until the head is acknowledged, and a delayed
        # acknowledgement costs every request on a kept-alive connection 40 ms. Linux leaves this
        # mode by itself, so it is asked for again before each request.
        if hasattr(socket, "TCP_QUICKACK"):
            try:
                self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_QUICKACK, 1)
            except OSError:
                pass
        super().handle_one_request()

    # The base class logs whole request lines, which may carry query strings; this
    # handler writes its own line per request instead.
    def log_message(self, fmt, *args):
        pass

    def log_error(self, fmt, *args):
        # Only the fixed part of the message: the arguments may echo request text.
        if fmt.startswith("code %d"):
            self.server.log.write("rejected a request with status %d" % args[0])
        elif not fmt.startswith("Request timed out"):  # idle keep-alive connections
            self.server.log.write("connection problem: %s" % fmt.split("%")[0].strip(" :("))

    def do_GET(self):
        self._dispatch("GET")

    def do_POST(self):
        self._dispatch("POST")

    # -- request handling ---------------------------------------------------------------

    def _dispatch(self, method):
        started = time.monotonic()
        raw_path, _, query = self.path.partition("?")
        path = normalise_path(raw_path)
        try:
            params = self._read_params(method, query)
            if path == CONTROL_PREFIX or path.startswith(CONTROL_PREFIX + "/"):
                response = self._control(method, path, params)
            else:
                response = self._serve(method, path, params)
        except HttpError as failure:
            response = json_response({"error": failure.message}, failure.status)
        except _Dropped:
            response = None
        except Exception as failure:  # a bug of ours: answer 500, keep serving
            self.server.log.write("internal error: %s" % type(failure).__name__)
            response = json_response({"error": "internal error"}, 500)
        if response is None:
            # Stopped while stalling, or the client vanished: drop the connection unanswered.
            self.close_connection = True
            self._log(method, path, "dropped", started)
            return
        # Logged before sending, so the line is there once the client has its answer.
        self._log(method, path, response.status, started)
        self._send(response)

    def _log(self, method, path, status, started):
        self.server.log.write(
            "%s %s %s (%d ms)"
            % (method, printable(path), status, int((time.monotonic() - started) * 1000))
        )

    def _read_params(self, method, query):
        if self.headers.get("Transfer-Encoding"):
            self.close_connection = True
            raise HttpError(411, "a Content-Length is required")
        length_text = self.headers.get("Content-Length", "0").strip() or "0"
        if not length_text.isdigit():
            self.close_connection = True
            raise HttpError(400, "bad Content-Length")
        length = int(length_text)
        if length > MAX_BODY_BYTES:
            # Read and drop a moderately large body, so the client has finished sending when
            # the answer and the close arrive (otherwise it may see a reset instead of the 413).
            self.close_connection = True
            if length <= MAX_DRAINED_BYTES:
                self._discard(length)
            raise HttpError(413, "request body too large")
        try:
            body = self.rfile.read(length) if length else b""
        except OSError:  # time-out or reset while the body was coming in
            raise _Dropped() from None
        if len(body) != length:
            self.close_connection = True
            raise HttpError(400, "incomplete request body")

        if method == "GET":
            text = query
        else:
            content_type = self.headers.get("Content-Type", "")
            if body and content_type.split(";")[0].strip().lower() != FORM_TYPE:
                raise HttpError(415, "expected " + FORM_TYPE)
            try:
                text = body.decode("utf-8")
            except UnicodeDecodeError:
                raise HttpError(400, "the body is not UTF-8") from None
        try:
            pairs = urllib.parse.parse_qsl(
                text, keep_blank_values=True, encoding="utf-8", errors="strict",
                max_num_fields=MAX_FIELDS,
            )
        except (ValueError, UnicodeDecodeError):
            raise HttpError(400, "malformed form data") from None
        return dict(pairs)

    def _discard(self, length):
        while length > 0:
            try:
                chunk = self.rfile.read(min(length, 16384))
            except OSError:
                raise _Dropped() from None
            if not chunk:
                break
            length -= len(chunk)

    def _serve(self, method, path, params):
        server = self.server
        fault = None
        if server.test_control:
            server.received.record(method, path, params, self.headers.items())
            fault = server.faults.take(path, method)
        if fault is not None:
            if fault.stall_seconds and server.stopping.wait(fault.stall_seconds):
                return None
            if fault.status is not None and not 200 <= fault.status <= 299:
                body = fault.body if fault.body is not None else b'{"error": "injected fault"}'
                return Response(fault.status, body)
            if fault.body is not None:
                return Response(fault.status or 200, fault.body)

        route = server.routes.get(path)
        if route is None:
            return json_response({"error": "not found"}, 404)
        allowed, handle = route
        if method != allowed:
            return json_response({"error": "method not allowed"}, 405, {"Allow": allowed})
        response = handle(self, params)
        if fault is not None and fault.status is not None:
            response.status = fault.status
        return response

    def _send(self, response):
        try:
            self.send_response(response.status)
            self.send_header("Content-Type", response.content_type)
            self.send_header("Content-Length", str(len(response.body)))
            self.send_header("Cache-Control", "no-store")
            self.send_header("X-Content-Type-Options", "nosniff")
            for name, value in response.headers.items():
                self.send_header(name, value)
            if self.close_connection:
                self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(response.body)
            self.wfile.flush()
        except (OSError, ssl.SSLError, socket.timeout):
            # The client gave up (for example after its own time-out during a stall).
            self.close_connection = True

    # -- test control -------------------------------------------------------------------

    def _control(self, method, path, params):
        server = self.server
        if not server.test_control:
            return json_response({"error": "not found"}, 404)
        action = path[len(CONTROL_PREFIX):]
        handlers = {
            "/fault": ("POST", self._control_fault),
            "/reset": ("POST", self._control_reset),
            "/received": ("GET", self._control_received),
            "/settings": ("POST", self._control_settings),
            "/account": ("POST", self._control_account),
            "/ratings": ("GET", lambda p: {"ratings": server.service.ratings()}),
        }
        entry = handlers.get(action)
        if entry is None:
            return json_response({"error": "not found"}, 404)
        allowed, handle = entry
        if method != allowed:
            return json_response({"error": "method not allowed"}, 405, {"Allow": allowed})
        return json_response(handle(params))

    @staticmethod
    def _int_field(params, name, default, low, high):
        text = params.get(name, "")
        if text == "":
            return default
        if not _INTEGER.fullmatch(text):
            raise HttpError(400, "%s must be an integer" % name)
        value = int(text)
        if not low <= value <= high:
            raise HttpError(400, "%s must be between %d and %d" % (name, low, high))
        return value

    @staticmethod
    def _target_path(params, required):
        path = params.get("path", "")
        if not path:
            if required:
                raise HttpError(400, "path is required")
            return None
        if not path.startswith("/"):
            raise HttpError(400, "path must start with /")
        return normalise_path(path)

    def _control_fault(self, params):
        path = self._target_path(params, required=True)
        method = params.get("method", "").upper() or None
        if method not in (None, "GET", "POST"):
            raise HttpError(400, "method must be GET or POST")
        status = self._int_field(params, "status", None, 200, 599)
        count = self._int_field(params, "count", 1, 0, 1_000_000)
        try:
            stall = float(params.get("stall_seconds", "") or 0)
        except ValueError:
            raise HttpError(400, "stall_seconds must be a number") from None
        if not 0 <= stall <= control.MAX_STALL_SECONDS:
            raise HttpError(
                400, "stall_seconds must be between 0 and %g" % control.MAX_STALL_SECONDS
            )
        body = params["body"].encode("utf-8") if "body" in params else None
        if status is None and body is None and stall == 0:
            raise HttpError(400, "a fault needs status, body or stall_seconds")
        self.server.faults.add(
            path,
            control.Fault(
                method=method,
                stall_seconds=stall,
                status=status,
                body=body,
                remaining=count or None,
            ),
        )
        return {"ok": True}

    def _control_reset(self, params):
        path = self._target_path(params, required=False)
        self.server.faults.reset(path)
        self.server.received.reset(path)
        return {"ok": True}

    def _control_received(self, params):
        path = self._target_path(params, required=False)
        limit = self._int_field(params, "limit", None, 0, control.RECEIVED_PER_PATH * 1000)
        return {"requests": self.server.received.entries(path, limit)}

    def _control_settings(self, params):
        try:
            if "upgrade" in params:
                self.server.service.set_upgrade(params["upgrade"])
            if "device_status" in params:
                self.server.service.set_device_status(params["device_status"])
        except ValueError as failure:
            raise HttpError(400, str(failure)) from None
        return {"ok": True}

    def _control_account(self, params):
        email = params.get("email", "")
        if not email:
            raise HttpError(400, "email is required")
        changes = {}
        if "name" in params:
            if not params["name"]:
                raise HttpError(400, "name must not be empty")
            changes["name"] = params["name"]
        if "expiration" in params:
            text = params["expiration"]
            if text in ("", "none"):
                changes["expires"] = None
            else:
                try:
                    changes["expires"] = catalog.parse_reply_time(text)
                except ValueError:
                    raise HttpError(400, "expiration must be yyyy-mm-dd hh:mm:ss or none") from None
        for field, column in (
            ("datalimit", "data_limit"),
            ("datautilized", "data_used"),
            ("timelimit", "time_limit"),
            ("timeutilized", "time_used"),
        ):
            if field in params:
                changes[column] = self._int_field(params, field, 0, 0, 2**53)
        if not self.server.service.set_plan(email, changes):
            raise HttpError(404, "no such account")
        return {"ok": True}
