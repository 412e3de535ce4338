"""Scripts a user writes with the driver vendor's own Python package
(nidaqmx), one step past its examples, on the simulated chassis: the
package is the vendor's, unchanged, beside the project (never in it), and
these tests are skipped where it is absent, as on a user's clone."""
import ctypes
import os
import sys

import numpy as np
import pytest

VENDOR = os.environ.get("VENDOR_PYTHON_API", "")
if not os.path.isdir(os.path.join(VENDOR, "client", "nidaqmx")):
    pytest.skip(f"the vendor's Python API is not beside the project ({VENDOR or 'no folder given'})",
                allow_module_level=True)
sys.path[:0] = [os.path.join(VENDOR, "stubs"), os.path.join(VENDOR, "client")]

import nidaqmx  # noqa: E402
import nidaqmx.errors  # noqa: E402
from nidaqmx.constants import AcquisitionType, Edge, RegenerationMode, Signal, TriggerType  # noqa: E402
from nidaqmx.stream_writers import AnalogUnscaledWriter  # noqa: E402

from aoquad.wavfile import read_wav  # noqa: E402

CHASSIS = os.environ["AOQUAD_CHASSIS"]
MODULE = CHASSIS + "Mod1"
OUTPUTS = MODULE + "/ao0:3"
PFI0, PFI1 = f"/{CHASSIS}/PFI0", f"/{CHASSIS}/PFI1"


@pytest.fixture
def sim(tmp_path):
    """The simulator the package loaded, reset, at time scale 0, capturing."""
    library = ctypes.CDLL(os.path.join(os.environ["SIM_DRIVER_DIR"], "libdaqmxsim.so"))
    assert library.daqmxsim_reset() == 0
    assert library.daqmxsim_set_time_scale(ctypes.c_double(0.0)) == 0
    capture = tmp_path / "capture.wav"
    assert library.daqmxsim_set_capture(str(capture).encode()) == 0
    library.capture = capture
    yield library
    library.daqmxsim_set_capture(None)
    library.daqmxsim_set_devices(None)
    library.daqmxsim_reset()


def sines(scans, channels=4, periods=1):
    return np.stack([np.sin(2 * np.pi * periods * (np.arange(scans) / scans + c / 8)) for c in range(channels)])


def captured(sim):
    return np.asarray(read_wav(sim.capture).samples)


def test_a_stopped_finite_task_plays_its_buffer_again(sim):
    wave = sines(100)
    with nidaqmx.Task() as task:
        task.ao_channels.add_ao_voltage_chan(OUTPUTS)
        task.timing.cfg_samp_clk_timing(1000.0, samps_per_chan=100)
        task.write(wave)
        for _ in range(2):
            task.start()
            task.wait_until_done()
            task.stop()
    assert np.array_equal(captured(sim), np.concatenate([wave.T, wave.T]))


def test_timing_properties_are_set_read_back_coerced_and_reset(sim):
    with nidaqmx.Task() as task:
        task.ao_channels.add_ao_voltage_chan(OUTPUTS)
        task.timing.cfg_samp_clk_timing(1000.0, samps_per_chan=100)
        task.timing.samp_clk_rate = 44100
        assert task.timing.samp_clk_rate == 80e6 / 1814  # the timebase over a whole divisor
        assert task.timing.samp_clk_max_rate == 100000.0
        task.timing.samp_quant_samp_mode = AcquisitionType.CONTINUOUS
        task.timing.samp_quant_samp_per_chan = 5_000_000_000
        assert task.timing.samp_quant_samp_per_chan == 5_000_000_000
        assert task.timing.samp_quant_samp_mode == AcquisitionType.CONTINUOUS
        assert task.timing.samp_timing_type == nidaqmx.constants.SampleTimingType.SAMPLE_CLOCK
        del task.timing.samp_clk_rate
        assert task.timing.samp_clk_rate == 1000.0
        task.timing.samp_clk_src = "/" + CHASSIS + "/PFI0"
        assert task.timing.samp_clk_src == "/" + CHASSIS + "/PFI0"
        # Routed at the start: this chassis has no such terminal.
        task.write(sines(100), auto_start=False)
        with pytest.raises(nidaqmx.errors.DaqError) as raised:
            task.start()
        assert raised.value.error_code == -89120
        del task.timing.samp_clk_src
        task.start()
        with pytest.raises(nidaqmx.errors.DaqError) as raised:
            task.timing.samp_clk_rate = 200_000
        assert raised.value.error_code == -200557  # not while it runs


