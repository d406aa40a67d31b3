/*
 * Decides whether a client's openvpn configuration text may be handed to openvpn. The text is
 * checked for size and well-formed Unicode and converted to UTF-8. It is then split at line feeds,
 * and each line is checked for length and control characters. Outside a block, a line is tokenized
 * as openvpn would and matched against a table of allowed directives with a check for each
 * parameter. Inside an open inline block, lines are collected until the closing tag. The first
 * failing line stops everything with a numbered reason. A passing text must also contain client or
 * tls-client and a remote, and yields exactly the accepted entries in order.
 */
#include "openvpn/OpenVPNDirectiveFilter.h"

#include "openvpn/AcceptedConfiguration.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// openvpn stops reading a line after this many tokens and drops the rest without a word, so a
// line that reaches it is refused instead.
constexpr int maximumTokens = 16;

using Check = std::function<bool(const QByteArray&)>;

// What an allowed directive may be given: a number of parameters and a check for each (the last
// check applies to any further parameters).
struct Directive {
    // Inclusive bounds on the number of parameters.
    int minimum = 0;
    int maximum = 0;
    std::vector<Check> checks;

    // The check index is clamped to the last check. With remote's {host, port, protocol}, "remote
    // a 443 udp" checks each parameter in turn, and connect-retry's single check covers both of
    // its parameters. Any directive whose maximum is above zero therefore needs at least one
    // check.
    bool accepts(const QByteArrayList& parameters) const
    {
        if (parameters.size() < minimum || parameters.size() > maximum) {
            return false;
        }
        for (int i = 0; i < parameters.size(); ++i) {
            const Check& check = checks.at(std::min<std::size_t>(static_cast<std::size_t>(i), checks.size() - 1));
            if (!check(parameters.at(i))) {
                return false;
            }
        }
        return true;
    }
};

// Anchored, so the whole value must match. The value is decoded from UTF-8, so non-ASCII
// characters never satisfy the ASCII-only classes used here.
Check matches(const char* pattern)
{
    const QRegularExpression expression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)));
    return [expression](const QByteArray& value) { return expression.match(QString::fromUtf8(value)).hasMatch(); };
}

// Exact, case-sensitive byte comparison against the listed words.
Check oneOf(std::initializer_list<const char*> words)
{
    QByteArrayList allowed;
    for (const char* word : words) {
        allowed.append(QByteArray(word));
    }
    return [allowed](const QByteArray& value) { return allowed.contains(value); };
}

// Digits only, and at most ten of them, so the parse cannot overflow. "0080" passes as 80, while
// "+1", "-1" and "1e3" are refused. For a port, "65536" is out of range.
Check number(qulonglong low, qulonglong high)
{
    return [low, high](const QByteArray& value) {
        if (value.isEmpty() || value.size() > 10) {
            return false;
        }
        for (const char c : value) {
            if (c < '0' || c > '9') {
                return false;
            }
        }
        const qulonglong parsed = value.toULongLong();
        return parsed >= low && parsed <= high;
    };
}

// Accepts a value that either check accepts, testing the first one first.
Check either(Check first, Check second)
{
    return [first = std::move(first), second = std::move(second)](
               const QByteArray& value) { return first(value) || second(value); };
}

// Any text: control characters never get this far.
Check text()
{
    // Checks emptiness only; control characters are refused by checkLine and by the per-token scan
    // in Filter::directive.
    return [](const QByteArray& value) { return !value.isEmpty(); };
}

// The largest signed 32-bit value.
constexpr qulonglong maximumCount = 0x7fffffff;

// No parameters are accepted, because the maximum is zero and the check is never reached.
Directive flag()
{
    return { 0, 0, { text() } };
}
Directive one(Check check)
{
    return { 1, 1, { std::move(check) } };
}
Directive count()
{
    return one(number(0, maximumCount));
}

