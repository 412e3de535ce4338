function [text, numbers] = version()
  % VERSION  The version of the aoquad library that is loaded:
  %   text = aoquad.version() gives it as text, '1.3.0', say;
  %   [text, numbers] = aoquad.version() also as [major minor patch].
  %   The numbers follow semantic versioning, and are the Python package's
  %   and aoquad-run --version's.
  %
  %   See also aoquad.Outputs, aoquad.driverInfo.
  aoquad.Outputs.needGateway();
  numbers = aoquad_mex('version');
  text = sprintf('%d.%d.%d', numbers);
end