def test_a_rate_faster_than_the_module_is_refused(sim):
    with nidaqmx.Task() as task:
        task.ao_channels.add_ao_voltage_chan(OUTPUTS)
        with pytest.raises(nidaqmx.errors.DaqError) as raised:
            task.timing.cfg_samp_clk_timing(100_062.5, samps_per_chan=100)
        assert raised.value.error_code == -200332


def test_a_looping_waveform_changes_with_a_write_while_it_runs(sim):
    """The vendor's way to change a looping waveform: write the new one while
    it regenerates; it takes over at the start of a pass."""
    old, new = sines(200), -sines(200, periods=2)
    with nidaqmx.Task() as task:
        task.ao_channels.add_ao_voltage_chan(OUTPUTS)
        task.timing.cfg_samp_clk_timing(1000.0, sample_mode=AcquisitionType.CONTINUOUS, samps_per_chan=200)
        assert task.out_stream.regen_mode == RegenerationMode.ALLOW_REGENERATION
        task.write(old)
        task.start()
        assert task.out_stream.space_avail == 200
        task.write(new)
        task.write(np.ascontiguousarray(new[:, :50]))
        task.stop()
        generated = task.out_stream.total_samp_per_chan_generated
    assert generated == 450
    assert np.array_equal(captured(sim), np.concatenate([old.T, new.T, new[:, :50].T]))


def test_unscaled_codes_are_captured_as_volts(sim):
    codes = np.array([[-32768, 0, 32767], [1, 2, 3], [-1, -2, -3], [16384, 8192, 4096]], dtype=np.int16)
    with nidaqmx.Task() as task:
        task.ao_channels.add_ao_voltage_chan(OUTPUTS)
        task.timing.cfg_samp_clk_timing(1000.0, samps_per_chan=3)
        writer = AnalogUnscaledWriter(task.out_stream, auto_start=True)
        assert writer.write_int16(codes) == 3
        task.wait_until_done()
    assert np.array_equal(captured(sim), codes.T * (10 / 32768))


def test_a_function_the_simulator_lacks_is_no_daq_error(sim):
    """The package raises its own error for a missing function, which is not
    a DaqError: an input channel, say, on this output module."""
    with nidaqmx.Task() as task:
        with pytest.raises(nidaqmx.errors.DaqFunctionNotSupportedError) as raised:
            task.ai_channels.add_ai_voltage_chan(MODULE + "/ai0")
        assert not isinstance(raised.value, nidaqmx.errors.DaqError)
        # A property it does not model is a DaqError.
        task.ao_channels.add_ao_voltage_chan(OUTPUTS)
        with pytest.raises(nidaqmx.errors.DaqError) as raised:
            task.out_stream.sleep_time
        assert raised.value.error_code == -200197


def test_a_start_trigger_holds_the_generation_until_its_edge(sim):
    assert sim.daqmxsim_set_devices(f"{CHASSIS}=cDAQ-9185;{MODULE}=NI 9263".encode()) == 0
    wave = sines(100)
    with nidaqmx.Task() as task:
        task.ao_channels.add_ao_voltage_chan(OUTPUTS)
        task.timing.cfg_samp_clk_timing(1000.0, samps_per_chan=100)
        start = task.triggers.start_trigger
        start.cfg_dig_edge_start_trig(PFI0, Edge.FALLING)
        assert (start.trig_type, start.dig_edge_src, start.dig_edge_edge) == (TriggerType.DIGITAL_EDGE, PFI0,
                                                                              Edge.FALLING)
        task.export_signals.export_signal(Signal.SAMPLE_CLOCK, PFI1)
        task.write(wave)
        task.start()
        assert not task.is_task_done()
        assert task.out_stream.total_samp_per_chan_generated == 0
        assert sim.daqmxsim_fire_trigger(PFI0.encode()) == 0
        task.wait_until_done(timeout=10.0)
        assert task.out_stream.total_samp_per_chan_generated == 100
    assert np.array_equal(captured(sim), wave.T)


def test_a_trigger_terminal_the_chassis_has_not_got_is_refused_at_the_start(sim):
    """The default chassis, a cDAQ-9181, has no trigger terminals."""
    with nidaqmx.Task() as task:
        task.ao_channels.add_ao_voltage_chan(OUTPUTS)
        task.timing.cfg_samp_clk_timing(1000.0, samps_per_chan=100)
        task.triggers.start_trigger.cfg_dig_edge_start_trig(PFI0)
        task.write(sines(100))
        with pytest.raises(nidaqmx.errors.DaqError) as raised:
            task.start()
        assert raised.value.error_code == -89120
        assert PFI0 in str(raised.value)
        task.triggers.start_trigger.disable_start_trig()
        task.start()
        task.wait_until_done()
