# Build-time identity and service endpoints. The provider identifier is also the key material of the
# stored records and the daemon frames, so it lives here rather than as a literal in code.
set(LUMENHARBOR_PROVIDER_ID "7c41e09b3a5d28f6e013" CACHE STRING "Provider identifier (20 lower-case hex characters)")
set(LUMENHARBOR_ACCOUNT_API_URL "https://api.lumenharbor.com/account" CACHE STRING "Account API base URL")
set(LUMENHARBOR_PLATFORM_API_URL "https://api.lumenharbor.com/platform" CACHE STRING "Platform API base URL")
set(LUMENHARBOR_WEBSITE_URL "https://lumenharbor.com" CACHE STRING "Product web site base URL")
set(LUMENHARBOR_ORGANIZATION_DOMAIN "lumenharbor.com" CACHE STRING "Organisation domain")
set(LUMENHARBOR_DAEMON_UID "0" CACHE STRING "User id the client requires of the daemon's socket peer")
set(LUMENHARBOR_DAEMON_GROUP "lumenharbor" CACHE STRING "Group whose members the daemon serves besides root")

if(NOT LUMENHARBOR_PROVIDER_ID MATCHES "^[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]$")
    message(FATAL_ERROR "LUMENHARBOR_PROVIDER_ID must be 20 lower-case hexadecimal characters")
endif()
if(NOT LUMENHARBOR_DAEMON_UID MATCHES "^[0-9]+$")
    message(FATAL_ERROR "LUMENHARBOR_DAEMON_UID must be a numeric user id")
endif()
