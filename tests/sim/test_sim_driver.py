"""The driver calls that the vendor's Python package makes for its
analog-output examples, made over ctypes against build/sim-driver/'s
libnidaqmx.so.1, as the package would find and load it; the capture holds
what was written, bit for bit."""
import ctypes
import ctypes.util
import os

import numpy as np
import pytest

from aoquad.wavfile import read_wav

SIM_DRIVER = os.environ["SIM_DRIVER_DIR"]
MODULE = os.environ["AOQUAD_CHASSIS"] + "Mod1"

VOLTS, RISING, FINITE, GROUP_BY_CHANNEL = 10348, 10280, 10178, 0
SYS_MAJOR, SYS_MINOR, SYS_UPDATE, SYS_DEV_NAMES = 0x1272, 0x1923, 0x2F22, 0x193B
DEV_PRODUCT, DEV_AO_CHANS, DEV_IS_SIMULATED = 0x0631, 0x231F, 0x22CA
DEV_CATEGORY, DEV_MODULES, DEV_CHASSIS, DEV_SLOT = 0x29A9, 0x29B6, 0x29B7, 0x29B8
DEV_AO_MAX_RATE, DEV_AO_RANGES, DEV_TERMINALS = 0x2997, 0x299B, 0x2A40
CHASSIS_CATEGORY, MODULE_CATEGORY = 14658, 14659
TASK_NAME, TASK_CHANNELS, TASK_NUM_CHANS = 0x1276, 0x1273, 0x2181
CHAN_TYPE, AO_MAX, AO_MIN = 0x187F, 0x1186, 0x1187
SAMP_RATE, SAMP_MODE, SAMP_PER_CHAN = 0x1344, 0x1300, 0x1310
WRITE_NUM_CHANS, WRITE_TOTAL, WRITE_POS = 0x217E, 0x192B, 0x1458
TRANSFERRED = 2

EVERY_N = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_void_p, ctypes.c_int32, ctypes.c_uint32, ctypes.c_void_p)


@pytest.fixture
def lib(tmp_path):
    library = ctypes.CDLL(os.path.join(SIM_DRIVER, "libnidaqmx.so.1"))
    assert library.daqmxsim_reset() == 0
    assert library.daqmxsim_set_time_scale(ctypes.c_double(0.2)) == 0
    yield library
    library.daqmxsim_set_capture(None)
    library.daqmxsim_set_devices(None)


def check(lib, status):
    if status < 0:
        size = lib.DAQmxGetExtendedErrorInfo(None, ctypes.c_uint32(0))
        text = ctypes.create_string_buffer(size)
        lib.DAQmxGetExtendedErrorInfo(text, ctypes.c_uint32(size))
        raise AssertionError(f"{status}: {text.value.decode()}")
    return status


def get_string(lib, function, *leading):
    """As the package reads a string: the size first, with an empty buffer."""
    size = check(lib, function(*leading, ctypes.create_string_buffer(0), ctypes.c_uint32(0)))
    value = ctypes.create_string_buffer(size)
    check(lib, function(*leading, value, ctypes.c_uint32(size)))
    return value.value.decode()


def get_value(lib, function, kind, *leading):
    value = kind()
    check(lib, function(*leading, ctypes.byref(value)))
    return value.value


def get_array(lib, function, kind, *leading):
    """As the package reads an array: its element count first, with size 0."""
    count = check(lib, function(*leading, None, ctypes.c_uint32(0)))
    values = (kind * count)()
    check(lib, function(*leading, values, ctypes.c_uint32(count)))
    return list(values)


def test_the_package_finds_the_simulator_under_the_drivers_name():
    # find_library searches LD_LIBRARY_PATH and answers the file's SONAME,
    # which the loader must then find too.
    name = ctypes.util.find_library("nidaqmx")
    assert name == "libdaqmxsim.so"
    assert hasattr(ctypes.CDLL(name), "daqmxsim_reset")