const QHash<QByteArray, Directive>& allowedDirectives()
{
    // Built once, on the first call, by the immediately invoked lambda.
    static const QHash<QByteArray, Directive> directives = [] {
        // 1 to 253 characters covering names and IPv4 or IPv6 literals. The first character cannot
        // be a dot, colon or hyphen.
        const Check host = matches("[A-Za-z0-9_][A-Za-z0-9_.:-]{0,252}");
        const Check port = number(1, 65535);
        const Check protocol
            = oneOf({ "udp", "udp4", "udp6", "tcp", "tcp4", "tcp6", "tcp-client", "tcp4-client", "tcp6-client" });
        const Check algorithm = matches("[A-Za-z0-9_-]{1,64}");
        const Check algorithms = matches("[A-Za-z0-9_:-]{1,250}");
        const Check tlsList = matches("[A-Za-z0-9_:+!@=.-]{1,250}");
        const Check tlsVersion = oneOf({ "1.0", "1.1", "1.2", "1.3" });
        const Check seconds = number(0, maximumCount);

        QHash<QByteArray, Directive> d;
        // Role and the connection to the server.
        d.insert("client", flag());
        d.insert("pull", flag());
        d.insert("tls-client", flag());
        // "tun", "tap0" and "tun123" pass; "tun1234" and "tunx" are refused.
        d.insert("dev", one(matches("(tun|tap)[0-9]{0,3}")));
        d.insert("dev-type", one(oneOf({ "tun", "tap" })));
        d.insert("proto", one(protocol));
        // A host, then optionally a port, then optionally a protocol, each checked in position.
        d.insert("remote", { 1, 3, { host, port, protocol } });
        d.insert("remote-random", flag());
        d.insert("port", one(port));
        d.insert("rport", one(port));
        d.insert("nobind", flag());
        d.insert("float", flag());
        // Either the word "infinite" or a number of seconds.
        d.insert("resolv-retry", one(either(oneOf({ "infinite" }), seconds)));
        d.insert("connect-retry", { 1, 2, { seconds } });
        d.insert("connect-retry-max", count());
        d.insert("connect-timeout", one(seconds));
        d.insert("server-poll-timeout", one(seconds));
        d.insert("explicit-exit-notify", { 0, 1, { number(0, 100) } });
        d.insert("persist-key", flag());
        d.insert("persist-tun", flag());
        d.insert("persist-local-ip", flag());
        d.insert("persist-remote-ip", flag());
        // Data channel and TLS.
        d.insert("cipher", one(algorithm));
        d.insert("data-ciphers", one(algorithms));
        d.insert("data-ciphers-fallback", one(algorithm));
        d.insert("ncp-ciphers", one(algorithms));
        d.insert("auth", one(algorithm));
        d.insert("key-direction", one(oneOf({ "0", "1" })));
        // A version, optionally followed by the single word "or-highest".
        d.insert("tls-version-min", { 1, 2, { tlsVersion, oneOf({ "or-highest" }) } });
        d.insert("tls-version-max", one(tlsVersion));
        d.insert("tls-cipher", one(tlsList));
        d.insert("tls-ciphersuites", one(tlsList));
        d.insert("tls-groups", one(tlsList));
        d.insert("tls-cert-profile", one(oneOf({ "legacy", "preferred", "suiteb" })));
        d.insert("tls-timeout", one(seconds));
        d.insert("tls-exit", flag());
        d.insert("hand-window", one(seconds));
        d.insert("tran-window", one(seconds));
        d.insert("reneg-sec", { 1, 2, { seconds } });
        d.insert("reneg-bytes", count());
        d.insert("reneg-pkts", count());
        d.insert("replay-window", { 1, 2, { number(0, maximumCount) } });
        d.insert("mute-replay-warnings", flag());
        d.insert("remote-cert-tls", one(oneOf({ "server" })));
        // Between one and eight hexadecimal values, each with at most four digits.
        d.insert("remote-cert-ku", { 1, 8, { matches("[0-9A-Fa-f]{1,4}") } });
        d.insert("remote-cert-eku", one(text()));
        d.insert("verify-x509-name", { 1, 2, { text(), oneOf({ "subject", "name", "name-prefix" }) } });
        // The credentials come over the management interface, never from a file.
        d.insert("auth-user-pass", flag());
        d.insert("auth-nocache", flag());
        d.insert("push-peer-info", flag());
        // Compression framing only: compressing before encrypting leaks what the tunnel carries.
        d.insert("compress", { 0, 1, { oneOf({ "stub", "stub-v2" }) } });
        d.insert("comp-lzo", one(oneOf({ "no" })));
        d.insert("allow-compression", one(oneOf({ "no" })));
        // Liveness, buffers and sizes.
        d.insert("ping", one(seconds));
        d.insert("ping-restart", one(seconds));
        d.insert("ping-exit", one(seconds));
        d.insert("ping-timer-rem", flag());
        // Exactly two numbers.
        d.insert("keepalive", { 2, 2, { seconds } });
        d.insert("inactive", { 1, 2, { seconds } });
        d.insert("sndbuf", count());
        d.insert("rcvbuf", count());
        d.insert("fast-io", flag());
        d.insert("tun-mtu", one(number(68, 65535)));
        d.insert("fragment", one(number(68, 65535)));
        // Up to two parameters: a number in the first position and a mode word in the second.
        d.insert("mssfix", { 0, 2, { number(0, 65535), oneOf({ "mtu", "fixed" }) } });
        d.insert("mtu-disc", one(oneOf({ "no", "maybe", "yes" })));
        d.insert("txqueuelen", count());
        // Routes and what the server pushes.
        d.insert("redirect-gateway",
            { 0, 8,
                { oneOf(
                    { "local", "autolocal", "def1", "bypass-dhcp", "bypass-dns", "block-local", "ipv6", "!ipv4" }) } });
        d.insert("block-ipv6", flag());
        d.insert("route-metric", one(number(0, 255)));
        d.insert("route-delay", { 0, 2, { seconds } });
        d.insert("route-nopull", flag());
        // An action followed by any non-empty text.
        d.insert("pull-filter", { 2, 2, { oneOf({ "accept", "ignore", "reject" }), text() } });
        // An option type, then a value with the same form as a host.
        d.insert("dhcp-option", { 2, 2, { oneOf({ "DNS", "DNS6", "DOMAIN", "DOMAIN-SEARCH" }), host } });
        // Logging detail (the daemon chooses where the log goes).
        d.insert("verb", one(number(0, 11)));
        d.insert("mute", count());
        return d;
    }();
    return directives;
}

