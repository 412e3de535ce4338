function info = driverInfo()
  % DRIVERINFO  Which driver the library uses: info = aoquad.driverInfo().
  %   info is text of one "name: value" line each: the driver (simulated
  %   or NI-DAQmx), the file it was loaded from, its version, and the
  %   product type of the device of the most recently opened outputs.
  %   Raises aoquad:DriverMissing when the driver cannot be loaded.
  %
  %   See also aoquad.Outputs.
  info = aoquad_mex('driver_info');
end