def test_the_flow_of_the_play_waveform_example(lib, tmp_path):
    capture = str(tmp_path / "capture.wav")
    assert lib.daqmxsim_set_capture(capture.encode()) == 0
    # The interpreter's start: the environment and the driver's version.
    check(lib, lib.DAQmxSetRuntimeEnvironment(b"Python", b"3", b"", b""))
    version = [get_value(lib, lib.DAQmxGetSystemInfoAttribute, ctypes.c_uint32, ctypes.c_int32(attribute))
               for attribute in (SYS_MAJOR, SYS_MINOR, SYS_UPDATE)]
    assert version == [23, 8, 0]
    devices = get_string(lib, lib.DAQmxGetSystemInfoAttribute, ctypes.c_int32(SYS_DEV_NAMES)).split(", ")
    assert devices == [os.environ["AOQUAD_CHASSIS"], MODULE]
    module = MODULE.encode()
    assert get_string(lib, lib.DAQmxGetDeviceAttribute, module, ctypes.c_int32(DEV_PRODUCT)) == "NI 9263"
    assert get_string(lib, lib.DAQmxGetDeviceAttribute, module, ctypes.c_int32(DEV_AO_CHANS)) == ", ".join(
        f"{MODULE}/ao{i}" for i in range(4))
    assert get_value(lib, lib.DAQmxGetDeviceAttribute, ctypes.c_uint32, module,
                     ctypes.c_int32(DEV_IS_SIMULATED)) == 1

    task = ctypes.c_void_p()
    check(lib, lib.DAQmxCreateTask(b"", ctypes.byref(task)))
    assert get_string(lib, lib.DAQmxGetTaskAttribute, task, ctypes.c_int32(TASK_NAME)).startswith("_unnamedTask")
    channels = f"{MODULE}/ao0:3".encode()
    check(lib, lib.DAQmxCreateAOVoltageChan(task, channels, b"", ctypes.c_double(-10.0), ctypes.c_double(10.0),
                                            ctypes.c_int32(VOLTS), None))
    names = get_string(lib, lib.DAQmxGetTaskAttribute, task, ctypes.c_int32(TASK_CHANNELS))
    assert names == ", ".join(f"{MODULE}/ao{i}" for i in range(4))
    assert get_value(lib, lib.DAQmxGetTaskAttribute, ctypes.c_uint32, task, ctypes.c_int32(TASK_NUM_CHANS)) == 4
    # The package names the channels by the flattened list, range and all.
    assert get_value(lib, lib.DAQmxGetChanAttribute, ctypes.c_int32, task, channels,
                     ctypes.c_int32(CHAN_TYPE)) == 10102
    assert get_value(lib, lib.DAQmxGetChanAttribute, ctypes.c_double, task, channels,
                     ctypes.c_int32(AO_MAX)) == 10.0
    check(lib, lib.DAQmxCfgSampClkTiming(task, b"", ctypes.c_double(10000.0), ctypes.c_int32(RISING),
                                         ctypes.c_int32(FINITE), ctypes.c_uint64(1000)))
    assert get_value(lib, lib.DAQmxGetWriteAttribute, ctypes.c_uint32, task, ctypes.c_int32(WRITE_NUM_CHANS)) == 4

    wave = np.tile(np.sin(2 * np.pi * np.arange(1000) / 1000), (4, 1))
    written = ctypes.c_int32()
    check(lib, lib.DAQmxWriteAnalogF64(task, ctypes.c_int32(1000), ctypes.c_uint32(1), ctypes.c_double(10.0),
                                       ctypes.c_uint32(GROUP_BY_CHANNEL),
                                       wave.ctypes.data_as(ctypes.POINTER(ctypes.c_double)),
                                       ctypes.byref(written), None))
    assert written.value == 1000
    check(lib, lib.DAQmxWaitUntilTaskDone(task, ctypes.c_double(10.0)))
    assert get_value(lib, lib.DAQmxGetTimingAttribute, ctypes.c_double, task, ctypes.c_int32(SAMP_RATE)) == 10000.0
    assert get_value(lib, lib.DAQmxGetTimingAttribute, ctypes.c_int32, task, ctypes.c_int32(SAMP_MODE)) == FINITE
    assert get_value(lib, lib.DAQmxGetTimingAttribute, ctypes.c_uint64, task,
                     ctypes.c_int32(SAMP_PER_CHAN)) == 1000
    assert get_value(lib, lib.DAQmxGetWriteAttribute, ctypes.c_uint64, task, ctypes.c_int32(WRITE_TOTAL)) == 1000
    check(lib, lib.DAQmxClearTask(task))

    wav = read_wav(capture)
    assert wav.rate == 10000
    assert np.array_equal(np.asarray(wav.samples), wave.T)


