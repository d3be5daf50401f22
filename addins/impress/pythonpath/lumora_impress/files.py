"""The add-in's private folders: exports (shape and slide pictures) and its log."""

import logging
import os
import stat
import tempfile

from .params import escape_control

EXPORT_DIR_ENV = "LUMORA_ADDIN_EXPORT_DIR"
EXPORT_DIR_NAME = "lumora-impress"
LOG_FILE_ENV = "LUMORA_ADDIN_LOG"


class UnsafeFolder(Exception):
    pass


def export_dir_path():
    """Where exports go: the override, else the user's runtime folder, else the temp folder."""
    override = os.environ.get(EXPORT_DIR_ENV)
    if override:
        return override
    runtime = os.environ.get("XDG_RUNTIME_DIR")
    if runtime:
        return os.path.join(runtime, EXPORT_DIR_NAME)
    return os.path.join(tempfile.gettempdir(), f"{EXPORT_DIR_NAME}-{os.getuid()}")


def ensure_private_dir(path):
    """Creates `path` 0700, or accepts it when it is a folder of ours that others cannot write.

    A folder owned by someone else, a link, or one group/other may write to is
    refused: another user could then swap the files the host is handed.
    """
    try:
        os.mkdir(path, 0o700)
    except FileExistsError:
        pass
    info = os.lstat(path)
    if not stat.S_ISDIR(info.st_mode):
        raise UnsafeFolder(f"{path} is not a folder")
    if info.st_uid != os.getuid():
        raise UnsafeFolder(f"{path} belongs to another user")
    if info.st_mode & (stat.S_IWGRP | stat.S_IWOTH):
        raise UnsafeFolder(f"{path} is writable by others")
    return path


def fresh_file(suffix, prefix):
    """A new, empty file of our own in the export folder; returns its path."""
    folder = ensure_private_dir(export_dir_path())
    fd, path = tempfile.mkstemp(suffix=suffix, prefix=prefix, dir=folder)
    os.close(fd)
    return path


class EscapingFormatter(logging.Formatter):
    """One record, one line: control characters of messages (from pages) are escaped."""

    def format(self, record):
        return escape_control(super().format(record))


def log_file_path():
    override = os.environ.get(LOG_FILE_ENV)
    if override:
        return override
    state = os.environ.get("XDG_STATE_HOME") or os.path.join(os.path.expanduser("~"), ".local", "state")
    return os.path.join(state, "lumora", "impress-addin.log")


def setup_logging():
    logger = logging.getLogger("lumora_impress")
    if logger.handlers:
        return logger
    logger.setLevel(logging.INFO)
    path = log_file_path()
    try:
        os.makedirs(os.path.dirname(path), mode=0o700, exist_ok=True)
        handler = logging.FileHandler(path, encoding="utf-8")
    except OSError:
        handler = logging.StreamHandler()
    handler.setFormatter(EscapingFormatter("%(asctime)s %(levelname)s %(name)s %(message)s"))
    logger.addHandler(handler)
    logger.propagate = False
    return logger
