% Telling failures apart: the error's identifier, and the code from
% aoquad.lastError.
o = aoquad.Outputs("", [-1 1]);
try
  o.play(2 * ones(1000, 4), 1000);                 % 2 V is outside the declared range
catch err
  [code, text] = aoquad.lastError();
  fprintf('%s, code %d:\n%s\n', err.identifier, code, text);
end
try
  o.play(zeros(1000, 3), 1000);                    % not four outputs
catch err
  disp(err.identifier)                             % aoquad:InvalidArgument
end
p = o.start(zeros(100000, 4), 1000);               % 100 s
p.abort();                                         % not an error
disp(p.Status)                                     % aborted
o.close();
