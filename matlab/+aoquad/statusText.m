function text = statusText(code)
  % STATUSTEXT  One line for a status code: text = aoquad.statusText(code).
  %   'success' for 0, a line for each of the library's codes (-1000001
  %   invalid argument, ...), and a driver's code by the driver's own text
  %   (when the driver can be loaded), else 'driver status N'. The code of
  %   an error is [code, text] = aoquad.lastError().
  %
  %   See also aoquad.lastError, aoquad.Playback.
  aoquad.Outputs.needGateway();
  text = aoquad_mex('status_text', code);
end
