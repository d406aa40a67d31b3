<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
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
</context>
<context>
    <name>DaemonEndpoint</name>
    <message>
        <source>Configuration is invalid</source>
        <translation>Неверная конфигурация</translation>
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
    <name>ProvisionRequest</name>
    <message>
        <source>Cannot parse server response</source>
        <translation>Не удалось разобрать ответ сервера</translation>
    </message>
</context>
</TS>
