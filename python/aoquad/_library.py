"""Finding and loading the aoquad library, and the types of its host
interface's functions (include/aoquad_host.h)."""

from __future__ import annotations

import ctypes
import os
import sys
import sysconfig
import threading
from pathlib import Path
from typing import List, Optional

# LIBRARY_FOLDERS are below an install prefix; SYSTEM_FOLDERS are where a
# system package (the .deb) puts the library, looked in last.
SYSTEM_FOLDERS: List[Path] = []
if sys.platform == "win32":
    FILE_NAME = "aoquad.dll"
    LIBRARY_FOLDERS = ["bin"]
elif sys.platform == "darwin":
    FILE_NAME = "libaoquad.1.dylib"
    LIBRARY_FOLDERS = ["lib"]
else:
    FILE_NAME = "libaoquad.so.1"
    LIBRARY_FOLDERS = ["lib", "lib64"]
    SYSTEM_FOLDERS = [Path("/usr/lib")]
    if sysconfig.get_config_var("MULTIARCH"):
        LIBRARY_FOLDERS.append("lib/" + sysconfig.get_config_var("MULTIARCH"))
        SYSTEM_FOLDERS.append(Path("/usr/lib") / sysconfig.get_config_var("MULTIARCH"))

_PACKAGE = Path(__file__).resolve().parent
_lock = threading.Lock()
_library: Optional[ctypes.CDLL] = None
_loaded_from: Optional[str] = None

_int32, _int64, _float64 = ctypes.c_int32, ctypes.c_int64, ctypes.c_double
_handle = ctypes.c_void_p
_samples = ctypes.POINTER(ctypes.c_double)
_FOUR = [_samples, _samples, _samples, _samples]
_PLAY = [_handle, *_FOUR, _int64, _float64, _int32]
# The functions of the first host interface, which every library has.
_PROTOTYPES = {
    "aoquad_outputs_open": [ctypes.c_char_p, _float64, _float64, ctypes.POINTER(_handle)],
    "aoquad_outputs_set": [_handle, _samples],
    "aoquad_outputs_play": _PLAY,
    "aoquad_outputs_start": _PLAY,
    "aoquad_outputs_wait": [_handle, _float64],
    "aoquad_outputs_progress": [_handle, ctypes.POINTER(_int64)],
    "aoquad_outputs_abort": [_handle],
    "aoquad_outputs_close": [_handle],
    "aoquad_last_error": [ctypes.c_char_p, _int32],
    "aoquad_driver_info": [ctypes.c_char_p, _int32],
}
# The channels of the _n functions: an array of addresses, one per output.
_CHANNELS = ctypes.POINTER(ctypes.c_void_p)
_text = ctypes.c_char_p
# The functions of later libraries, which an older library lacks: each is
# refused when used (MissingFunctionError), not when the library is loaded.
_LATER = {
    "aoquad_outputs_loop": [_handle, *_FOUR, _int64, _float64, _int64],
    "aoquad_outputs_stream_begin": [_handle, _float64, _int32],
    "aoquad_outputs_stream_write": [_handle, _handle, _handle, _handle, _handle, _int32, _float64,
                                    ctypes.POINTER(_int32)],
    "aoquad_outputs_stream_end": [_handle],
    "aoquad_outputs_open_channels": [_text, _float64, _float64, ctypes.POINTER(_handle)],
    "aoquad_outputs_channels": [_handle, ctypes.POINTER(_int32), _text, _int32],
    "aoquad_outputs_set_n": [_handle, _samples, _int32],
    "aoquad_outputs_play_n": [_handle, _CHANNELS, _int32, _int64, _float64, _int32],
    "aoquad_outputs_start_n": [_handle, _CHANNELS, _int32, _int64, _float64, _int32],
    "aoquad_outputs_loop_n": [_handle, _CHANNELS, _int32, _int64, _float64, _int64],
    # A write that waits for room is called again at each slice with the
    # rest of its block: the addresses are made anew each time.
    "aoquad_outputs_stream_write_n": [_handle, _CHANNELS, _int32, _int32, _float64,
                                      ctypes.POINTER(_int32)],
    "aoquad_outputs_actual_rate": [_handle, ctypes.POINTER(_float64)],
    "aoquad_outputs_configure": [_handle, _text, _text],
    "aoquad_outputs_setting": [_handle, _text, _text, _int32],
    "aoquad_version": [ctypes.POINTER(_int32)] * 3,
    "aoquad_status_text": [_int32, _text, _int32],
    "aoquad_outputs_schedule_begin": [_handle, _float64, _int32],
    "aoquad_outputs_schedule_add": [_handle, _CHANNELS, _int32, _int64, _int64,
                                    ctypes.POINTER(_int64)],
    "aoquad_outputs_schedule_start": [_handle],
    "aoquad_outputs_schedule_end": [_handle],
    "aoquad_outputs_schedule_status": [_handle, ctypes.POINTER(_int64), ctypes.POINTER(_int64)],
    "aoquad_outputs_segment": [_handle, _int64, ctypes.POINTER(_int64), ctypes.POINTER(_int64),
                               ctypes.POINTER(_float64)],
    "aoquad_outputs_start_time": [_handle, ctypes.POINTER(_float64)],
}
# Later functions that return a number rather than a status.
_LATER_NUMBERS = {"aoquad_clock": ([], _float64)}


