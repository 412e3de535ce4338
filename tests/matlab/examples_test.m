% The documentation's examples (examples/matlab), each run as it is on
% the simulated chassis, and what they played.
1;

function test_outputs_example()
  sim = fresh_sim(0);
  run(fullfile(getenv('AOQUAD_EXAMPLES'), 'outputs.m'));
  expect(~isempty(strfind(info, 'driver: simulated')), 'info: %s', info);
  expected = [signal; signal; repmat(signal(1:1000, :), 10, 1); signal];
  expect(isequal(read_capture(sim.capture), expected), 'the capture is not what it played');
  line = timeline_of(sim);
  expect(isequal(line(:, 4)', [10000 10000 10000 10000]), 'the generations: %s', ...
         mat2str(line(:, 4)'));
  expect(isequal(daqmxsim_mex('outputs'), signal(end, :)), 'the outputs do not hold the end');
end

function test_errors_example()
  sim = fresh_sim(0);
  shown = evalc('run(fullfile(getenv(''AOQUAD_EXAMPLES''), ''errors.m''))');
  expect(~isempty(regexp(shown, 'aoquad:DaqError, code -2\d{5}:')), 'shown: %s', shown);
  expect(~isempty(strfind(shown, 'aoquad:InvalidArgument')), 'shown: %s', shown);
  expect(~isempty(strfind(shown, 'aborted')), 'shown: %s', shown);
  line = timeline_of(sim);
  expect(rows(line) == 1, 'the refused playback played: %d generations', rows(line));
end

run_tests({@test_outputs_example, @test_errors_example});