// Well-known directives that are refused, with the reason logged. Other unknown names are not
// repeated in the log: a line of key text outside its block would otherwise end up there.
const QHash<QByteArray, QString>& refusedDirectives()
{
    static const QHash<QByteArray, QString> refused = [] {
        QHash<QByteArray, QString> r;
        // Gives every listed name the shared reason; a later call would overwrite an earlier one
        // for the same name.
        const auto add = [&r](std::initializer_list<const char*> names, const QString& reason) {
            for (const char* name : names) {
                r.insert(QByteArray(name), reason);
            }
        };
        add({ "up", "down", "down-pre", "up-restart", "up-delay", "route-up", "route-pre-down", "ipchange",
                "learn-address", "tls-verify", "auth-user-pass-verify", "client-connect", "client-disconnect",
                "client-crresponse", "script-security", "setenv", "setenv-safe", "iproute", "route-noexec",
                "ifconfig-noexec" },
            QStringLiteral("runs or configures a program"));
        add({ "plugin", "engine", "providers", "pkcs11-providers", "pkcs11-id", "pkcs11-id-management",
                "pkcs11-protected-authentication", "pkcs11-private-mode", "pkcs11-cert-private", "pkcs11-pin-cache" },
            QStringLiteral("loads a plugin or library"));
        add({ "management", "management-client", "management-client-user", "management-client-group", "management-hold",
                "management-query-passwords", "management-query-proxy", "management-query-remote",
                "management-external-key", "management-external-cert", "management-forget-disconnect",
                "management-signal", "management-up-down", "management-client-auth", "management-log-cache",
                "management-client-pf", "auth-retry", "static-challenge" },
            QStringLiteral("opens or configures a management channel"));
        add({ "user", "group", "cd", "chroot", "daemon", "inetd", "mlock", "nice" },
            QStringLiteral("changes user, group, directory, root or how openvpn runs"));
        add({ "config", "ca", "cert", "key", "tls-auth", "tls-crypt", "tls-crypt-v2", "extra-certs", "pkcs12", "dh",
                "secret", "crl-verify", "capath", "askpass", "dev-node", "tmp-dir", "replay-persist",
                "http-proxy-user-pass", "tls-export-cert", "auth-gen-token-secret", "log", "log-append", "status",
                "status-version", "writepid", "syslog", "echo", "machine-readable-output", "errors-to-stderr" },
            QStringLiteral("names a file to read or write, or where openvpn logs"));
        add({ "http-proxy", "http-proxy-option", "socks-proxy", "port-share", "ignore-unknown-option", "mode", "server",
                "server-bridge", "tls-server", "lport", "local", "bind", "ifconfig", "ifconfig-ipv6", "route",
                "route-ipv6", "route-gateway", "route-ipv6-gateway", "dns", "connection" },
            QStringLiteral("is not allowed in a client configuration of this service"));
        return r;
    }();
    return refused;
}

