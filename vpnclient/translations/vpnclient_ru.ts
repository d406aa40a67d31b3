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
    <name>AnotherUserNotice</name>
    <message>
        <source>Lumenharbor is already running for another user</source>
        <translation>Lumenharbor уже запущен другим пользователем</translation>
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
    <name>CommandLine</name>
    <message>
        <source>Print the connection status; exit with 0 when connected, 3 when not, 1 when Lumenharbor is not running.</source>
        <translation>Показать состояние подключения; код выхода 0 — подключено, 3 — не подключено, 1 — Lumenharbor не запущен.</translation>
    </message>
    <message>
        <source>Connect to the selected server, or to the server named; start Lumenharbor in the tray when it is not running.</source>
        <translation>Подключиться к выбранному серверу или к указанному; если Lumenharbor не запущен, запустить его в трее.</translation>
    </message>
    <message>
        <source>Disconnect.</source>
        <translation>Отключиться.</translation>
    </message>
    <message>
        <source>List the servers of the account; the selected one is marked with *.</source>
        <translation>Показать серверы учётной записи; выбранный отмечен *.</translation>
    </message>
    <message>
        <source>Start in the tray without showing the window.</source>
        <translation>Запуститься в трее, не показывая окно.</translation>
    </message>
    <message>
        <source>Lumenharbor VPN client</source>
        <translation>VPN-клиент Lumenharbor</translation>
    </message>
    <message>
        <source>The server to connect to, with --connect.</source>
        <translation>Сервер для подключения (с --connect).</translation>
    </message>
    <message>
        <source>Unexpected argument: %1</source>
        <translation>Лишний аргумент: %1</translation>
    </message>
    <message>
        <source>Allow local network access beside the tunnel (on) or not (off); prints the new state.</source>
        <translation>Разрешить доступ к локальной сети в обход туннеля (on) или запретить его (off); выводит новое состояние.</translation>
    </message>
    <message>
        <source>--allow-lan takes on or off, not &quot;%1&quot;</source>
        <translation>--allow-lan принимает только on или off, а не «%1»</translation>
    </message>
    <message>
        <source>Run a command, and everything it starts, outside the tunnel; exit with its status. Everything after --exclude is the command and its arguments.</source>
        <translation>Запустить команду и всё, что она запустит, вне туннеля; завершиться с её кодом выхода. Всё, что следует после --exclude, — команда и её аргументы.</translation>
    </message>
    <message>
        <source>List your applications that run outside the tunnel.</source>
        <translation>Показать ваши приложения, работающие вне туннеля.</translation>
    </message>
    <message>
        <source>Give only one of --status, --connect, --disconnect, --list, --allow-lan, --exclude and --excluded.</source>
        <translation>Укажите только один из параметров --status, --connect, --disconnect, --list, --allow-lan, --exclude и --excluded.</translation>
    </message>
    <message>
        <source>--exclude needs the command to run</source>
        <translation>после --exclude нужно указать команду для запуска</translation>
    </message>
</context>
<context>
    <name>CommandOutput</name>
    <message>
        <source>Try &quot;%1 --help&quot; for the options.</source>
        <translation>Параметры: «%1 --help».</translation>
    </message>
    <message>
        <source>Try &quot;%1 --list&quot; for the servers.</source>
        <translation>Список серверов: «%1 --list».</translation>
    </message>
    <message>
        <source>No servers are known yet; sign in first</source>
        <translation>Серверы пока неизвестны; сначала войдите</translation>
    </message>
    <message>
        <source>Lumenharbor is not running</source>
        <translation>Lumenharbor не запущен</translation>
    </message>
    <message>
        <source>Lumenharbor could not be started</source>
        <translation>Не удалось запустить Lumenharbor</translation>
    </message>
    <message>
        <source>Lumenharbor is running for another user</source>
        <translation>Lumenharbor запущен другим пользователем</translation>
    </message>
    <message>
        <source>Another user&apos;s program listens at %1, where Lumenharbor expects its own; nothing was sent to it</source>
        <translation>Программа другого пользователя слушает %1, где Lumenharbor ожидает свою; ей ничего не отправлено</translation>
    </message>
    <message>
        <source>Lumenharbor refused the command</source>
        <translation>Lumenharbor отклонил команду</translation>
    </message>
    <message>
        <source>Lumenharbor did not answer in time</source>
        <translation>Lumenharbor не ответил вовремя</translation>
    </message>
    <message>
        <source>No applications run outside the tunnel</source>
        <translation>Вне туннеля не работает ни одно приложение</translation>
    </message>
</context>
<context>
    <name>ConnectAttempt</name>
    <message>
        <source>The connection to %1 did not come up in time</source>
        <translation>Подключение к %1 не установлено вовремя</translation>
    </message>
</context>
<context>
    <name>ErrorBar</name>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
