# Build-time identity of the shell. These are the only settings of the product;
# the binary reads nothing at run time. Validated here so a bad value stops the
# configure step with a clear message instead of producing a broken program.
set(TAVRIN_IDENTIFIER "com.tavrinone.desktop" CACHE STRING
    "Bundle identifier: three dot-separated labels, the last one 'desktop'")
set(TAVRIN_DASHBOARD_HOST "app.tavrinone.com" CACHE STRING
    "Host of the remote dashboard (https://<host>/dashboard)")

if(NOT TAVRIN_IDENTIFIER MATCHES "^[a-z0-9]([a-z0-9-]*[a-z0-9])?\\.[a-z0-9]([a-z0-9-]*[a-z0-9])?\\.desktop$")
  message(FATAL_ERROR
    "TAVRIN_IDENTIFIER='${TAVRIN_IDENTIFIER}' is not a reverse-DNS identifier of three "
    "dot-separated labels whose last label is 'desktop' (for example com.tavrinone.desktop)")
endif()
if(NOT TAVRIN_DASHBOARD_HOST MATCHES "^[a-z0-9]([a-z0-9-]*[a-z0-9])?(\\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)+$")
  message(FATAL_ERROR
    "TAVRIN_DASHBOARD_HOST='${TAVRIN_DASHBOARD_HOST}' is not a plain DNS host name "
    "(lower-case labels separated by dots, no scheme, port or path)")
endif()