// Inline blocks that may be given: certificate and key text.
const QByteArrayList& allowedInlineTags()
{
    // An allowed tag still needs armoured content when its block closes.
    static const QByteArrayList tags = { "ca", "cert", "key", "tls-auth", "tls-crypt", "tls-crypt-v2", "extra-certs" };
    return tags;
}

const QByteArrayList& refusedInlineTags()
{
    // These tags get a refusal that names them; any other unknown tag gets a generic one.
    static const QByteArrayList tags = { "connection", "auth-user-pass", "http-proxy-user-pass", "pkcs12", "dh",
        "secret", "crl-verify", "tls-auth-file", "up", "down", "plugin" };
    return tags;
}

// openvpn's space(): isspace() in the C locale, or the end of the line.
bool isSpace(char c)
{
    // The NUL that tokenize feeds after the last character counts as space, which is what closes
    // an unquoted token at the end of the line.
    return c == '\0' || c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isControl(char c)
{
    // C0 controls and DEL only; bytes of 0x80 and above are not treated as controls here.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

// openvpn's parse_line(), step by step: `line` holds the line with its line end. Tokens are split
// at white space, `"` and `'` quote (only `"` quoting knows backslashes), a backslash escapes a
// backslash, a `"` or white space and anything else after it is an error, and `#` or `;` where a
// token would begin starts a comment.
std::optional<QByteArrayList> tokenize(const QByteArray& line, QString& problem)
{
    enum class State { Initial, Unquoted, Quoted, SingleQuoted };
    QByteArrayList tokens;
    QByteArray token;
    State state = State::Initial;
    bool backslash = false;
    // Runs one step past the end and feeds a NUL there, as openvpn sees the string terminator.
    for (int i = 0; i <= line.size(); ++i) {
        const char in = i < line.size() ? line.at(i) : '\0';
        // Outside single quotes, a backslash is consumed and only marks the next character. Inside
        // single quotes it is an ordinary character.
        if (!backslash && in == '\\' && state != State::SingleQuoted) {
            backslash = true;
            continue;
        }
        char out = 0;
        bool done = false;
        switch (state) {
        case State::Initial:
            if (!isSpace(in)) {
                // A comment starts only where a token would begin: in "a#b" the hash stays part of
                // the token.
                if (in == ';' || in == '#') {
                    return tokens;
                }
                // An escaped quote at the start of a token begins an unquoted token that contains
                // the quote.
                if (!backslash && in == '"') {
                    state = State::Quoted;
                } else if (!backslash && in == '\'') {
                    state = State::SingleQuoted;
                } else {
                    out = in;
                    state = State::Unquoted;
                }
            }
            break;
        case State::Unquoted:
            if (!backslash && isSpace(in)) {
                done = true;
            } else {
                out = in;
            }
            break;
        case State::Quoted:
            if (!backslash && in == '"') {
                done = true;
            } else {
                out = in;
            }
            break;
        case State::SingleQuoted:
            // A single-quoted token ends at the next single quote, whatever precedes it.
            if (in == '\'') {
                done = true;
            } else {
                out = in;
            }
            break;
        }
        if (done) {
            // The token is appended even when empty, so '""' yields an empty parameter, which
            // every parameter check refuses.
            tokens.append(token);
            token.clear();
            state = State::Initial;
        }
        // For example, a backslash followed by "n" is refused, whereas an escaped backslash, quote
        // or white space is kept literally in the token.
        if (backslash && out != 0 && !(out == '\\' || out == '"' || isSpace(out))) {
            problem = QStringLiteral("a backslash escapes something other than a backslash, a quote or a space");
            return std::nullopt;
        }
        backslash = false;
        if (out != 0) {
            token.append(out);
        }
        // Checked after every character, so a line that reaches 16 tokens is refused as soon as
        // its 16th token closes.
        if (tokens.size() >= maximumTokens) {
            problem = QStringLiteral("too many parameters");
            return std::nullopt;
        }
    }
    // An opening quote with no closing quote before the end of the line.
    if (state == State::Quoted || state == State::SingleQuoted) {
        problem = QStringLiteral("a quotation is not closed");
        return std::nullopt;
    }
    // Reached only when the final NUL itself was escaped, which means the text ends with a
    // backslash and no line feed.
    if (state != State::Initial) {
        problem = QStringLiteral("the line ends inside an escape");
        return std::nullopt;
    }
    return tokens;
}

QByteArray trimmedStart(const QByteArray& line)
{
    int start = 0;
    while (start < line.size() && isSpace(line.at(start))) {
        ++start;
    }
    return line.mid(start);
}

// Certificate and key text: PEM armour (openvpn's static keys use the same form).
bool holdsArmour(const QByteArrayList& content)
{
    // Needs a BEGIN line followed by a later END line; the labels are not compared. An END line
    // without a BEGIN line before it gives false.
    bool begun = false;
    for (const QByteArray& line : content) {
        const QByteArray trimmed = trimmedStart(line);
        if (!begun && trimmed.startsWith("-----BEGIN ")) {
            begun = true;
        } else if (begun && trimmed.startsWith("-----END ")) {
            return true;
        }
    }
    return false;
}

// One line of the text: its bytes without the line feed, and the line end openvpn sees with it.
struct Line {
    QByteArray text;
    bool endsWithLineFeed = false;
};

std::optional<QString> checkLine(const Line& line)
{
    // The line feed counts toward the limit, so a final line without a feed may be one byte longer
    // than the lines above it.
    if (line.text.size() + (line.endsWithLineFeed ? 1 : 0) > OpenVPNDirectiveFilter::maximumLineBytes) {
        return QStringLiteral("the line is longer than %1 bytes").arg(OpenVPNDirectiveFilter::maximumLineBytes);
    }
    for (int i = 0; i < line.text.size(); ++i) {
        const char c = line.text.at(i);
        // Tabs may appear anywhere; a carriage return is allowed only as the last byte, as in a
        // CRLF line ending.
        if (c == '\t' || (c == '\r' && i == line.text.size() - 1)) {
            continue;
        }
        if (isControl(c)) {
            return c == '\0' ? QStringLiteral("the line holds a NUL character")
                             : QStringLiteral("the line holds a control character");
        }
        // C1 control characters, U+0080 to U+009F.
        if (static_cast<unsigned char>(c) == 0xc2 && i + 1 < line.text.size()
            && static_cast<unsigned char>(line.text.at(i + 1)) < 0xa0) {
            return QStringLiteral("the line holds a control character");
        }
    }
    return std::nullopt;
}

// Every surrogate in a pair: a lone one has no UTF-8 form and would reach openvpn as a stand-in.
bool isWellFormed(const QString& text)
{
    // A high surrogate followed by a low one is skipped as a pair. Any other surrogate is refused,
    // because it would not survive the conversion to UTF-8 unchanged.
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (text.at(i).isSurrogate()) {
            return false;
        }
    }
    return true;
}

// Used once per text: it accumulates entries, the open block, and whether client and remote were
// seen.
class Filter {
public:
    std::optional<AcceptedConfiguration> run(const QByteArray& text);
    QString refusal;

private:
    // Always returns false, so callers can write "return refuse(...)". A line number of 0 means
    // the reason concerns the whole text.
    bool refuse(int lineNumber, const QString& reason)
    {
        refusal = lineNumber > 0 ? QStringLiteral("line %1: %2").arg(lineNumber).arg(reason) : reason;
        return false;
    }
    bool directive(int lineNumber, const Line& line);
    bool blockLine(int lineNumber, const Line& line);

    // Accepted directives and closed blocks, in their order in the text.
    QList<AcceptedConfiguration::Entry> m_entries;
    // The open inline block, if any.
    QByteArray m_tag;
    QByteArrayList m_content;
    // Once set, these flags stay set for the rest of the text.
    bool m_client = false;
    bool m_remote = false;
};

std::optional<AcceptedConfiguration> Filter::run(const QByteArray& text)
{
    QByteArray rest = text;
    // A leading UTF-8 byte order mark is dropped; line numbers still start at 1.
    if (rest.startsWith("\xEF\xBB\xBF")) {
        rest.remove(0, 3);
    }
    const QByteArrayList pieces = rest.split('\n');
    for (int i = 0; i < pieces.size(); ++i) {
        const bool last = i == pieces.size() - 1;
        if (last && pieces.at(i).isEmpty()) {
            break; // the text ended with a line feed
        }
        // Every piece except the last was followed by a line feed.
        const Line line { pieces.at(i), !last };
        const int lineNumber = i + 1;
        if (const auto problem = checkLine(line)) {
            refuse(lineNumber, *problem);
            return std::nullopt;
        }
        // While a block is open, every line goes to the block instead of being read as a
        // directive.
        if (!(m_tag.isEmpty() ? directive(lineNumber, line) : blockLine(lineNumber, line))) {
            return std::nullopt;
        }
    }
    if (!m_tag.isEmpty()) {
        refuse(0, QStringLiteral("the inline block <%1> is not closed").arg(QString::fromLatin1(m_tag)));
        return std::nullopt;
    }
    if (!m_client) {
        refuse(0, QStringLiteral("the configuration is not a client configuration (no \"client\" or \"tls-client\")"));
        return std::nullopt;
    }
    if (!m_remote) {
        refuse(0, QStringLiteral("the configuration names no server (no \"remote\")"));
        return std::nullopt;
    }
    return AcceptedConfiguration(m_entries);
}

bool Filter::directive(int lineNumber, const Line& line)
{
    QString problem;
    // The line feed is restored so tokenize sees the line as openvpn does. A trailing backslash
    // then escapes the feed into the token.
    const auto tokens = tokenize(line.text + (line.endsWithLineFeed ? "\n" : ""), problem);
    if (!tokens) {
        return refuse(lineNumber, problem);
    }
    if (tokens->isEmpty()) {
        return true; // blank or comment
    }
    // An escaped tab or line feed ends up inside a token and is refused here.
    for (const QByteArray& token : *tokens) {
        for (const char c : token) {
            if (isControl(c)) {
                return refuse(lineNumber, QStringLiteral("a parameter holds a control character"));
            }
        }
    }
    QByteArray name = tokens->first();
    // "--client" and "client" are looked up under the same name.
    if (name.startsWith("--")) {
        name.remove(0, 2);
    }
    // Only a lone token in angle brackets opens or closes a block. "<ca> x" falls through and is
    // refused as an unknown directive.
    if (tokens->size() == 1 && name.size() >= 2 && name.startsWith('<') && name.endsWith('>')) {
        const QByteArray tag = name.mid(1, name.size() - 2);
        if (allowedInlineTags().contains(tag)) {
            // Opening a tag starts with empty content.
            m_tag = tag;
            m_content.clear();
            return true;
        }
        // For example, "</ca>" when no block is open.
        if (tag.startsWith('/')) {
            return refuse(lineNumber, QStringLiteral("a closing tag without its opening tag"));
        }
        if (refusedInlineTags().contains(tag)) {
            return refuse(
                lineNumber, QStringLiteral("the inline block <%1> is not allowed").arg(QString::fromLatin1(tag)));
        }
        return refuse(lineNumber, QStringLiteral("an unknown inline block"));
    }
    const QByteArrayList parameters = tokens->mid(1);
    // Exact, case-sensitive lookup on the name once any "--" is removed.
    const auto allowed = allowedDirectives().constFind(name);
    if (allowed == allowedDirectives().constEnd()) {
        const auto refused = refusedDirectives().constFind(name);
        if (refused != refusedDirectives().constEnd()) {
            return refuse(lineNumber, QStringLiteral("\"%1\" %2").arg(QString::fromLatin1(name), *refused));
        }
        return refuse(lineNumber, QStringLiteral("an unknown directive"));
    }
    if (!allowed->accepts(parameters)) {
        // auth-user-pass is accepted only bare; a parameter would name a file of credentials.
        if (name == "auth-user-pass") {
            return refuse(lineNumber, QStringLiteral("\"auth-user-pass\" names a file to read"));
        }
        return refuse(
            lineNumber, QStringLiteral("the parameters of \"%1\" are not allowed").arg(QString::fromLatin1(name)));
    }
    OpenVPNDirective accepted { name, parameters };
    // Quoting can lengthen a line, through added quotes and backslashes, beyond what checkLine
    // measured. The +1 is the line feed that text() appends.
    if (accepted.line().size() + 1 > OpenVPNDirectiveFilter::maximumLineBytes) {
        return refuse(lineNumber, QStringLiteral("the line is too long once quoted"));
    }
    m_entries << std::move(accepted);
    m_client = m_client || name == "client" || name == "tls-client";
    m_remote = m_remote || name == "remote";
    return true;
}

bool Filter::blockLine(int lineNumber, const Line& line)
{
    // openvpn ends a block at the first line that starts, after white space, with the closing tag,
    // and ignores whatever follows the tag on that line.
    const QByteArray closing = "</" + m_tag + '>';
    const QByteArray trimmed = trimmedStart(line.text);
    if (!trimmed.startsWith(closing)) {
        // A trailing carriage return is removed, so a block with CRLF endings is stored as plain
        // lines.
        m_content.append(line.text.endsWith('\r') ? line.text.chopped(1) : line.text);
        return true;
    }
    // Only white space may follow the tag: "</ca>\r" passes, while "</ca> x" is refused.
    if (!trimmedStart(trimmed.mid(closing.size())).isEmpty()) {
        return refuse(lineNumber, QStringLiteral("text after the closing tag </%1>").arg(QString::fromLatin1(m_tag)));
    }
    if (!holdsArmour(m_content)) {
        return refuse(lineNumber,
            QStringLiteral("the inline block <%1> holds no certificate or key").arg(QString::fromLatin1(m_tag)));
    }
    // The block is stored and the state is cleared, so directive lines can follow.
    m_entries << OpenVPNInlineBlock { m_tag, m_content };
    m_tag.clear();
    m_content.clear();
    return true;
}

} // namespace

