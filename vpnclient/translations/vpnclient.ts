<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AccountModule</name>
    <message>
        <source>Please provide credentials</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot use Google Account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot use Apple Account</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ClientImpl</name>
    <message>
        <source>There is no active VPN configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection interrupted</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FeaturesModule</name>
    <message>
        <source>Version 2.x.x</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Made by Torvane Solutions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>By registering, you agree to our [Terms of Service](%settings.url_terms_of_service%) and [Privacy Policy](%settings.url_privacy_policy%)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VPNModule</name>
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
        <source>Not running</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VPNStatisticsModule</name>
    <message>
        <source>%1 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 hours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 kB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 GB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 TB</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>View</name>
    <message>
        <source>Lumenharbor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Starting…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
