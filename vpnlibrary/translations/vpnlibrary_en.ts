<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AccountRequestVPNLayer</name>
    <message>
        <source>Cancelled connecting to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verifying account</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BaseAccountRequest</name>
    <message>
        <source>Cannot validate the account</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BaseErrorResponse</name>
    <message>
        <source>Cannot parse server response</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConnectRequest</name>
    <message>
        <source>Cannot parse server response</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConnectRequestVPNLayer</name>
    <message>
        <source>Cancelled connecting to %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DaemonConnection</name>
    <message>
        <source>Cannot connect to the local service</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected to the daemon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Protocol version %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unsupported the protocol version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The local service closed the connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The local service refused the connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The local service serves only members of the group &quot;%1&quot;. Ask an administrator to add you to it, then log out and log in again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The local service serves only root. Ask an administrator to give you access.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DaemonEndpoint</name>
    <message>
        <source>Configuration is invalid</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DaemonVPNLayer</name>
    <message>
        <source>Already connected to VPN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Configuration requires subscription</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnecting from %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancelled connecting to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnected from %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reconnecting to %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ExclusionReply</name>
    <message>
        <source>the Lumenharbor daemon is not running</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the Lumenharbor daemon did not answer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the Lumenharbor daemon&apos;s answer could not be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the program at the Lumenharbor daemon&apos;s socket is not the daemon; nothing was sent to it</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NetworkRequest</name>
    <message>
        <source>Cannot parse server response</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProviderStatusVPNLayer</name>
    <message>
        <source>Not authorized to connect to VPN service</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProvisionRequest</name>
    <message>
        <source>Cannot parse server response</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
