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

function test_channels_example()
  assert(daqmxsim_mex('devices', 'cDAQ1=cDAQ-9178;cDAQ1Mod1=NI 9264;cDAQ1Mod2=NI 9263') == 0);
  assert(daqmxsim_mex('triggers', '/cDAQ1/PFI0@0') == 0);
  sim = fresh_sim(0);
  shown = evalc('run(fullfile(getenv(''AOQUAD_EXAMPLES''), ''channels.m''))');
  expect(~isempty(strfind(shown, 'cDAQ1Mod2/ao0, cDAQ1Mod2/ao1')), 'shown: %s', shown);
  expect(~isempty(strfind(shown, 'armed on /cDAQ1/PFI0, the clock at 10000 scans/s')) && ...
         ~isempty(strfind(shown, 'completed')), 'shown: %s', shown);
  expect(isequal(read_capture(sim.capture), [pair; pair]), 'the capture is not the pair twice');
  expect(daqmxsim_mex('output', 'cDAQ1Mod2/ao0') == 0 && daqmxsim_mex('output', 'cDAQ1Mod2/ao1') == 0, ...
         'the outputs are not at 0 V');
  assert(daqmxsim_mex('triggers', '') == 0 && daqmxsim_mex('devices', '') == 0);
end

function test_schedule_trial_example()
  sim = fresh_sim(0);
  % Where it writes onsets.csv: source runs it in this folder (run would
  % run it in the examples' own).
  here = pwd();
  back = onCleanup(@() cd(here));
  cd(getenv('AOQUAD_TEST_DIR'));
  shown = evalc('source(fullfile(getenv(''AOQUAD_EXAMPLES''), ''schedule_trial.m''))');
  expect(~isempty(strfind(shown, 'tone B x 3 at scan  50000, planned  50000')) && ...
         ~isempty(strfind(shown, 'as planned')) && isempty(strfind(shown, 'NOT')), 'shown: %s', shown);
  written = strsplit(strtrim(fileread('onsets.csv')), "\n");
  delete('onsets.csv');
  expect(strcmp(written{1}, 'segment,onset_scan,onset_seconds,planned_scan') && ...
         strcmp(written{5}, 'tone C,110000,NaN,110000'), 'onsets.csv: %s', strjoin(written, ' | '));
  t = (0:19999)' / 100000;
  tone = @(hz) repmat(0.5 * sin(2 * pi * hz * t), 1, 4);
  expect(isequal(read_capture(sim.capture), [tone(440); zeros(30000, 4); repmat(tone(660), 3, 1); ...
                                              tone(880)]), 'the capture is not the trial');
  line = timeline_of(sim);
  expect(rows(line) == 1 && line(1, 4) == 130000, 'one generation of 130000 scans');
end

run_tests({@test_outputs_example, @test_errors_example, @test_channels_example, ...
           @test_schedule_trial_example});
