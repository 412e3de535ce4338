"""Lists the devices the driver knows with their analog outputs, then opens
the outputs of a chassis that is not there: the error names those that are."""
import aoquad

for device in aoquad.devices():
    outputs = f"{len(device.channels)} analog outputs" if device.channels else "no analog outputs"
    print(f"{device.name:12} {device.product:10} {outputs}")

try:
    aoquad.Outputs("NoSuchChassis")
except aoquad.DaqError as error:
    print(error.code, error.text.splitlines()[-1])   # -200220 Devices the driver knows: ...
