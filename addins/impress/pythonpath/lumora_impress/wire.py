"""Wire codes of the add-in link, as this add-in speaks them.

Every message to the add-in starts with TO_ADDIN; messages the add-in sends
carry no prefix. The codes mirror the front end's tables (ui/src/addin/wire.ts);
tests/test_wire.py fails when the two drift apart.
"""

TO_ADDIN = "0"
GREETING_HOST = "23"
GREETING_PAGE = "21"

# Second character of a page message ("0" + code + payload).
INSERT_THEME = "0"
GET_SHAPE = "1"
RANDOMIZE = "2"
SELECTION = "3"
UPDATE_LOGIN_STATUS = "4"
INSERT_IMAGE = "7"
ACTIVATE_WINDOW = "9"
SET_VISIBLE_EDIT_TOOLS = "b"
SET_LANGUAGE = "c"
SET_QUICKTOOLS = "d"
GET_SLIDE = "f"
INSERT_IMAGE_FILE = "h"

SMART_SELECTION = "0"
INVERT_SELECTION = "1"
LOGIN_TRUE = "1"
LOGIN_FALSE = "0"
LANGUAGE_CHINESE = "1"
LANGUAGE_ENGLISH = "0"

# Host commands (the add-in sends them to the host's connection only).
HOST_SHOW = "0"
HOST_QUIT = "2"
HOST_GET_LOGIN_STATUS = "3"
HOST_CONFIRM_DOWNLOAD = "a"
HOST_WAIT_PREVIOUS = "w"
HOST_SELECT_SLIDE = "s"
HOST_APP_TYPE = "T"
HOST_DOWNLOAD_COUNT = "k"
DOWNLOAD_COMPLETED = "1"
SHOW_MAIN = "0"
SHOW_SECONDARY = "1"

# Messages to pages (first character).
PAGE_ANSWER = "0"
ROUTE_MAIN = "1"
ROUTE_SECONDARY = "4"
ROUTE_ANY = "a"
SELECTION_STATE = "2"
SELECTION_NONE = "0"
SELECTION_SOME = "1"
SELECTION_SMART_DONE = "2"
SLIDE_ANSWER_SEPARATOR = "!"

# Answers the host sends back after the "0" prefix.
HOST_LOGIN_STATUS = "4"

# The application type this add-in reports to the host ("T").
APP_TYPE = "impress"