std::optional<AcceptedConfiguration> OpenVPNDirectiveFilter::filter(const QString& configuration, QString* refusal)
{
    // A null refusal pointer receives nothing; the result is still empty.
    const auto refuse = [refusal](const QString& reason) -> std::optional<AcceptedConfiguration> {
        if (refusal) {
            *refusal = reason;
        }
        return std::nullopt;
    };
    // Each UTF-16 unit becomes at least one UTF-8 byte, so too many units already means too many
    // bytes, without converting first.
    if (configuration.size() > maximumTextBytes) {
        return refuse(QStringLiteral("the configuration is longer than %1 bytes").arg(maximumTextBytes));
    }
    if (!isWellFormed(configuration)) {
        return refuse(QStringLiteral("the configuration is not valid Unicode text"));
    }
    const QByteArray text = configuration.toUtf8();
    // Multi-byte characters can push the converted text over the limit: 1000 "é" characters make
    // 2000 bytes.
    if (text.size() > maximumTextBytes) {
        return refuse(QStringLiteral("the configuration is longer than %1 bytes").arg(maximumTextBytes));
    }
    Filter filter;
    const auto output = filter.run(text);
    if (!output) {
        // The reason comes from whichever step in the run refused the text.
        return refuse(filter.refusal);
    }
    return output;
}
