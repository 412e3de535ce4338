% The toolbox on any list of outputs, with its settings, the library's
% version and status texts and the rate the clock runs at, in Octave on the
% simulated chassis's layout of a cDAQ-9178 with an NI 9264 (16 channels)
% in slot 1 and an NI 9263 in slot 2. Run by CTest as toolbox_test is.
1;

function sim = layout_sim(scale)
  % A fresh simulator with the devices of the layout.
  assert(daqmxsim_mex('devices', 'cDAQ1=cDAQ-9178;cDAQ1Mod1=NI 9264;cDAQ1Mod2=NI 9263') == 0);
  assert(daqmxsim_mex('triggers', '') == 0);
  sim = fresh_sim(scale);
end

function x = rows_of(n, k)
  % n scans of k distinct outputs, n-by-k, each ending away from 0 V.
  t = (0:n-1)' / 1000;
  x = 0.1 * (1:k) + 0.5 * sin(2*pi*t*(1:k));
end

function levels = levels_of(o)
  levels = cellfun(@(name) daqmxsim_mex('output', name), o.Channels);
end

function test_any_list_is_captured_bit_for_bit()
  cases = {
    'cDAQ1Mod2/ao0:3', {'cDAQ1Mod2/ao0', 'cDAQ1Mod2/ao1', 'cDAQ1Mod2/ao2', 'cDAQ1Mod2/ao3'}
    'cDAQ1Mod1/ao0:15', arrayfun(@(c) sprintf('cDAQ1Mod1/ao%d', c), 0:15, 'UniformOutput', false)
    'cDAQ1Mod2/ao1', {'cDAQ1Mod2/ao1'}
    'cDAQ1Mod2/ao3,cDAQ1Mod1/ao15:14', {'cDAQ1Mod2/ao3', 'cDAQ1Mod1/ao15', 'cDAQ1Mod1/ao14'}
  };
  for k = 1:rows(cases)
    sim = layout_sim(0);
    names = cases{k, 2};
    x = rows_of(600, numel(names));
    o = aoquad.Outputs("Channels", cases{k, 1}, "Volts", [-5 5]);
    expect(isequal(o.Channels, names), '%s: the channels %s', cases{k, 1}, strjoin(o.Channels, ' '));
    o.play(x, 1000);
    p = o.start(x(1:300, :).', 1000);  % k-by-n too
    expect(p.wait() && strcmp(p.Status, 'completed'), '%s: the start %s', cases{k, 1}, p.Status);
    p = o.loop(x(1:100, :), 1000, 'Repeats', 2);
    p.wait();
    s = o.stream(1000);
    s.write(x(1:250, :));
    s.write(x(251:end, :));
    s.finish();
    expect(isequal(levels_of(o), x(end, :)), '%s: the outputs hold %s', cases{k, 1}, ...
           mat2str(levels_of(o)));
    o.set(-x(7, :));
    expect(isequal(levels_of(o), -x(7, :)), '%s: the levels read back %s', cases{k, 1}, ...
           mat2str(levels_of(o)));
    o.close();
    expected = [x; x(1:300, :); x(1:100, :); x(1:100, :); x];
    expect(isequal(read_capture(sim.capture), expected), '%s: the capture differs', cases{k, 1});
    line = timeline_of(sim);
    expect(isequal(line(:, 4:6), [600 0 numel(names); 300 0 numel(names); 200 0 numel(names); ...
                                  600 0 numel(names)]), '%s: the timeline %s', cases{k, 1}, ...
           mat2str(line(:, 4:6)));
  end
end

function test_signals_of_one_column_or_one_row_per_output()
  sim = layout_sim(0);
  o = aoquad.Outputs("channels", "cDAQ1Mod2/ao0:1");
  square = rows_of(2, 2);
  o.play(square, 1000);  % 2-by-2: read as n-by-2
  o.play(rows_of(50, 2).', 1000);
  one = aoquad.Outputs("Channels", "cDAQ1Mod2/ao3");
  cases = {
    @() o.play(zeros(10, 3), 1000), 'is 10-by-3: it must be n-by-2 (a column per output) or 2-by-n'
    @() o.play(zeros(4, 10), 1000), 'is 4-by-10'
    @() o.set([0 0 0 0]), 'levels must be 2 real numbers, one per output'
    @() one.set([0 0]), 'levels must be 1 real numbers'
  };
  for k = 1:rows(cases)
    e = expect_error(cases{k, 1}, 'aoquad:InvalidArgument', -1000001);
    expect(~isempty(strfind(e.message, cases{k, 2})), 'said: %s', e.message);
  end
  o.close();
  one.play((1:10)' / 10, 1000);  % n-by-1
  one.play((1:10) / 10, 1000);   % 1-by-n
  one.set(0.25);
  expect(daqmxsim_mex('output', 'cDAQ1Mod2/ao3') == 0.25, 'one output''s level');
  one.close();
  captured = read_capture(sim.capture);
  expect(isequal(captured, [square; rows_of(50, 2)]), 'the capture of two outputs differs');
end

function test_the_forms_of_the_constructor()
  layout_sim(0);
  cases = {
    {'cDAQ1', [-1 1]}, [-1 1], 4
    {"VOLTS", [-2 2]}, [-2 2], 4
    {'Volts', [-3 3], 'Channels', 'cDAQ1Mod1/ao0:15'}, [-3 3], 16
    {'Channels', 'cDAQ1Mod2/ao2', 'Device', ''}, [-10 10], 1
  };
  for k = 1:rows(cases)
    o = aoquad.Outputs(cases{k, 1}{:});
    expect(isequal(o.Volts, cases{k, 2}) && numel(o.Channels) == cases{k, 3}, ...
           'case %d: %s, %d channels', k, mat2str(o.Volts), numel(o.Channels));
    o.close();
  end
  refused = {
    {'Channels', 'cDAQ1Mod2/ao0', 'Device', 'cDAQ1'}, 'aoquad:InvalidArgument', -1000001, 'not both'
    {'Channels', 5}, 'aoquad:InvalidArgument', -1000001, 'Channels must be one row of text'
    {'Volts', [-1 1], 'Range', 3}, 'aoquad:InvalidArgument', -1000001, 'unknown option'
    {'cDAQ1', [-1 1], 'Channels'}, 'aoquad:InvalidArgument', -1000001, 'name-value pairs'
    {'Channels', 'cDAQ1Mod1/ao0:300'}, 'aoquad:InvalidArgument', -1000001, '256'
    {'Channels', 'cDAQ1Mod2/ao0:7'}, 'aoquad:DaqError', -200170, 'does not exist'
  };
  for k = 1:rows(refused)
    e = expect_error(@() aoquad.Outputs(refused{k, 1}{:}), refused{k, 2:3});
    expect(~isempty(strfind(e.message, refused{k, 4})), 'case %d said: %s', k, e.message);
  end
end

function test_settings_and_their_errors()
  layout_sim(1);
  o = aoquad.Outputs("Channels", "cDAQ1Mod2/ao0:1", "Volts", [-1 1]);
  expect(strcmp(o.setting('StartTrigger'), '') && strcmp(o.setting('afterplayback'), 'hold') ...
         && strcmp(o.setting('start_trigger_edge'), 'rising'), 'the defaults');
  o.configure("StartTrigger", "/cDAQ1/PFI1", "StartTriggerEdge", "falling", "AfterPlayback", "zero");
  expect(strcmp(o.setting('StartTrigger'), '/cDAQ1/PFI1') && ...
         strcmp(o.setting('StartTriggerEdge'), 'falling') && ...
         strcmp(o.setting('AfterPlayback'), 'zero'), 'the settings read back');
  cases = {
    {'StartTrigger', '', 'AfterPlayback', 'never'}, 'after_playback takes hold or zero'
    {'StartTrigger', '', 'Loudness', '11'}, 'unknown setting; the settings are StartTrigger'
    {'StartTrigger', 3}, 'StartTrigger takes text'
    {'StartTrigger'}, 'name-value pairs'
  };
  for k = 1:rows(cases)
    e = expect_error(@() o.configure(cases{k, 1}{:}), 'aoquad:InvalidArgument', -1000001);
    expect(~isempty(strfind(e.message, cases{k, 2})), 'case %d said: %s', k, e.message);
    expect(strcmp(o.setting('StartTrigger'), '/cDAQ1/PFI1'), 'case %d changed a setting', k);
  end
  o.configure('StartTrigger', '');
  p = o.loop(rows_of(100, 2), 1000);
  expect_error(@() o.configure('AfterPlayback', 'hold'), 'aoquad:DaqError', -1000003);
  p.abort();
  expect(isequal(levels_of(o), [0 0]), 'AfterPlayback zero left %s', mat2str(levels_of(o)));
  o.close();
  o = aoquad.Outputs("Channels", "cDAQ1Mod2/ao0", "Volts", [1 2]);
  e = expect_error(@() o.configure('AfterPlayback', 'zero'), 'aoquad:InvalidArgument', -1000001);
  expect(~isempty(strfind(e.message, 'needs 0 V')), 'said: %s', e.message);
  o.close();
end

function test_a_triggered_playback_waits_for_its_edge()
  sim = layout_sim(0);
  x = rows_of(300, 2);
  o = aoquad.Outputs("Channels", "cDAQ1Mod2/ao0:1");
  o.configure("StartTrigger", "/cDAQ1/PFI0", "AfterPlayback", "zero");
  p = o.start(x, 1000);
  expect(~p.wait(0.3) && p.Generated == 0, 'armed, it generated %d', p.Generated);
  assert(daqmxsim_mex('fire', '/cDAQ1/PFI0') == 0);
  expect(p.wait(10) && strcmp(p.Status, 'completed') && p.Generated == 300, 'fired: %s', p.Status);
  expect(isequal(levels_of(o), [0 0]), 'zero after completion left %s', mat2str(levels_of(o)));
  % An edge the simulator schedules: play returns once it has played.
  assert(daqmxsim_mex('triggers', '/cDAQ1/PFI0@0') == 0);
  o.play(x(1:100, :), 1000);
  % No edge: an abort ends the armed playback, and 0 V follows.
  assert(daqmxsim_mex('triggers', '') == 0);
  o.configure("StartTrigger", "/cDAQ1/PFI1");
  p = o.loop(x, 1000);
  expect(~p.wait(0.2), 'a loop without an edge ended');
  p.abort();
  expect(strcmp(p.Status, 'aborted') && p.Generated == 0, 'the armed loop: %s', p.Status);
  o.close();
  expect(isequal(read_capture(sim.capture), [x; x(1:100, :)]), 'the capture differs');
  expect(rows(timeline_of(sim)) == 2, 'an armed loop left a generation');
end

function test_version_status_texts_and_the_rate()
  layout_sim(0);
  [text, numbers] = aoquad.version();
  expect(strcmp(text, getenv('AOQUAD_VERSION')) && isequal(numbers, ...
         str2double(strsplit(getenv('AOQUAD_VERSION'), '.'))), 'the version %s', text);
  expect(strcmp(aoquad.statusText(0), 'success'), 'status 0: %s', aoquad.statusText(0));
  expect(strncmp(aoquad.statusText(-1000003), 'busy', 4), 'busy: %s', aoquad.statusText(-1000003));
  expect(~isempty(strfind(aoquad.statusText(-50103), 'reserved')), 'the driver''s text');
  expect_error(@() aoquad.statusText(0.5), 'aoquad:InvalidArgument', -1000001);
  o = aoquad.Outputs("Channels", "cDAQ1Mod2/ao0:1");
  p = o.start(rows_of(100, 2), 44100);
  expect(p.Rate == 80e6 / 1814, 'the rate %.6f', p.Rate);  % 80 MHz / a whole divisor
  p.wait();
  s = o.stream(48000, 'Buffer', 100);
  expect(s.Rate == 80e6 / 1667, 'the stream''s rate %.6f', s.Rate);
  s.write(rows_of(100, 2));
  s.finish();
  p = o.start(rows_of(100, 2), 10000);
  expect(p.Rate == 10000, 'the rate %.6f', p.Rate);
  p.wait();
  o.close();
  assert(daqmxsim_mex('devices', '') == 0);  % the default layout for the next tests
end

run_tests({@test_any_list_is_captured_bit_for_bit, @test_signals_of_one_column_or_one_row_per_output, ...
           @test_the_forms_of_the_constructor, @test_settings_and_their_errors, ...
           @test_a_triggered_playback_waits_for_its_edge, @test_version_status_texts_and_the_rate});
