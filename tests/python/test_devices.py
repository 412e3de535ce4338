"""The devices the driver knows, from Python (aoquad.devices) and from the
shell (aoquad-run devices), on layouts of the simulated chassis; and the
text of an open whose device the driver does not know."""

import ctypes
import os
import subprocess

import pytest

import aoquad
import aoquad.info
from conftest import built

LAYOUT = "cDAQ1=cDAQ-9178;cDAQ1Mod1=NI 9264;cDAQ1Mod3=NI 9263;cDAQ2=cDAQ-9181"


def outputs_of(module, count):
    return tuple(f"{module}/ao{c}" for c in range(count))


EXPECTED = [aoquad.Device("cDAQ1", "cDAQ-9178", ()),
            aoquad.Device("cDAQ1Mod1", "NI 9264", outputs_of("cDAQ1Mod1", 16)),
            aoquad.Device("cDAQ1Mod3", "NI 9263", outputs_of("cDAQ1Mod3", 4)),
            aoquad.Device("cDAQ2", "cDAQ-9181", ())]


@pytest.fixture
def layout(sim):
    sim.daqmxsim_set_devices.argtypes = [ctypes.c_char_p]

    def use(devices):
        assert sim.daqmxsim_set_devices(devices.encode() if devices is not None else None) == 0

    yield use
    use(None)


def test_devices_are_records_of_name_product_and_outputs(layout, monkeypatch):
    layout(LAYOUT)
    assert aoquad.devices() == EXPECTED
    # A text longer than the first buffer: asked again with a larger one.
    monkeypatch.setattr(aoquad.info, "_FIRST_SIZE", 16)
    assert aoquad.devices() == EXPECTED
    layout("rack=cDAQ-9185")
    assert aoquad.devices() == [aoquad.Device("rack", "cDAQ-9185", ())]


def test_the_drivers_failure_to_list_them_raises_it(sim):
    assert sim.daqmxsim_set_fail(b"DAQmxGetSystemInfoAttribute=-50405") == 0
    with pytest.raises(aoquad.DaqError) as raised:
        aoquad.devices()
    assert raised.value.code == -50405
    assert raised.value.text.startswith("aoquad_devices: reading the names of the devices")


def test_an_unknown_device_names_those_that_exist(layout):
    layout(LAYOUT)
    with pytest.raises(aoquad.DaqError) as raised:
        aoquad.Outputs("cDAQ9")
    assert raised.value.code == -200220
    assert raised.value.text.splitlines()[-1] == (
        "Devices the driver knows: cDAQ1 (cDAQ-9178, no analog outputs), cDAQ1Mod1 (NI 9264, "
        "analog outputs ao0 to ao15), cDAQ1Mod3 (NI 9263, analog outputs ao0 to ao3), cDAQ2 "
        "(cDAQ-9181, no analog outputs)")


def run_devices(*args, **variables):
    env = {k: v for k, v in os.environ.items() if not k.startswith("DAQMXSIM_")}
    env.update(variables)
    return subprocess.run([built("AOQUAD_RUN"), "devices", *args], env=env,
                          capture_output=True, text=True, timeout=60)


def test_aoquad_run_devices_prints_the_librarys_lines():
    run = run_devices(DAQMXSIM_DEVICES=LAYOUT)
    assert run.returncode == 0, run.stderr
    assert run.stdout == "".join(f"{d.name}\t{d.product}\t{', '.join(d.channels)}\n"
                                 for d in EXPECTED)
    assert run.stderr == ""


@pytest.mark.parametrize("args, variables, code, said", [
    (["now"], {}, 2, "aoquad-run: devices takes no arguments\nusage: aoquad-run"),
    ([], {"DAQMXSIM_FAIL": "DAQmxGetDeviceAttribute=-50405"}, 1,
     "aoquad-run: aoquad_devices: reading the product type of"),
])
def test_aoquad_run_devices_says_what_went_wrong(args, variables, code, said):
    run = run_devices(*args, **variables)
    assert run.returncode == code
    assert run.stdout == ""
    assert run.stderr.startswith(said), run.stderr