def test_a_ctypes_callback_feeds_the_stream(lib, tmp_path):
    """The package's every-N pattern: a CFUNCTYPE callback writes the next block."""
    capture = str(tmp_path / "capture.wav")
    assert lib.daqmxsim_set_capture(capture.encode()) == 0
    # Real time, with 750 ms of buffer left at each event: plenty for Python.
    assert lib.daqmxsim_set_time_scale(ctypes.c_double(1.0)) == 0
    signal = np.linspace(-1.0, 1.0, 4 * 2000).reshape(2000, 4)
    task = ctypes.c_void_p()
    check(lib, lib.DAQmxCreateTask(b"stream", ctypes.byref(task)))
    check(lib, lib.DAQmxCreateAOVoltageChan(task, f"{MODULE}/ao0:3".encode(), b"", ctypes.c_double(-1.0),
                                            ctypes.c_double(1.0), ctypes.c_int32(VOLTS), None))
    check(lib, lib.DAQmxCfgSampClkTiming(task, b"", ctypes.c_double(1000.0), ctypes.c_int32(RISING),
                                         ctypes.c_int32(FINITE), ctypes.c_uint64(2000)))
    check(lib, lib.DAQmxCfgOutputBuffer(task, ctypes.c_uint32(1000)))
    check(lib, lib.DAQmxSetWriteAttribute(task, ctypes.c_int32(0x1453), ctypes.c_int32(10158)))
    position = [0]
    statuses = []

    def write(scans):
        block = np.ascontiguousarray(signal[position[0]:position[0] + scans])
        done = ctypes.c_int32()
        status = lib.DAQmxWriteAnalogF64(task, ctypes.c_int32(scans), ctypes.c_uint32(0), ctypes.c_double(10.0),
                                         ctypes.c_uint32(1), block.ctypes.data_as(ctypes.POINTER(ctypes.c_double)),
                                         ctypes.byref(done), None)
        position[0] += done.value
        return status

    def on_every_n(handle, event, samples, data):
        if position[0] < len(signal):
            statuses.append(write(min(samples, len(signal) - position[0])))
        return 0

    callback = EVERY_N(on_every_n)
    check(lib, lib.DAQmxRegisterEveryNSamplesEvent(task, ctypes.c_int32(TRANSFERRED), ctypes.c_uint32(250),
                                                   ctypes.c_uint32(0), callback, None))
    check(lib, write(1000))
    check(lib, lib.DAQmxStartTask(task))
    check(lib, lib.DAQmxWaitUntilTaskDone(task, ctypes.c_double(10.0)))
    assert get_value(lib, lib.DAQmxGetWriteAttribute, ctypes.c_uint64, task, ctypes.c_int32(WRITE_POS)) == 2000
    check(lib, lib.DAQmxClearTask(task))
    assert statuses == [0, 0, 0, 0]
    assert np.array_equal(np.asarray(read_wav(capture).samples), signal)


