% Unloading the toolbox's gateway while a playback runs, in an Octave of its
% own: `clear functions` clears the test functions too.
1;

function test_clear_functions_while_a_playback_runs()
  sim = fresh_sim(1);
  x = signal_of(3000);
  o = aoquad.Outputs();
  p = o.start(x, 1000);
  clear functions
  expect(strcmp(p.Status, 'running'), 'after clear functions: %s', p.Status);
  p.abort();
  daqmxsim_mex('scale', 0);
  o.play(x(1:200, :), 1000);
  captured = read_capture(sim.capture);
  expect(isequal(captured(end-199:end, :), x(1:200, :)), 'the new playback was not captured');

  % Unloaded all the same: everything is closed first, and a new object
  % works; the old one is refused.
  daqmxsim_mex('scale', 1);
  p = o.start(x, 1000);
  munlock('aoquad_mex');
  clear functions
  expect(daqmxsim_mex('live') == 0, 'the unload left a task');
  expect(p.Done, 'the playback runs on after the unload');
  expect_error(@() o.set([0 0 0 0]), 'aoquad:InvalidHandle', -1000002);
  daqmxsim_mex('scale', 0);
  fresh_outputs = aoquad.Outputs();
  fresh_outputs.play(x(1:50, :), 1000);
  fresh_outputs.close();
  o.close();
end

run_tests({@test_clear_functions_while_a_playback_runs});
