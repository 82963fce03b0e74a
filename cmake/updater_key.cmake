# The minisign public key that every update package must be signed with:
# the Base64 of the public-key file that `minisign -G` writes (152 characters).
# The default is the project's own release key; its secret half never enters
# the repository.
set(CORVANE_UPDATER_PUBKEY
  "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgOTA0QURDMTE1OTczREIxMwpSV1FUMjNOWkVkeEtrRnhoQjdFVkhtWjF5Z2k5MEt4UEU0VTB5Ty9QblhKUzRJZmtCRVRiakxxbQo="
  CACHE STRING "Base64 of the minisign public-key file that verifies update packages")

string(LENGTH "${CORVANE_UPDATER_PUBKEY}" _corvane_key_length)
if(NOT _corvane_key_length EQUAL 152)
  message(FATAL_ERROR "CORVANE_UPDATER_PUBKEY must be the 152-character Base64 of a minisign public-key file")
endif()

target_compile_definitions(corvane_core PRIVATE CORVANE_UPDATER_PUBKEY="${CORVANE_UPDATER_PUBKEY}")
