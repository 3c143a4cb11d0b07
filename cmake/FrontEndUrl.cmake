# The front end's address is compiled in. It must be the root of a site:
# http or https, a host (with an optional port), and the path "/" alone.
if(NOT MELVO_FRONT_END_URL MATCHES "^https?://[A-Za-z0-9.-]+(:[0-9]+)?/$")
  message(FATAL_ERROR
    "MELVO_FRONT_END_URL must be the root of a site, http or https, ending in \"/\" "
    "(for example https://app.melvo.example/); got \"${MELVO_FRONT_END_URL}\"")
endif()
string(REGEX MATCH "^https?://[^/]+" MELVO_FRONT_END_ORIGIN "${MELVO_FRONT_END_URL}")
