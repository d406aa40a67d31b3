"""The endpoints of the account API and the platform API.

Each handler takes the form parameters of one request and returns the reply object.
Refusals (bad credentials, taken addresses, ...) are ordinary replies with an "errors"
list and HTTP status 200: the client reads error lists only from successful exchanges.
"""

import re
import threading
import time

from . import catalog, passwords, store

UPGRADE_MODES = ("none", "auto", "manual", "force-auto", "force-manual")
DEVICE_STATUSES = ("enabled", "disabled")

MIN_PASSWORD_LENGTH = 8
MAX_PASSWORD_LENGTH = 1024
MAX_EMAIL_LENGTH = 254
MAX_TEXT_LENGTH = 4096

_EMAIL_PATTERN = re.compile(r"[^@\s]+@[^@\s]+\.[^@\s.]+")
_USERNAME_PATTERN = re.compile(r"[A-Za-z0-9._-]{3,64}")
_RATING_PATTERN = re.compile(r"-?[0-9]{1,10}")


def error(code, message):
    return {"error": code, "message": message}


def errors(*entries):
    return {"errors": list(entries)}


def valid_email(text):
    return len(text) <= MAX_EMAIL_LENGTH and _EMAIL_PATTERN.fullmatch(text) is not None


class Urls:
    """Base URLs as the client sees them; the account, platform and web site bases."""

    def __init__(self, origin, account_prefix, platform_prefix, website_prefix):
        self.account = origin + account_prefix
        self.platform = origin + platform_prefix
        self.website = origin + website_prefix