def test_a_script_finds_the_labs_modules_and_plays_two_of_them_in_one_task(lib, tmp_path):
    """A script that discovers the hardware as the package does (every
    device, its category, a chassis's modules, a module's most rate and
    ranges) and plays one task over the two modules it found."""
    chassis = os.environ["AOQUAD_CHASSIS"]
    layout = f"{chassis}=cDAQ-9178;{chassis}Mod5=NI 9264;{chassis}Mod2=NI 9263;net=cDAQ-9181"
    assert lib.daqmxsim_set_devices(layout.encode()) == 0
    assert lib.daqmxsim_set_time_scale(ctypes.c_double(0.0)) == 0
    capture = str(tmp_path / "capture.wav")
    assert lib.daqmxsim_set_capture(capture.encode()) == 0

    devices = get_string(lib, lib.DAQmxGetSystemInfoAttribute, ctypes.c_int32(SYS_DEV_NAMES)).split(", ")
    assert devices == [chassis, f"{chassis}Mod5", f"{chassis}Mod2", "net"]
    found = {}
    for device in devices:
        name = device.encode()
        category = get_value(lib, lib.DAQmxGetDeviceAttribute, ctypes.c_int32, name, ctypes.c_int32(DEV_CATEGORY))
        if category == CHASSIS_CATEGORY:
            found[device] = get_string(lib, lib.DAQmxGetDeviceAttribute, name, ctypes.c_int32(DEV_MODULES))
            continue
        assert category == MODULE_CATEGORY
        found[device] = (
            get_string(lib, lib.DAQmxGetDeviceAttribute, name, ctypes.c_int32(DEV_CHASSIS)),
            get_value(lib, lib.DAQmxGetDeviceAttribute, ctypes.c_uint32, name, ctypes.c_int32(DEV_SLOT)),
            get_value(lib, lib.DAQmxGetDeviceAttribute, ctypes.c_double, name, ctypes.c_int32(DEV_AO_MAX_RATE)),
            get_array(lib, lib.DAQmxGetDeviceAttribute, ctypes.c_double, name, ctypes.c_int32(DEV_AO_RANGES)),
            len(get_string(lib, lib.DAQmxGetDeviceAttribute, name, ctypes.c_int32(DEV_AO_CHANS)).split(", ")))
    assert found == {
        chassis: f"{chassis}Mod2, {chassis}Mod5",
        f"{chassis}Mod5": (chassis, 5, 25000.0, [-10.0, 10.0], 16),
        f"{chassis}Mod2": (chassis, 2, 100000.0, [-10.0, 10.0], 4),
        "net": "",
    }
    assert get_string(lib, lib.DAQmxGetDeviceAttribute, b"net", ctypes.c_int32(DEV_TERMINALS)) == ""
    assert get_string(lib, lib.DAQmxGetDeviceAttribute, chassis.encode(),
                      ctypes.c_int32(DEV_TERMINALS)) == f"/{chassis}/PFI0, /{chassis}/PFI1"

    # Every output the chassis has, in one task at the slower module's rate.
    task = ctypes.c_void_p()
    check(lib, lib.DAQmxCreateTask(b"everything", ctypes.byref(task)))
    for module in (f"{chassis}Mod2/ao0:3", f"{chassis}Mod5/ao0:15"):
        check(lib, lib.DAQmxCreateAOVoltageChan(task, module.encode(), b"", ctypes.c_double(-10.0),
                                                ctypes.c_double(10.0), ctypes.c_int32(VOLTS), None))
    rate = min(found[f"{chassis}Mod5"][2], found[f"{chassis}Mod2"][2])
    check(lib, lib.DAQmxCfgSampClkTiming(task, b"", ctypes.c_double(rate), ctypes.c_int32(RISING),
                                         ctypes.c_int32(FINITE), ctypes.c_uint64(500)))
    wave = np.sin(np.linspace(0, 2 * np.pi, 500))[None, :] * np.linspace(1, 9, 20)[:, None]
    written = ctypes.c_int32()
    check(lib, lib.DAQmxWriteAnalogF64(task, ctypes.c_int32(500), ctypes.c_uint32(1), ctypes.c_double(10.0),
                                       ctypes.c_uint32(GROUP_BY_CHANNEL),
                                       np.ascontiguousarray(wave).ctypes.data_as(ctypes.POINTER(ctypes.c_double)),
                                       ctypes.byref(written), None))
    check(lib, lib.DAQmxWaitUntilTaskDone(task, ctypes.c_double(10.0)))
    check(lib, lib.DAQmxClearTask(task))
    wav = read_wav(capture)
    assert wav.rate == 25000
    assert np.array_equal(np.asarray(wav.samples), wave.T)
