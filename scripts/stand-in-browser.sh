#!/bin/sh
# The web browser of a scripts/run-built.sh session. The stand-in service's
# sign-in link and its connect link of a connected app are approved as a
# user would in a browser: the link is followed to where the stand-in sends
# the browser (the program's callback or return link), and that link is
# opened the desktop's way, which starts the program with it a second time;
# the running program takes it over. Any other link goes to the browser of
# the desktop the session was started from.
url="$1"
case "$url" in
  "${DESKTOP_BF_BASE_URL:-//}"/app/auth/desktop/connect\?* | "${DESKTOP_BF_BASE_URL:-//}"/__fake/composio/authorize\?*)
    callback="$(curl -fsS -o /dev/null -w '%{redirect_url}' "$url")" || exit 1
    [ -n "$callback" ] || { echo "stand-in browser: $url sent nowhere" >&2; exit 1; }
    exec gio open "$callback"
    ;;
  *)
    XDG_DATA_HOME="$CORVANE_RUN_OUTER_XDG_DATA_HOME" XDG_CONFIG_HOME="$CORVANE_RUN_OUTER_XDG_CONFIG_HOME" \
      exec gio open "$url"
    ;;
esac
