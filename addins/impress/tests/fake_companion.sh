#!/bin/sh
# Stands in for the companion: records how the add-in started it.
printf '%s\n' "$@" > "$FAKE_COMPANION_RECORD"
