<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>AccountRequestVPNLayer</name>
    <message>
        <source>Cancelled connecting to %1</source>
        <translation>Подключение к %1 отменено</translation>
    </message>
    <message>
        <source>Verifying account</source>
        <translation>Проверка учётной записи</translation>
    </message>
</context>
<context>
    <name>BaseAccountRequest</name>
    <message>
        <source>Cannot validate the account</source>
        <translation>Не удалось проверить учётную запись</translation>
    </message>
</context>
<context>
    <name>BaseErrorResponse</name>
    <message>
        <source>Cannot parse server response</source>
        <translation>Не удалось разобрать ответ сервера</translation>
    </message>
</context>
<context>
    <name>ConnectRequest</name>
    <message>
        <source>Cannot parse server response</source>
        <translation>Не удалось разобрать ответ сервера</translation>
    </message>
</context>
<context>
    <name>ConnectRequestVPNLayer</name>
    <message>
        <source>Cancelled connecting to %1</source>
        <translation>Подключение к %1 отменено</translation>
    </message>
</context>
<context>
    <name>DaemonConnection</name>
    <message>
        <source>Cannot connect to the local service</source>
        <translation>Не удалось подключиться к локальной службе</translation>
    </message>
    <message>
        <source>Connected to the daemon</source>
        <translation>Подключено к службе</translation>
    </message>
    <message>
        <source>Protocol version %1</source>
        <translation>Версия протокола %1</translation>
    </message>
    <message>
        <source>Unsupported the protocol version</source>
        <translation>Неподдерживаемая версия протокола</translation>
    </message>
    <message>
        <source>The local service closed the connection</source>
        <translation>Локальная служба закрыла соединение</translation>
    </message>
    <message>
        <source>The local service refused the connection</source>
        <translation>Локальная служба отклонила соединение</translation>
    </message>
    <message>
        <source>The local service serves only members of the group &quot;%1&quot;. Ask an administrator to add you to it, then log out and log in again.</source>
        <translation>Локальная служба обслуживает только участников группы «%1». Попросите администратора добавить вас в неё, затем выйдите из системы и войдите снова.</translation>
    </message>
    <message>
        <source>The local service serves only root. Ask an administrator to give you access.</source>
        <translation>Локальная служба обслуживает только root. Попросите администратора предоставить вам доступ.</translation>
    </message>
</context>
<context>
    <name>DaemonEndpoint</name>
    <message>
        <source>Configuration is invalid</source>
        <translation>Неверная конфигурация</translation>
    </message>
</context>
<context>
    <name>DaemonVPNLayer</name>
    <message>
        <source>Already connected to VPN</source>
        <translation>VPN уже подключён</translation>
    </message>
    <message>
        <source>Configuration requires subscription</source>
        <translation>Для этой конфигурации нужна подписка</translation>
    </message>
    <message>
        <source>Connecting to %1</source>
        <translation>Подключение к %1</translation>
    </message>
    <message>
        <source>Connected to %1</source>
        <translation>Подключено к %1</translation>
    </message>
    <message>
        <source>Disconnecting from %1</source>
        <translation>Отключение от %1</translation>
    </message>
    <message>
        <source>Cancelled connecting to %1</source>
        <translation>Подключение к %1 отменено</translation>
    </message>
    <message>
        <source>Disconnected from %1</source>
        <translation>Отключено от %1</translation>
    </message>
    <message>
        <source>Reconnecting to %1</source>
        <translation>Переподключение к %1</translation>
    </message>
</context>
<context>
    <name>ExclusionReply</name>
    <message>
        <source>the Lumenharbor daemon is not running</source>
        <translation>служба Lumenharbor не запущена</translation>
    </message>
    <message>
        <source>the Lumenharbor daemon did not answer</source>
        <translation>служба Lumenharbor не ответила</translation>
    </message>
    <message>
        <source>the Lumenharbor daemon&apos;s answer could not be read</source>
        <translation>не удалось прочитать ответ службы Lumenharbor</translation>
    </message>
    <message>
        <source>the program at the Lumenharbor daemon&apos;s socket is not the daemon; nothing was sent to it</source>
        <translation>программа на сокете службы Lumenharbor — не сама служба; ей ничего не отправлено</translation>
    </message>
</context>
<context>
    <name>NetworkRequest</name>
    <message>
        <source>Cannot parse server response</source>
        <translation>Не удалось разобрать ответ сервера</translation>
    </message>
</context>
<context>
    <name>ProviderStatusVPNLayer</name>
    <message>
        <source>Not authorized to connect to VPN service</source>
        <translation>Нет прав на подключение к службе VPN</translation>
    </message>
</context>
<context>
    <name>ProvisionRequest</name>
    <message>
        <source>Cannot parse server response</source>
        <translation>Не удалось разобрать ответ сервера</translation>
    </message>
</context>
</TS>
