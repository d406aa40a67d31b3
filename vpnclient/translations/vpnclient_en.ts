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
    <name>AnotherUserNotice</name>
    <message>
        <source>Lumenharbor is already running for another user</source>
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
    <name>CommandLine</name>
    <message>
        <source>Print the connection status; exit with 0 when connected, 3 when not, 1 when Lumenharbor is not running.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect to the selected server, or to the server named; start Lumenharbor in the tray when it is not running.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnect.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>List the servers of the account; the selected one is marked with *.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start in the tray without showing the window.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lumenharbor VPN client</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server to connect to, with --connect.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unexpected argument: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allow local network access beside the tunnel (on) or not (off); prints the new state.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--allow-lan takes on or off, not &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Run a command, and everything it starts, outside the tunnel; exit with its status. Everything after --exclude is the command and its arguments.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>List your applications that run outside the tunnel.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Give only one of --status, --connect, --disconnect, --list, --allow-lan, --exclude and --excluded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--exclude needs the command to run</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CommandOutput</name>
    <message>
        <source>Try &quot;%1 --help&quot; for the options.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try &quot;%1 --list&quot; for the servers.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No servers are known yet; sign in first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lumenharbor is not running</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lumenharbor could not be started</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lumenharbor is running for another user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Another user&apos;s program listens at %1, where Lumenharbor expects its own; nothing was sent to it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lumenharbor refused the command</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lumenharbor did not answer in time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No applications run outside the tunnel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConnectAttempt</name>
    <message>
        <source>The connection to %1 did not come up in time</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ErrorBar</name>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ExcludedLaunch</name>
    <message>
        <source>cannot run %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FeaturesModule</name>
    <message>
        <source>Version 2.x.x</source>
        <translation>Version 2.21.0</translation>
    </message>
    <message>
        <source>Made by Torvane Solutions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>By registering, you agree to our [Terms of Service](%settings.url_terms_of_service%) and [Privacy Policy](%settings.url_privacy_policy%)</source>
        <translation>By registering, you agree to our [Terms of Service](https://lumenharbor.com/tos) and [Privacy Policy](https://lumenharbor.com/privacy)</translation>
    </message>
</context>
<context>
    <name>InstanceCommandHandler</name>
    <message>
        <source>Not signed in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign in to Lumenharbor first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no server named &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no server to connect to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The connection did not end in time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Local network access is on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Local network access is off</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LoadingIndicator</name>
    <message>
        <source>Loading</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Localization</name>
    <message>
        <source>Review the Application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>If you love our application, please take a moment to leave a review on a website</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An upgrade is available and the VPN connection will be disconnected.  Do you want to upgrade now?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An upgrade is available.  Do you want to open the website to download new version?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your application version is outdated.  Please upgrade the application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VPN Kill Switch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The VPN kill switch starts monitoring your VPN connection.  If there is a problem with your VPN connection, the VPN kill switch will stop any network activity until VPN connection will not be established again or you will not disable the feature.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password recovery</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VPN Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not running</source>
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
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not authorized to connect to VPN service</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Review</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Later</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UPGRADE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CLOSE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SUPPORT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No access to the VPN service</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reconnecting to %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ScreenHeader</name>
    <message>
        <source>Back</source>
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
    <message>
        <source>Reconnecting to %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VPNStatisticsModule</name>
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
    <message numerus="yes">
        <source>%n minute(s)</source>
        <translation>
            <numerusform>%n minute</numerusform>
            <numerusform>%n minutes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n hour(s)</source>
        <translation>
            <numerusform>%n hour</numerusform>
            <numerusform>%n hours</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>View</name>
    <message>
        <source>Lumenharbor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TERMS OF SERVICE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PRIVACY POLICY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SUPPORT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subscription</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subscription expiration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection time limit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data transfer limit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MANAGE ACCOUNT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SUBSCRIBE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VPN KILLSWITCH</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CONNECTION LOG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ABOUT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LOGOUT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect to…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undefined</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Offer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Login</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Username</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Username or Email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LOGIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FORGOT PASSWORD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign in with Apple</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign in with Google</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recover</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RECOVER</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Registration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Referral (optional)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>REGISTER</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign up with Apple</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign up with Google</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Protect your privacy with a VPN tunnel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VPN Service encrypts your connection and provides you with an anonymous IP to protect your privacy.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnect from %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rate the connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>How was the connection quality?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Good</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bad</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tell us more</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Submit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RENEW SUBSCRIPTION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allow local network access</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Applications outside the tunnel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Process %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>End exclusion</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No applications run outside the tunnel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start one with:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
