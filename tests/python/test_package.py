"""The package as a whole: its version, its codes, and where it finds the
library."""

import os
import re
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

import aoquad
from conftest import built

PACKAGE = Path(aoquad.__file__).parent


def test_version_is_the_projects():
    text = Path(built("CMAKELISTS")).read_text()
    assert re.search(r"project\(aoquad VERSION ([0-9.]+)", text).group(1) == aoquad.__version__


def test_error_codes_are_the_headers():
    text = Path(built("AOQUAD_HOST_HEADER")).read_text()
    codes = dict(re.findall(r"#define AOQUAD_(ERROR_\w+)\s+\((-?\d+)\)", text))
    assert codes and {name: getattr(aoquad, name) for name in codes} == \
        {name: int(value) for name, value in codes.items()}


def test_driver_codes_are_the_librarys():
    """The driver's codes the package reacts to, by the names of the
    library's header of them."""
    text = Path(built("AOQUAD_DRIVER_STATUS_HEADER")).read_text()
    codes = {name: int(value) for name, value in
             re.findall(r"#define (DAQMX_STATUS_\w+)\s+\((-?\d+)\)", text)}
    restated = {name: value for name, value in vars(aoquad.errors).items()
                if name.startswith("DAQMX_STATUS_")}
    assert restated and all(codes.get(name) == value for name, value in restated.items())


def run_python(code, env, **kwargs):
    return subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True,
                          **kwargs)


def clean_environment(**extra):
    env = {k: v for k, v in os.environ.items() if k not in ("AOQUAD_LIBRARY", "PYTHONPATH")}
    env.update(extra)
    return env


def test_a_package_installed_under_a_prefix_finds_the_library_there(tmp_path):
    site = tmp_path / "lib" / f"python{sys.version_info[0]}.{sys.version_info[1]}" / "site-packages"
    shutil.copytree(PACKAGE, site / "aoquad", ignore=shutil.ignore_patterns("__pycache__"))
    shutil.copy(built("AOQUAD_LIBRARY"), tmp_path / "lib" / "libaoquad.so.1")
    run = run_python("import aoquad; aoquad.load_library(); print(aoquad.library_path())",
                     clean_environment(PYTHONPATH=str(site)))
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == str(tmp_path / "lib" / "libaoquad.so.1")


def test_where_it_looked_is_said_when_nothing_is_found(tmp_path):
    site = tmp_path / "lib" / "python3" / "site-packages"
    shutil.copytree(PACKAGE, site / "aoquad", ignore=shutil.ignore_patterns("__pycache__"))
    run = run_python("import aoquad; aoquad.Outputs()", clean_environment(PYTHONPATH=str(site)))
    assert run.returncode == 1
    assert (f"Looked for {site / 'aoquad' / 'libaoquad.so.1'}, "
            f"{tmp_path / 'lib' / 'libaoquad.so.1'}") in run.stderr
    assert "AOQUAD_LIBRARY" in run.stderr


def test_a_library_in_the_package_folder_comes_before_the_prefix(tmp_path):
    """Where a wheel puts it: beside the package's modules."""
    site = tmp_path / "lib" / "python3" / "site-packages"
    shutil.copytree(PACKAGE, site / "aoquad", ignore=shutil.ignore_patterns("__pycache__"))
    for folder in (site / "aoquad", tmp_path / "lib"):
        shutil.copy(built("AOQUAD_LIBRARY"), folder / "libaoquad.so.1")
    run = run_python("import aoquad; aoquad.load_library(); print(aoquad.library_path())",
                     clean_environment(PYTHONPATH=str(site)))
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == str(site / "aoquad" / "libaoquad.so.1")


def test_without_the_driver_driver_info_says_why_and_outputs_raise(tmp_path):
    """A copy of the library without its simulator beside it: the driver
    is missing, as on a lab PC without NI-DAQmx."""
    alone = tmp_path / "libaoquad.so.1"
    shutil.copy(built("AOQUAD_LIBRARY"), alone)
    code = ("import aoquad\n"
            "print(aoquad.driver_info())\n"
            "try:\n"
            "    aoquad.Outputs()\n"
            "except aoquad.DriverMissingError as error:\n"
            "    print('raised', error.code)\n")
    run = run_python(code, clean_environment(PYTHONPATH=str(PACKAGE.parent),
                                             AOQUAD_LIBRARY=str(alone)))
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    assert lines[0] == "driver: simulated chassis (aoquad's stand-in for NI-DAQmx)"
    assert lines[1] == f"file: {tmp_path / 'libdaqmxsim.so'}"
    assert lines[2].startswith("not loaded: ") and "libdaqmxsim.so" in lines[2]
    assert lines[-1] == f"raised {aoquad.ERROR_DRIVER_MISSING}"


def test_an_explicit_path_wins_over_the_environment(tmp_path):
    code = (f"import aoquad; aoquad.load_library({built('AOQUAD_LIBRARY')!r}); "
            "print(aoquad.library_path())")
    env = clean_environment(PYTHONPATH=str(PACKAGE.parent),
                            AOQUAD_LIBRARY=str(tmp_path / "missing.so"))
    run = run_python(code, env)
    assert run.returncode == 0 and run.stdout.strip() == built("AOQUAD_LIBRARY")
    run = run_python("import aoquad; aoquad.load_library()", env)
    assert run.returncode == 1 and str(tmp_path / "missing.so") in run.stderr


def test_a_library_in_the_system_folders_is_found_last(tmp_path):
    site = tmp_path / "site"
    shutil.copytree(PACKAGE, site / "aoquad", ignore=shutil.ignore_patterns("__pycache__"))
    system = tmp_path / "usr-lib"
    system.mkdir()
    shutil.copy(built("AOQUAD_LIBRARY"), system / "libaoquad.so.1")
    code = ("import pathlib, aoquad, aoquad._library as found; "
            f"found.SYSTEM_FOLDERS[:] = [pathlib.Path({str(system)!r})]; "
            "aoquad.load_library(); print(aoquad.library_path())")
    run = run_python(code, clean_environment(PYTHONPATH=str(site)))
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == str(system / "libaoquad.so.1")


def test_the_system_folders_are_named_in_the_error_after_the_prefix(tmp_path):
    site = tmp_path / "lib" / "python3" / "site-packages"
    shutil.copytree(PACKAGE, site / "aoquad", ignore=shutil.ignore_patterns("__pycache__"))
    run = run_python("import aoquad; aoquad.load_library()",
                     clean_environment(PYTHONPATH=str(site)))
    assert run.returncode == 1
    looked = run.stderr[run.stderr.index("Looked for "):]
    places = [str(tmp_path / "lib" / "libaoquad.so.1"), "/usr/lib/libaoquad.so.1"]
    multiarch = sysconfig.get_config_var("MULTIARCH")
    if multiarch:
        places.append(f"/usr/lib/{multiarch}/libaoquad.so.1")
    assert all(place in looked for place in places)
    assert [looked.index(place) for place in places] == sorted(looked.index(p) for p in places)
