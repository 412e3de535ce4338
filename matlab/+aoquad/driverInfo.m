function info = driverInfo()
  % DRIVERINFO  Which driver the library uses: info = aoquad.driverInfo().
  %   info is text of one "name: value" line each: the driver (simulated
  %   or NI-DAQmx), the file it was loaded from, its version, and the
  %   product type of the device of the most recently opened outputs.
  %   When the driver cannot be loaded, its last line "not loaded:" says
  %   which file was looked for and why: run it first on a lab PC.
  %
  %   See also aoquad.Outputs.
  aoquad.Outputs.needGateway();
  info = aoquad_mex('driver_info');
end
