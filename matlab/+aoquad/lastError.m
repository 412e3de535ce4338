function [code, text] = lastError()
  % LASTERROR  The toolbox's last error: [code, text] = aoquad.lastError().
  %   code is its status (0 when there was none): a negative driver error
  %   code, or one of the library's own codes (-1000001 invalid argument,
  %   -1000002 invalid handle, -1000003 busy, -1000004 timed out, -1000005
  %   out of memory, -1000006 driver missing, -1000008 no stream). text is
  %   the library's text, without the [status N] that the error's message
  %   adds. Use it in a catch block to tell errors of the same identifier
  %   apart, such as aoquad:DaqError's driver codes.
  %
  %   See also aoquad.Outputs.
  aoquad.Outputs.needGateway();
  [code, text] = aoquad_mex('last_error');
end