class Service:
    def __init__(self, db, urls, ca_pem, upgrade="none", device_status="enabled", demo_server=None):
        self._db = db
        self._urls = urls
        self._seed_time = db.seed_time()
        self._servers = catalog.server_list(ca_pem, demo_server)
        self._servers_by_uid = {entry["configuration"]: entry for entry in self._servers}
        self._lock = threading.Lock()
        self._upgrade = upgrade
        self._device_status = device_status
        self._password_checks = passwords.RecentChecks()

    # -- settings changed by the test control --------------------------------------------

    def set_upgrade(self, mode):
        if mode not in UPGRADE_MODES:
            raise ValueError("upgrade must be one of " + ", ".join(UPGRADE_MODES))
        with self._lock:
            self._upgrade = mode

    def set_device_status(self, status):
        if status not in DEVICE_STATUSES:
            raise ValueError("device_status must be one of " + ", ".join(DEVICE_STATUSES))
        with self._lock:
            self._device_status = status
        self._db.set_all_device_status(status)

    # -- accounts -------------------------------------------------------------------------

    def ensure_demo_account(self, email, password, explicit):
        """Seeds the demo account; an explicitly configured password also resets an existing one."""
        if self._db.find_by_email(email) is None:
            created = self._db.create_account(
                email, None, passwords.hash_password(password), store.demo_plan(self._seed_time)
            )
            if created is not None:
                return
        if explicit:
            self._db.set_password_hash(email, passwords.hash_password(password))

    def _authenticate(self, params):
        """Returns (account, None) or (None, error entry)."""
        if params.get("apple_id_token") or params.get("google_id_token"):
            return None, error(
                "unsupported_sign_in", "Sign-in with Apple or Google is not available."
            )
        password = params.get("password", "")
        username = params.get("username", "")
        if username:
            account = self._db.find_by_username(username)
        else:
            email = params.get("emailaddress", "")
            if not email:
                return None, error("missing_email", "Please enter your e-mail address.")
            account = self._db.find_by_email(email)
        if not password:
            return None, error("missing_password", "Please enter your password.")
        if account is None:
            passwords.burn_time(password)
            return None, self._bad_credentials()
        if not self._password_checks.verify(password, account.password_hash):
            return None, self._bad_credentials()
        return account, None

    @staticmethod
    def _bad_credentials():
        return error("invalid_credentials", "The e-mail address or the password is not correct.")

    def _account_reply(self, account):
        plan = account.plan
        subscription = {
            "name": plan.name,
            "subscribeurl": self._urls.website + "/subscribe",
            "memberurl": self._urls.website + "/account",
            "datalimit": plan.data_limit,
            "datautilized": plan.data_used,
            "timelimit": plan.time_limit,
            "timeutilized": plan.time_used,
        }
        if plan.expires is not None:
            subscription["expiration"] = catalog.format_reply_time(plan.expires)
        reply = {}
        if account.email:
            reply["emailaddress"] = account.email
        if account.username:
            reply["username"] = account.username
        reply["subscription"] = subscription
        reply["openvpn"] = {
            "username": account.openvpn_username,
            "password": account.openvpn_password,
        }
        reply["ikev2"] = {"username": account.ikev2_username, "password": account.ikev2_password}
        return reply

    def login(self, params):
        account, failure = self._authenticate(params)
        if failure:
            return errors(failure)
        return self._account_reply(account)

    # The periodic account refresh carries the same credentials as a sign-in.
    account = login

    def register(self, params):
        email = params.get("emailaddress", "")
        username = params.get("username", "")
        password = params.get("password", "")
        referral = params.get("referral", "")
        if params.get("apple_id_token") or params.get("google_id_token"):
            return errors(
                error("unsupported_sign_in", "Sign-in with Apple or Google is not available.")
            )
        problems = []
        if not email and not username:
            problems.append(error("missing_email", "Please enter your e-mail address."))
        if email and not valid_email(email):
            problems.append(error("invalid_email", "Please enter a valid e-mail address."))
        if username and not _USERNAME_PATTERN.fullmatch(username):
            problems.append(
                error(
                    "invalid_username",
                    "A user name has 3 to 64 letters, digits, dots, dashes or underscores.",
                )
            )
        if len(password) < MIN_PASSWORD_LENGTH:
            problems.append(
                error(
                    "weak_password",
                    "The password must have at least %d characters." % MIN_PASSWORD_LENGTH,
                )
            )
        elif len(password) > MAX_PASSWORD_LENGTH:
            problems.append(error("invalid_password", "The password is too long."))
        if len(referral) > 128:
            problems.append(error("invalid_referral", "The referral code is not valid."))
        if problems:
            return errors(*problems)

        if email and self._db.find_by_email(email) is not None:
            return errors(self._email_taken())
        if username and self._db.find_by_username(username) is not None:
            return errors(self._username_taken())
        account = self._db.create_account(
            email or None,
            username or None,
            passwords.hash_password(password),
            store.member_plan(),
            referral or None,
        )
        if account is None:
            # Lost a race with a registration of the same name between check and insert.
            return errors(self._email_taken() if email else self._username_taken())
        return self._account_reply(account)

    @staticmethod
    def _email_taken():
        return error("account_exists", "An account with this e-mail address already exists.")

    @staticmethod
    def _username_taken():
        return error("account_exists", "An account with this user name already exists.")

    def recover(self, params):
        email = params.get("emailaddress", "")
        if not email:
            return errors(error("missing_email", "Please enter your e-mail address."))
        if not valid_email(email):
            return errors(error("invalid_email", "Please enter a valid e-mail address."))
        # The same answer whether or not the address has an account, so the endpoint cannot
        # be used to find out which addresses are registered. Nothing is mailed anywhere.
        return {
            "message": "If an account exists for this address, we have sent it instructions "
            "to reset the password."
        }

    # -- connect --------------------------------------------------------------------------

    def _refusal(self, code, title, message, subscribe=False):
        actions = []
        if subscribe:
            actions.append({"title": "Subscribe", "action": self._urls.website + "/subscribe"})
        actions.append({"title": "Close", "action": "close"})
        return errors({"error": code, "title": title, "message": message, "actions": actions})

    def connect(self, params):
        account, failure = self._authenticate(params)
        if failure:
            return self._refusal(failure["error"], "Sign-in failed", failure["message"])
        entry = self._servers_by_uid.get(params.get("configuration", ""))
        if entry is None:
            return self._refusal(
                "unknown_configuration", "Server unavailable", "This server is not available."
            )
        plan = account.plan
        subscribed = plan.expires is not None and plan.expires >= int(time.time())
        if not entry["showsubscriber" if subscribed else "showmember"]:
            return self._refusal(
                "subscription_required",
                "Subscription required",
                "This server is available with a subscription.",
                subscribe=True,
            )
        if plan.data_limit and plan.data_used >= plan.data_limit:
            return self._refusal(
                "data_limit", "Data limit reached", "You have used all data of your plan.",
                subscribe=True,
            )
        if plan.time_limit and plan.time_used >= plan.time_limit:
            return self._refusal(
                "time_limit", "Time limit reached", "You have used all time of your plan.",
                subscribe=True,
            )
        return {"errors": []}

    # -- service --------------------------------------------------------------------------

    def notifications(self, params):
        return {"notifications": catalog.notifications(self._seed_time, self._urls.website)}

    def platforms(self, params):
        return {"platforms": catalog.platform_links(self._urls.website)}

    def provision(self, params):
        device_id = params.get("deviceid", "")
        if not device_id or len(device_id) > 256:
            return errors(error("missing_device", "The device identifier is missing."))
        with self._lock:
            status = self._device_status
        node, status = self._db.provision(params.get("provider", ""), device_id, status)
        return {"node": node, "status": status}

    def update(self, params):
        reply = {"configurations": self._servers}
        node = params.get("node", "")
        if node:
            status = self._db.device_status(node)
            if status is not None:
                reply["status"] = status
        with self._lock:
            mode = self._upgrade
        download = self._urls.website + "/download"
        if mode == "none":
            reply["forceupgrade"] = False
            reply["upgrade"] = False
        elif mode == "auto":
            reply["upgrade"] = True
        elif mode == "manual":
            reply["upgrade"] = download
        elif mode == "force-auto":
            reply["forceupgrade"] = True
        elif mode == "force-manual":
            reply["forceupgrade"] = True
            reply["upgrade"] = download
        return reply

    def rating(self, params):
        configuration = params.get("configuration", "")
        address = params.get("ipaddress", "")
        message = params.get("message", "")
        text = params.get("rating", "")
        # Plain decimal only: int() alone would also take blanks, "+" and "_" separators.
        rating = int(text) if _RATING_PATTERN.fullmatch(text) else None
        if (
            not configuration
            or not address
            or rating is None
            or not -(2**31) <= rating < 2**31
            or max(len(configuration), len(address), len(message)) > MAX_TEXT_LENGTH
        ):
            return errors(error("invalid_rating", "The rating is not valid."))
        self._db.add_rating(
            params.get("node") or None, configuration, address, rating, message or None
        )
        return {"message": "Thank you for your feedback."}

    def ipaddress(self, params, client_address):
        return {"ipaddress": client_address}

    # -- test control ---------------------------------------------------------------------

    def ratings(self):
        return self._db.ratings()

    def set_plan(self, email, changes):
        """Applies changes (field name -> value) to the plan of an account; False if unknown."""
        account = self._db.find_by_email(email)
        if account is None:
            return False
        plan = account.plan
        fields = {
            "name": plan.name,
            "expires": plan.expires,
            "data_limit": plan.data_limit,
            "data_used": plan.data_used,
            "time_limit": plan.time_limit,
            "time_used": plan.time_used,
        }
        fields.update(changes)
        return self._db.update_plan(account.email, store.Plan(**fields))
