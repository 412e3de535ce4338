% Lists the devices the driver knows with their analog outputs, then opens
% the outputs of a chassis that is not there: the error names those that are.
for d = aoquad.devices()'                % a struct array: one column to loop over
  fprintf('%-12s %-10s %d analog outputs\n', d.name, d.product, numel(d.channels));
end
try
  aoquad.Outputs('NoSuchChassis');
catch err
  lines = strsplit(err.message, sprintf('\n'));
  disp(lines{end});                       % Devices the driver knows: ...
end
