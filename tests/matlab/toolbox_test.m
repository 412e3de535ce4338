% The toolbox (+aoquad and its gateway) in Octave on the simulated chassis,
% controlled in this process through daqmxsim_mex. Run by CTest:
%   octave-cli --no-gui --norc --no-history toolbox_test.m
% with the toolbox, the gateway and this folder on the path. Each test
% begins on a fresh simulator and must leave no outputs open and no task
% alive. Octave prefixes the gateway's messages with "aoquad_mex: ".
1;

function test_play_is_captured_bit_for_bit()
  x = signal_of(1000 + 37);
  square = signal_of(4);
  cases = {
    'n-by-4 double', x, x
    '4-by-n double', x.', x
    'n-by-4 single', single(x), double(single(x))
    '4-by-n int16', int16(round(10 * x.')), double(int16(round(10 * x)))
    '4-by-4 as n-by-4', square, square
  };
  for k = 1:rows(cases)
    sim = fresh_sim(0);
    o = aoquad.Outputs();
    o.play(cases{k, 2}, 1000);
    o.close();
    [captured, rate] = read_capture(sim.capture);
    expect(isequal(captured, cases{k, 3}), '%s: the capture differs', cases{k, 1});
    expect(rate == 1000, '%s: captured at %g scans/s', cases{k, 1}, rate);
    line = timeline_of(sim);
    expect(rows(line) == 1, '%s: %d generations, not one', cases{k, 1}, rows(line));
  end
end

function test_start_wait_generated_and_abort()
  sim = fresh_sim(1);
  x = signal_of(3000);  % 3 s at 1000 scans/s
  o = aoquad.Outputs();
  p = o.start(x, 1000);
  expect(~p.wait(0.1), 'wait(0.1) said the playback has ended');
  expect(strcmp(p.Status, 'running') && isnan(p.Code) && ~p.Done, 'not running: %s', p.Status);
  expect(p.Generated >= 0 && p.Generated < 3000, 'generated %d', p.Generated);
  p.abort();
  expect(p.Done && strcmp(p.Status, 'aborted') && p.Code == -1000007, 'after abort: %s %d', ...
         p.Status, p.Code);
  expect(p.wait(), 'wait after the abort');  % an abort is no error
  generated = p.Generated;
  expect(generated > 0 && generated < 3000, 'generated %d before the abort', generated);
  line = timeline_of(sim);
  expect(rows(line) == 1 && line(1, 4) == generated, 'timeline scans %d, generated %d', ...
         line(1, 4), generated);
  expect(isequal(read_capture(sim.capture), x(1:generated, :)), 'the capture is not the start');
  held = daqmxsim_mex('outputs');
  expect(isequal(held, x(generated, :)), 'the outputs do not hold the last sample');

  daqmxsim_mex('scale', 0);
  q = o.start(x, 1000);
  expect(q.wait() && strcmp(q.Status, 'completed') && q.Code == 0, 'completed: %s', q.Status);
  expect(q.Generated == 3000, 'generated %d of 3000', q.Generated);
  % The earlier playback still tells how it ended.
  expect(strcmp(p.Status, 'aborted') && p.Generated == generated, 'the first playback: %s', p.Status);
end

function test_loop_with_repeats_and_until_aborted()
  sim = fresh_sim(0);
  w = signal_of(100);
  o = aoquad.Outputs();
  p = o.loop(w, 1000, 'Repeats', 3);
  expect(p.wait() && strcmp(p.Status, 'completed'), 'loop: %s', p.Status);
  expect(p.Generated == 300, 'generated %d of 300', p.Generated);
  expect(isequal(read_capture(sim.capture), repmat(w, 3, 1)), 'the capture is not 3 waveforms');
  line = timeline_of(sim);
  expect(rows(line) == 1 && line(1, 4) == 300, 'the timeline is not one loop of 300 scans');

  daqmxsim_mex('scale', 1);
  p = o.loop(w.', 1000);  % until aborted
  expect(~p.wait(0.3), 'a loop until aborted ended');
  p.abort();
  expect(strcmp(p.Status, 'aborted'), 'loop after abort: %s', p.Status);
  expect(p.Generated > 100, 'the loop generated only %d scans in 0.3 s', p.Generated);
end

function test_a_stream_of_several_blocks()
  sim = fresh_sim(0);
  x = signal_of(2000);
  blocks = {x(1:7, :), x(8:1007, :).', x(1008, :), single(x(1009:2000, :))};
  o = aoquad.Outputs();
  s = o.stream(1000);
  for k = 1:numel(blocks)
    s.write(blocks{k});
  end
  expect(s.Written == 2000, 'written %d of 2000', s.Written);
  s.finish();
  expect(strcmp(s.Status, 'completed') && s.Generated == 2000, 'stream: %s, %d scans', ...
         s.Status, s.Generated);
  expected = [x(1:1008, :); double(single(x(1009:2000, :)))];
  expect(isequal(read_capture(sim.capture), expected), 'the capture is not the blocks in order');
  line = timeline_of(sim);
  expect(rows(line) == 1 && line(1, 4) == 2000, 'the stream is not one generation');
end

function test_every_error_identifier()
  fresh_sim(0);
  x = signal_of(100);
  expect_error(@() aoquad.Outputs('', [1 -1]), 'aoquad:InvalidArgument', -1000001);
  % A char matrix is no name: read column by column it would be another.
  expect_error(@() aoquad.Outputs(['cD'; 'AQ']), 'aoquad:InvalidArgument', -1000001);
  o = aoquad.Outputs();
  cases = {
    @() o.play(zeros(1, 4), 1000), 'aoquad:InvalidArgument', -1000001
    @() o.play(x, NaN), 'aoquad:InvalidArgument', -1000001
    @() o.play(zeros(3, 5), 1000), 'aoquad:InvalidArgument', -1000001
    @() o.play(x, 1000, 'Blocks', 10), 'aoquad:InvalidArgument', -1000001
    @() o.loop(x, 1000, 'Repeats', 0), 'aoquad:InvalidArgument', -1000001
    @() o.set([1 2 3]), 'aoquad:InvalidArgument', -1000001
  };
  for k = 1:rows(cases)
    expect_error(cases{k, :});
  end

  daqmxsim_mex('fail', 'DAQmxStartTask=-200018');
  e = expect_error(@() o.play(x, 1000), 'aoquad:DaqError', -200018);
  expect(numel(strsplit(e.message, sprintf('\n'))) > 1, 'no driver text: %s', e.message);
  daqmxsim_mex('fail', '');

  daqmxsim_mex('scale', 1);
  p = o.loop(x, 1000);
  expect_error(@() o.set([0 0 0 0]), 'aoquad:DaqError', -1000003);  % busy
  expect_error(@() o.start(x, 1000), 'aoquad:DaqError', -1000003);
  expect(strcmp(p.Status, 'running'), 'a refused start disturbed the loop: %s', p.Status);
  p.abort();

  s = o.stream(1000, 'Buffer', 1000);
  e = expect_error(@() s.write(zeros(3000, 4), 0.3), 'aoquad:TimedOut', -1000004);
  expect(s.Written >= 1000 && s.Written < 3000, 'written %d of 3000', s.Written);
  % A negative timeout is "without limit" to the library: refused, naming Inf.
  e = expect_error(@() s.write(x, -1), 'aoquad:InvalidArgument', -1000001);
  expect(~isempty(strfind(e.message, 'Inf (or none) to wait without limit')), 'said: %s', e.message);
  expect_error(@() s.wait(-0.5), 'aoquad:InvalidArgument', -1000001);
  s.abort();
  expect(strcmp(s.Status, 'aborted'), 'the stream after its abort: %s', s.Status);

  daqmxsim_mex('scale', 0);
  s = o.stream(1000);
  s.write(x);
  s.finish();
  s.finish();  % a second time returns, as Python's end() does
  expect(strcmp(s.Status, 'completed'), 'after a second finish: %s', s.Status);

  o.close();
  expect_error(@() o.set([0 0 0 0]), 'aoquad:InvalidHandle', -1000002);
  expect_error(@() o.play(x, 1000), 'aoquad:InvalidHandle', -1000002);
end

function test_a_failed_playback_raises_from_every_wait()
  fresh_sim(0);
  daqmxsim_mex('fail', 'done#1=-200290');
  o = aoquad.Outputs();
  p = o.start(signal_of(1000), 1000);
  expect_error(@() p.wait(), 'aoquad:DaqError', -200290);
  expect_error(@() p.wait(), 'aoquad:DaqError', -200290);
  expect(strcmp(p.Status, 'failed') && p.Code == -200290, 'failed playback: %s', p.Status);
end

function test_a_driver_warning_is_issued_once()
  sim = fresh_sim(0);
  daqmxsim_mex('fail', 'DAQmxStartTask=200015');
  x = signal_of(500);
  o = aoquad.Outputs();
  lastwarn('');
  p = o.start(x, 1000);
  [text, id] = lastwarn();
  expect(strcmp(id, 'aoquad:DaqWarning'), 'warning %s: %s', id, text);
  expect(~isempty(strfind(text, '[status 200015]')), 'the warning: %s', text);
  lastwarn('');
  expect(p.wait() && p.Code == 200015, 'the final status %d', p.Code);
  [text, id] = lastwarn();
  expect(isempty(id), 'the warning came again: %s', text);
  expect(isequal(read_capture(sim.capture), x), 'the signal was not played');
end

function test_finish_after_an_underflow_or_an_abort()
  fresh_sim(1);
  o = aoquad.Outputs();
  s = o.stream(1000, 'Buffer', 500);
  s.write(signal_of(2000));
  pause(1.5);  % the writer stops: the buffer runs dry
  expect_error(@() s.finish(), 'aoquad:DaqError', -200290);
  expect(strcmp(s.Status, 'failed') && s.Code == -200290, 'after the underflow: %s', s.Status);
  expect_error(@() s.finish(), 'aoquad:DaqError', -200290);  % as every wait raises it

  s = o.stream(1000, 'Buffer', 500);
  s.write(signal_of(100));
  s.abort();
  s.finish();  % an abort is no error
  expect(strcmp(s.Status, 'aborted'), 'after the abort: %s', s.Status);

  % The ended stream's object leaves a later stream alone.
  later = o.stream(1000, 'Buffer', 500);
  later.write(signal_of(100));
  expect_error(@() s.write(signal_of(10)), 'aoquad:DaqError', -1000008);
  s.finish();
  expect(~later.Done, 'the earlier stream''s finish ended the later one');
  later.finish();
  expect(strcmp(later.Status, 'completed') && later.Generated == 100, ...
         'the later stream: %s, %d scans', later.Status, later.Generated);
end

function test_driver_warnings_of_open_close_and_a_stream_end()
  x = signal_of(100);
  cases = {
    'open', 'DAQmxSelfTestDevice=200015', @(o) 0
    'close', 'DAQmxClearTask=200015', @close_after_a_set
    'finish', 'DAQmxStartTask=200015', @(o) finish_a_short_stream(o, x)
  };
  for k = 1:rows(cases)
    fresh_sim(0);
    daqmxsim_mex('fail', cases{k, 2});
    lastwarn('');
    o = aoquad.Outputs();
    if ~strcmp(cases{k, 1}, 'open')
      [text, id] = lastwarn();
      expect(isempty(id), '%s: a warning before it: %s', cases{k, 1}, text);
    end
    cases{k, 3}(o);
    [text, id] = lastwarn();
    expect(strcmp(id, 'aoquad:DaqWarning') && ~isempty(strfind(text, '[status 200015]')), ...
           '%s: the warning %s: %s', cases{k, 1}, id, text);
    o.close();
  end
end

function close_after_a_set(o)
  o.set([0.5 0 0 0]);  % its task is cleared at the close
  o.close();
end

function finish_a_short_stream(o, x)
  s = o.stream(1000, 'Buffer', 1000);
  s.write(x);  % shorter than the buffer: it starts at the end
  s.finish();
  expect(strcmp(s.Status, 'completed'), 'the stream: %s', s.Status);
end

function test_clear_of_an_object_closes_it()
  sim = fresh_sim(1);
  o = aoquad.Outputs();
  o.set([0.5 0 0 0]);
  clear o
  expect(aoquad_mex('open_count') == 0 && daqmxsim_mex('live') == 0, 'clear left it open');

  o = aoquad.Outputs();
  p = o.start(signal_of(5000), 1000);
  pause(0.1);
  clear o p  % the playback holds its outputs: both must go
  expect(aoquad_mex('open_count') == 0 && daqmxsim_mex('live') == 0, 'clear left it playing');
  line = timeline_of(sim);
  expect(rows(line) == 1 && line(1, 4) < 5000, 'the playback did not end early');

  o = aoquad.Outputs();
  p = o.start(signal_of(5000), 1000);
  delete(o);
  expect(aoquad_mex('open_count') == 0, 'delete left it open');
  expect(strcmp(p.Status, 'aborted'), 'after delete the playback is %s', p.Status);
end


function test_driver_info()
  fresh_sim(0);
  info = aoquad.driverInfo();
  expect(~isempty(strfind(info, 'driver: simulated')), 'driver info: %s', info);
  o = aoquad.Outputs();
  info = aoquad.driverInfo();
  expect(~isempty(strfind(info, 'cDAQ1')), 'no device: %s', info);
end

function test_help_describes_the_arguments()
  topics = {
    'aoquad.Outputs', 'n-by-4'
    'aoquad.Outputs.play', 'scans per second'
    'aoquad.Outputs.start', 'aoquad.Playback'
    'aoquad.Outputs.loop', 'Repeats'
    'aoquad.Outputs.stream', 'Buffer'
    'aoquad.Outputs.set', 'volts'
    'aoquad.Outputs', 'open and playing for as long as p lives'
    'aoquad.Playback', 'timeout'
    'aoquad.Playback.wait', 'timeout'
    'aoquad.Stream', 'finish'
    'aoquad.Stream.write', '1-by-4'
    'aoquad.driverInfo', 'driver'
    'aoquad.lastError', 'code'
  };
  for k = 1:rows(topics)
    text = evalc(['help ' topics{k, 1}]);
    expect(~isempty(strfind(text, topics{k, 2})), 'help %s lacks "%s"', topics{k, :});
  end
end

run_tests({@test_play_is_captured_bit_for_bit, @test_start_wait_generated_and_abort, ...
           @test_loop_with_repeats_and_until_aborted, @test_a_stream_of_several_blocks, ...
           @test_every_error_identifier, @test_a_failed_playback_raises_from_every_wait, ...
           @test_a_driver_warning_is_issued_once, @test_finish_after_an_underflow_or_an_abort, ...
           @test_driver_warnings_of_open_close_and_a_stream_end, @test_clear_of_an_object_closes_it, ...
           @test_driver_info, @test_help_describes_the_arguments});
