function list = devices()
  % DEVICES  The devices the driver knows: list = aoquad.devices().
  %   list is a struct array with one element per device, in the driver's
  %   order (0-by-1 when it knows none), of the fields
  %     name      the device's name, as aoquad.Outputs takes a chassis's:
  %               'cDAQ1', or a module's, 'cDAQ1Mod1'
  %     product   its product type: 'cDAQ-9178', 'NI 9263'
  %     channels  its analog outputs as the driver names them, a 1-by-n
  %               cell array of char ({'cDAQ1Mod1/ao0', ...}); 1-by-0 for
  %               a chassis or a device without analog outputs
  %
  %     for d = aoquad.devices()'
  %       fprintf('%s\t%s\t%d analog outputs\n', d.name, d.product, numel(d.channels));
  %     end
  %
  %   See also aoquad.Outputs, aoquad.driverInfo.
  aoquad.Outputs.needGateway();
  list = aoquad_mex('devices');
end
