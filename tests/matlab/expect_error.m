function e = expect_error(action, identifier, code)
  % Runs action, which must raise `identifier`: the message's first line
  % ends in [status code], and aoquad.lastError returns the code.
  try
    action();
  catch e
    expect(strcmp(e.identifier, identifier), 'raised %s, not %s: %s', e.identifier, ...
           identifier, e.message);
    first = strtok(e.message, sprintf('\n'));
    suffix = sprintf('[status %d]', code);
    expect(numel(first) >= numel(suffix) && strcmp(first(end-numel(suffix)+1:end), suffix), ...
           'the first line does not end in %s: %s', suffix, e.message);
    [last, text] = aoquad.lastError();
    expect(last == code, 'lastError is %d, not %d', last, code);
    expect(isempty(strfind(text, '[status')), 'lastError text: %s', text);
    return;
  end
  error('toolbox_test:failed', 'no error %s was raised', identifier);
end