</context>
<context>
    <name>ExcludedLaunch</name>
    <message>
        <source>cannot run %1: %2</source>
        <translation>не удаётся запустить %1: %2</translation>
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
    <name>InstanceCommandHandler</name>
    <message>
        <source>Not signed in</source>
        <translation>Вход не выполнен</translation>
    </message>
    <message>
        <source>Sign in to Lumenharbor first</source>
        <translation>Сначала войдите в Lumenharbor</translation>
    </message>
    <message>
        <source>There is no server named &quot;%1&quot;</source>
        <translation>Нет сервера с именем «%1»</translation>
    </message>
    <message>
        <source>There is no server to connect to</source>
        <translation>Нет сервера для подключения</translation>
    </message>
    <message>
        <source>The connection did not end in time</source>
        <translation>Подключение не завершилось вовремя</translation>
    </message>
    <message>
        <source>Local network access is on</source>
        <translation>Доступ к локальной сети включён</translation>
    </message>
    <message>
        <source>Local network access is off</source>
        <translation>Доступ к локальной сети выключен</translation>
    </message>
</context>
<context>
    <name>LoadingIndicator</name>
    <message>
        <source>Loading</source>
        <translation>Загрузка</translation>
    </message>
</context>
<context>
    <name>Localization</name>
    <message>
        <source>Review the Application</source>
        <translation>Оцените приложение</translation>
    </message>
    <message>
        <source>If you love our application, please take a moment to leave a review on a website</source>
        <translation>Если вам нравится наше приложение, пожалуйста, найдите минутку и оставьте отзыв на сайте</translation>
    </message>
    <message>
        <source>New version</source>
        <translation>Новая версия</translation>
    </message>
    <message>
        <source>An upgrade is available and the VPN connection will be disconnected.  Do you want to upgrade now?</source>
        <translation>Доступно обновление, и VPN-соединение будет разорвано.  Обновить сейчас?</translation>
    </message>
    <message>
        <source>An upgrade is available.  Do you want to open the website to download new version?</source>
        <translation>Доступно обновление.  Открыть сайт, чтобы скачать новую версию?</translation>
    </message>
    <message>
        <source>Your application version is outdated.  Please upgrade the application</source>
        <translation>Версия вашего приложения устарела.  Пожалуйста, обновите приложение</translation>
    </message>
    <message>
        <source>VPN Kill Switch</source>
        <translation>Аварийное отключение VPN</translation>
    </message>
    <message>
        <source>The VPN kill switch starts monitoring your VPN connection.  If there is a problem with your VPN connection, the VPN kill switch will stop any network activity until VPN connection will not be established again or you will not disable the feature.</source>
        <translation>Аварийное отключение VPN начинает следить за VPN-соединением.  Если с VPN-соединением возникнет проблема, аварийное отключение остановит весь сетевой обмен, пока VPN-соединение не будет восстановлено или пока вы не отключите эту функцию.</translation>
    </message>
    <message>
        <source>Password recovery</source>
        <translation>Восстановление пароля</translation>
    </message>
    <message>
        <source>VPN Status</source>
        <translation>Состояние VPN</translation>
    </message>
    <message>
        <source>Not running</source>
        <translation>Не подключено</translation>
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
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>Not authorized to connect to VPN service</source>
        <translation>Нет разрешения на подключение к VPN-сервису</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>Review</source>
        <translation>Оставить отзыв</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Позже</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>UPGRADE</source>
        <translation>ОБНОВИТЬ</translation>
    </message>
    <message>
        <source>CLOSE</source>
        <translation>ЗАКРЫТЬ</translation>
    </message>
    <message>
        <source>SUPPORT</source>
        <translation>ПОДДЕРЖКА</translation>
    </message>
    <message>
        <source>No access to the VPN service</source>
        <translation>Нет доступа к службе VPN</translation>
    </message>
    <message>
        <source>Reconnecting to %1</source>
        <translation>Переподключение к %1</translation>
    </message>
</context>
<context>
    <name>ScreenHeader</name>
    <message>
        <source>Back</source>
        <translation>Назад</translation>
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
    <message>
        <source>Reconnecting to %1</source>
        <translation>Переподключение к %1</translation>
    </message>
