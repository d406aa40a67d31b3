<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>AccountModule</name>
    <message>
        <source>Please provide credentials</source>
        <translation>Укажите адрес электронной почты и пароль</translation>
    </message>
    <message>
        <source>Cannot use Google Account</source>
        <translation>Вход через аккаунт Google недоступен</translation>
    </message>
    <message>
        <source>Cannot use Apple Account</source>
        <translation>Вход через Apple ID недоступен</translation>
    </message>
</context>
<context>
    <name>ClientImpl</name>
    <message>
        <source>There is no active VPN configuration</source>
        <translation>Нет доступной конфигурации VPN</translation>
    </message>
    <message>
        <source>Connection interrupted</source>
        <translation>Соединение прервано</translation>
    </message>
</context>
<context>
    <name>FeaturesModule</name>
    <message>
        <source>Version 2.x.x</source>
        <translation>Версия 2.21.0</translation>
    </message>
    <message>
        <source>Made by Torvane Solutions</source>
        <translation>Разработчик: Torvane Solutions</translation>
    </message>
    <message>
        <source>By registering, you agree to our [Terms of Service](%settings.url_terms_of_service%) and [Privacy Policy](%settings.url_privacy_policy%)</source>
        <translation>Регистрируясь, вы принимаете [Условия использования](%settings.url_terms_of_service%) и [Политику конфиденциальности](%settings.url_privacy_policy%)</translation>
    </message>
</context>
<context>
    <name>VPNModule</name>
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
        <source>Not running</source>
        <translation>Не подключено</translation>
    </message>
</context>
<context>
    <name>VPNStatisticsModule</name>
    <message>
        <source>%1 minutes</source>
        <translation>%1 мин</translation>
    </message>
    <message>
        <source>%1 hours</source>
        <translation>%1 ч</translation>
    </message>
    <message>
        <source>%1 B</source>
        <translation>%1 Б</translation>
    </message>
    <message>
        <source>%1 kB</source>
        <translation>%1 КБ</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 МБ</translation>
    </message>
    <message>
        <source>%1 GB</source>
        <translation>%1 ГБ</translation>
    </message>
    <message>
        <source>%1 TB</source>
        <translation>%1 ТБ</translation>
    </message>
</context>
<context>
    <name>View</name>
    <message>
        <source>Lumenharbor</source>
        <translation>Lumenharbor</translation>
    </message>
    <message>
        <source>Starting…</source>
        <translation>Запуск…</translation>
    </message>
</context>
</TS>