def channel_array(addresses):
    """The array of channel addresses that the _n functions take."""
    return (ctypes.c_void_p * len(addresses))(*addresses)


class LibraryNotFoundError(OSError):
    """The aoquad library could not be found or loaded."""


class MissingFunctionError(LibraryNotFoundError):
    """The loaded library is older than the package and lacks a function."""


def _install_prefix() -> Optional[Path]:
    """The prefix the package is installed under (PREFIX/lib/pythonX.Y/
    site-packages/aoquad, or PREFIX/Lib/site-packages/aoquad on Windows)."""
    for folder in _PACKAGE.parents:
        if folder.name in ("site-packages", "dist-packages"):
            above = folder.parent
            return above.parent.parent if above.name.startswith("python") else above.parent
    return None


def candidates() -> List[Path]:
    """Where the library is looked for when neither load_library(path) nor
    AOQUAD_LIBRARY names it: the package's own folder (where a wheel puts
    it), the install prefix, then the build tree, then the system's library
    folders."""
    places = [_PACKAGE / FILE_NAME]
    prefix = _install_prefix()
    if prefix is not None:
        places += [prefix / folder / FILE_NAME for folder in LIBRARY_FOLDERS]
    source = _PACKAGE.parent.parent
    if (source / "CMakeLists.txt").is_file():
        places.append(source / "build" / "bin" / FILE_NAME)
    for folder in SYSTEM_FOLDERS:
        if folder / FILE_NAME not in places:
            places.append(folder / FILE_NAME)
    return places


def _open(path: str) -> ctypes.CDLL:
    library = ctypes.CDLL(path)
    for name, argtypes in _PROTOTYPES.items():
        try:
            function = getattr(library, name)
        except AttributeError:
            raise LibraryNotFoundError(
                f"{path} has no {name}: it is a library without the host interface") from None
        function.argtypes = argtypes
        function.restype = _int32
    for name, argtypes in _LATER.items():
        function = getattr(library, name, None)
        if function is not None:
            function.argtypes = argtypes
            function.restype = _int32
    for name, (argtypes, restype) in _LATER_NUMBERS.items():
        function = getattr(library, name, None)
        if function is not None:
            function.argtypes = argtypes
            function.restype = restype
    return library


def function(library: ctypes.CDLL, name: str):
    """One of the library's optional functions; MissingFunctionError, naming
    the file, when it lacks it."""
    found = getattr(library, name, None)
    if found is None:
        raise MissingFunctionError(f"the aoquad library {_loaded_from} has no {name}: it is "
                                   "older than this package")
    return found


def load_library(path: str | os.PathLike | None = None) -> ctypes.CDLL:
    """Loads the aoquad library and returns it (a ctypes.CDLL).

    Called with a path before any other use, it loads that file. Otherwise
    the library named by the environment variable AOQUAD_LIBRARY is loaded,
    else the one in the package's own folder (a wheel carries it there),
    else the one installed under the package's own prefix, else the one in
    the source tree's build folder, else the one a system package installed
    (/usr/lib, and the multiarch folder below it, on Linux). Raises
    LibraryNotFoundError, saying where it looked; a second call for another
    file raises it too."""
    global _library, _loaded_from
    with _lock:
        wanted = os.fspath(path) if path is not None else None
        if _library is not None:
            if wanted is None or os.path.abspath(wanted) == _loaded_from:
                return _library
            raise LibraryNotFoundError(
                f"the aoquad library is already loaded from {_loaded_from}; "
                f"{wanted} cannot be loaded beside it")
        if wanted is None:
            wanted = os.environ.get("AOQUAD_LIBRARY") or None
        if wanted is not None:
            try:
                _library = _open(wanted)
            except OSError as error:
                raise LibraryNotFoundError(f"the aoquad library cannot be loaded: {error}") from None
            _loaded_from = os.path.abspath(wanted)
            return _library
        looked = candidates()
        for place in looked:
            if place.is_file():
                _library = _open(str(place))
                _loaded_from = str(place)
                return _library
        raise LibraryNotFoundError(
            "the aoquad library was not found. Looked for "
            + (", ".join(str(p) for p in looked) if looked else FILE_NAME + " nowhere")
            + "; call aoquad.load_library(PATH) or set AOQUAD_LIBRARY to its file")


def library_path() -> Optional[str]:
    """The file the library was loaded from, or None before it is loaded."""
    return _loaded_from