</context>
<context>
    <name>VPNStatisticsModule</name>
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
    <message numerus="yes">
        <source>%n minute(s)</source>
        <translation>
            <numerusform>%n минута</numerusform>
            <numerusform>%n минуты</numerusform>
            <numerusform>%n минут</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n hour(s)</source>
        <translation>
            <numerusform>%n час</numerusform>
            <numerusform>%n часа</numerusform>
            <numerusform>%n часов</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>View</name>
    <message>
        <source>Lumenharbor</source>
        <translation>Lumenharbor</translation>
    </message>
    <message>
        <source>About</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>TERMS OF SERVICE</source>
        <translation>УСЛОВИЯ ИСПОЛЬЗОВАНИЯ</translation>
    </message>
    <message>
        <source>PRIVACY POLICY</source>
        <translation>ПОЛИТИКА КОНФИДЕНЦИАЛЬНОСТИ</translation>
    </message>
    <message>
        <source>SUPPORT</source>
        <translation>ПОДДЕРЖКА</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>Учётная запись</translation>
    </message>
    <message>
        <source>Subscription</source>
        <translation>Подписка</translation>
    </message>
    <message>
        <source>Subscription expiration</source>
        <translation>Подписка действует до</translation>
    </message>
    <message>
        <source>Connection time limit</source>
        <translation>Лимит времени подключения</translation>
    </message>
    <message>
        <source>Data transfer limit</source>
        <translation>Лимит трафика</translation>
    </message>
    <message>
        <source>MANAGE ACCOUNT</source>
        <translation>УПРАВЛЕНИЕ УЧЁТНОЙ ЗАПИСЬЮ</translation>
    </message>
    <message>
        <source>SUBSCRIBE</source>
        <translation>ОФОРМИТЬ ПОДПИСКУ</translation>
    </message>
    <message>
        <source>VPN KILLSWITCH</source>
        <translation>АВАРИЙНОЕ ОТКЛЮЧЕНИЕ VPN</translation>
    </message>
    <message>
        <source>CONNECTION LOG</source>
        <translation>ЖУРНАЛ ПОДКЛЮЧЕНИЙ</translation>
    </message>
    <message>
        <source>ABOUT</source>
        <translation>О ПРОГРАММЕ</translation>
    </message>
    <message>
        <source>LOGOUT</source>
        <translation>ВЫЙТИ</translation>
    </message>
    <message>
        <source>Connect to…</source>
        <translation>Подключиться к…</translation>
    </message>
    <message>
        <source>Undefined</source>
        <translation>Не указано</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Подключиться</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Отключиться</translation>
    </message>
    <message>
        <source>Offer</source>
        <translation>Предложение</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Вход</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Имя пользователя</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>Эл. почта</translation>
    </message>
    <message>
        <source>Username or Email</source>
        <translation>Имя пользователя или эл. почта</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Пароль</translation>
    </message>
    <message>
        <source>LOGIN</source>
        <translation>ВОЙТИ</translation>
    </message>
    <message>
        <source>FORGOT PASSWORD</source>
        <translation>ЗАБЫЛИ ПАРОЛЬ</translation>
    </message>
    <message>
        <source>Sign in with Apple</source>
        <translation>Войти через Apple</translation>
    </message>
    <message>
        <source>Sign in with Google</source>
        <translation>Войти через Google</translation>
    </message>
    <message>
        <source>Connection log</source>
        <translation>Журнал подключений</translation>
    </message>
    <message>
        <source>Recover</source>
        <translation>Восстановление</translation>
    </message>
    <message>
        <source>RECOVER</source>
        <translation>ВОССТАНОВИТЬ</translation>
    </message>
    <message>
        <source>Registration</source>
        <translation>Регистрация</translation>
    </message>
    <message>
        <source>Referral (optional)</source>
        <translation>Реферальный код (необязательно)</translation>
    </message>
    <message>
        <source>REGISTER</source>
        <translation>ЗАРЕГИСТРИРОВАТЬСЯ</translation>
    </message>
    <message>
        <source>Sign up with Apple</source>
        <translation>Регистрация через Apple</translation>
    </message>
    <message>
        <source>Sign up with Google</source>
        <translation>Регистрация через Google</translation>
    </message>
    <message>
        <source>Protect your privacy with a VPN tunnel</source>
        <translation>Защитите свою конфиденциальность с помощью VPN-туннеля</translation>
    </message>
    <message>
        <source>VPN Service encrypts your connection and provides you with an anonymous IP to protect your privacy.</source>
        <translation>VPN-сервис шифрует ваше соединение и предоставляет анонимный IP-адрес, чтобы защитить вашу конфиденциальность.</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Свернуть</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Connect to %1</source>
        <translation>Подключиться к %1</translation>
    </message>
    <message>
        <source>Disconnect from %1</source>
        <translation>Отключиться от %1</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Показать</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Скрыть</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>Rate the connection</source>
        <translation>Оцените подключение</translation>
    </message>
    <message>
        <source>How was the connection quality?</source>
        <translation>Каким было качество подключения?</translation>
    </message>
    <message>
        <source>Good</source>
        <translation>Хорошо</translation>
    </message>
    <message>
        <source>Bad</source>
        <translation>Плохо</translation>
    </message>
    <message>
        <source>Tell us more</source>
        <translation>Расскажите подробнее</translation>
    </message>
    <message>
        <source>Submit</source>
        <translation>Отправить</translation>
    </message>
    <message>
        <source>RENEW SUBSCRIPTION</source>
        <translation>ПРОДЛИТЬ ПОДПИСКУ</translation>
    </message>
    <message>
        <source>Allow local network access</source>
        <translation>Разрешить доступ к локальной сети</translation>
    </message>
    <message>
        <source>Applications outside the tunnel</source>
        <translation>Приложения вне туннеля</translation>
    </message>
    <message>
        <source>Process %1</source>
        <translation>Процесс %1</translation>
    </message>
    <message>
        <source>End exclusion</source>
        <translation>Вернуть в туннель</translation>
    </message>
    <message>
        <source>No applications run outside the tunnel</source>
        <translation>Вне туннеля не работает ни одно приложение</translation>
    </message>
    <message>
        <source>Start one with:</source>
        <translation>Запустить приложение вне туннеля:</translation>
    </message>
</context>
</TS>
