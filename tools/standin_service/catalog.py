"""The stand-in's fixed content: server list, notifications, platform links and web pages.

Every OpenVPN template points at 127.0.0.1: the stand-in must never lead a client to
connect anywhere but the local machine. The one exception is the demo server that
tools/demo-vpn.sh runs in a network namespace of its own on this machine, at the address it
reports.
"""

import datetime
import html

from . import icons

REPLY_TIME_FORMAT = "%Y-%m-%d %H:%M:%S"


def format_reply_time(seconds):
    """UTC text in the form the client parses for dates in replies."""
    return datetime.datetime.fromtimestamp(int(seconds), datetime.timezone.utc).strftime(
        REPLY_TIME_FORMAT
    )


def parse_reply_time(text):
    parsed = datetime.datetime.strptime(text, REPLY_TIME_FORMAT)
    return int(parsed.replace(tzinfo=datetime.timezone.utc).timestamp())


def _openvpn_template(proto, port, address="127.0.0.1"):
    lines = [
        "client",
        "dev tun",
        "proto %s" % proto,
        "remote %s %d" % (address, port),
        "nobind",
        "persist-key",
        "persist-tun",
        "remote-cert-tls server",
        "data-ciphers AES-256-GCM:AES-128-GCM",
        "auth SHA256",
        "auth-user-pass",
        "verb 3",
    ]
    return "\n".join(lines) + "\n"


def _tag(text, color):
    return {"text": text, "color": color}


def _openvpn_entry(uid, name, country, proto, port, ca_pem, member, subscriber, tags,
                   account_credentials=True, client_credentials=False, address="127.0.0.1"):
    include = {}
    if account_credentials:
        include["account"] = {"openvpn": {"username": True, "password": True}}
    if client_credentials:
        include["client"] = {"username": True, "password": True}
    settings = {"configuration": _openvpn_template(proto, port, address), "cacertificate": ca_pem}
    if include:
        settings["include"] = include
    return {
        "configuration": uid,
        "name": name,
        "country": country,
        "subscription": subscriber and not member,
        "showmember": member,
        "showsubscriber": subscriber,
        "tags": tags,
        "settings": settings,
    }


def demo_entry(demo):
    """The demo server of tools/demo-vpn.sh: a real OpenVPN server with its own throwaway CA, which
    accepts each account's own OpenVPN credentials. `demo` is the description the script prints."""
    return _openvpn_entry(
        "demo-udp-1", "Reykjavik (demo)", "IS", demo["proto"], int(demo["port"]), demo["ca"],
        True, True, [_tag("Demo", "#00897b"), _tag("Real tunnel", "#2e7d32")],
        address=demo["address"],
    )


def server_list(ca_pem, demo=None):
    """The configurations of the update reply, in display order; the demo server first, when one
    runs."""
    fast = _tag("Fast", "#2e7d32")
    premium = _tag("Premium", "#ffb300")
    return ([demo_entry(demo)] if demo else []) + [
        _openvpn_entry("ams-udp-1", "Amsterdam", "NL", "udp", 1194, ca_pem, True, True, [fast]),
        _openvpn_entry(
            "fra-tcp-1", "Frankfurt (TCP)", "DE", "tcp-client", 1195, ca_pem, True, True,
            [_tag("TCP", "steelblue")],
        ),
        _openvpn_entry("nyc-udp-1", "New York", "US", "udp", 1196, ca_pem, False, True, [premium]),
        _openvpn_entry(
            "tyo-udp-1", "Tokyo", "JP", "udp", 1197, ca_pem, False, True,
            [premium, _tag("Streaming", "#8e24aa")],
        ),
        # Authenticates with the user's own sign-in name and password instead of the
        # account's OpenVPN credentials.
        _openvpn_entry(
            "sto-udp-1", "Stockholm", "SE", "udp", 1198, ca_pem, True, True, [],
            account_credentials=False, client_credentials=True,
        ),
        {
            "configuration": "zrh-ikev2-1",
            "name": "Zurich (IKEv2)",
            "country": "CH",
            "subscription": False,
            "showmember": True,
            "showsubscriber": True,
            "tags": [_tag("IKEv2", "#546e7a")],
            "settings": {
                "address": "127.0.0.1",
                "include": {"account": {"ikev2": {"username": True, "password": True}}},
            },
        },
    ]


def notifications(seed_time, website):
    published = format_reply_time(seed_time)
    expiration = format_reply_time(seed_time + 365 * 86400)
    return [
        {
            "notification": "welcome-1",
            "title": "Welcome to Lumenharbor",
            "message": "Thanks for trying Lumenharbor. This service runs on your own machine.",
            "published": published,
            "expiration": expiration,
            "actions": [{"title": "OK", "action": "close"}],
        },
        {
            "notification": "maintenance-1",
            "title": "Scheduled maintenance",
            "message": "Some servers may be briefly unavailable during maintenance this weekend.",
            "published": published,
            "expiration": expiration,
            "actions": [
                {"title": "Details", "action": website + "/support"},
                {"title": "Close", "action": "close"},
            ],
        },
    ]


# name in URLs -> (display name, icon colour)
PLATFORMS = {
    "android": ("Lumenharbor for Android", (61, 180, 97)),
    "ios": ("Lumenharbor for iOS", (40, 120, 220)),
    "macos": ("Lumenharbor for macOS", (110, 110, 120)),
    "windows": ("Lumenharbor for Windows", (0, 120, 215)),
}


def platform_icons():
    """name.png -> PNG bytes, drawn once at start."""
    return {key + ".png": icons.make_icon(colour) for key, (_name, colour) in PLATFORMS.items()}


def platform_links(website):
    return [
        {"name": name, "icon": "%s/icons/%s.png" % (website, key), "url": "%s/%s" % (website, key)}
        for key, (name, _colour) in PLATFORMS.items()
    ]


WEB_PAGES = {
    "": "Lumenharbor",
    "recover": "Password recovery",
    "subscribe": "Subscribe",
    "account": "Your account",
    "review": "Leave a review",
    "support": "Support",
    "tos": "Terms of Service",
    "privacy": "Privacy Policy",
    "download": "Download Lumenharbor",
    "android": PLATFORMS["android"][0],
    "ios": PLATFORMS["ios"][0],
    "macos": PLATFORMS["macos"][0],
    "windows": PLATFORMS["windows"][0],
}


def web_page(title):
    escaped = html.escape(title)
    return (
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<title>%s</title></head>\n<body><h1>%s</h1>"
        "<p>This page belongs to the local Lumenharbor stand-in service.</p></body></html>\n"
        % (escaped, escaped)
    ).encode("utf-8")
