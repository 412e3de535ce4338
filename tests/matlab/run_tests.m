function run_tests(tests)
  % Runs each test function in turn on a fresh simulator, checks that it
  % left no outputs open and no task alive, and exits Octave with 1 if
  % any failed.
  failed = 0;
  for k = 1:numel(tests)
    name = func2str(tests{k});
    try
      tests{k}();
      expect(aoquad_mex('open_count') == 0, 'outputs left open');
      expect(daqmxsim_mex('live') == 0, '%d tasks left alive', daqmxsim_mex('live'));
      printf('ok      %s\n', name);
    catch e
      failed = failed + 1;
      printf('FAILED  %s\n%s\n', name, e.message);
      for s = e.stack(:)'
        printf('    %s line %d\n', s.name, s.line);
      end
      daqmxsim_mex('reset');
    end
  end
  printf('%d of %d tests failed\n', failed, numel(tests));
  exit(failed > 0);
end
