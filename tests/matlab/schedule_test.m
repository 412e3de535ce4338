% The toolbox's schedules (aoquad.Schedule, aoquad.Segment), aoquad.clock
% and p.StartTime, in Octave on the simulated chassis. Run by CTest as
% toolbox_test is.
1;

function x = part_of(n, seed)
  % n scans of four distinct outputs in (-1, 1), n-by-4.
  x = sin((1:n)' * [1.1 2.3 3.7 5.3] * seed) * 0.9;
end

function x = made_and_forgotten(n, seed)
  % A matrix whose only reference the caller gets.
  x = part_of(n, seed) * 0.5;
end

function offset = to_library(sim)
  % What to add to a time of the timeline to have it on aoquad.clock().
  best = Inf;
  for k = 1:20
    before = aoquad.clock();
    at = daqmxsim_mex('clock');
    after = aoquad.clock();
    if after - before < best
      best = after - before;
      offset = (before + after) / 2 - at;
    end
  end
end

function test_segments_back_to_back_with_their_onsets()
  sim = fresh_sim(0);
  a = part_of(1, 1); b = part_of(7, 2); c = part_of(2000, 3);
  o = aoquad.Outputs([], [-1 1]);
  s = o.schedule(10000);
  sa = s.add(a, 'Repeats', 3);
  sb = s.add(b.');  % k-by-n too
  sc = s.add(c, 'Repeats', 2);
  expect(isnan(sa.OnsetScan) && isnan(sa.Onset), 'an onset before the start');
  s.finish();
  expect(strcmp(s.Status, 'completed') && s.Generated == 3 + 7 + 4000, 'the schedule: %s, %d', ...
         s.Status, s.Generated);
  expect(isequal([sa.OnsetScan sb.OnsetScan sc.OnsetScan], [0 3 10]), 'the onsets %s', ...
         mat2str([sa.OnsetScan sb.OnsetScan sc.OnsetScan]));
  expect(isequal([sa.Passes sb.Passes sc.Passes], [3 1 2]), 'the passes');
  expect(isnan(sc.Onset) && isnan(s.StartTime), 'seconds at time scale 0');
  expect(s.Released == 3 && isnan(s.Playing), 'released %d', s.Released);
  expect(isequal(read_capture(sim.capture), [repmat(a, 3, 1); b; c; c]), 'the capture differs');
  expect(rows(timeline_of(sim)) == 1, 'one generation');
  o.play(part_of(100, 4), 10000);  % its figures stay
  expect(sc.OnsetScan == 10 && sc.ScansPlayed == 4000, 'after the next playback');
  o.close();
end

function test_a_looping_segment_replaced_in_real_time()
  sim = fresh_sim(1);
  looped = part_of(1000, 5); next = part_of(300, 6);
  o = aoquad.Outputs([], [-1 1]);
  s = o.schedule(10000, 'Buffer', 2000);
  loop = s.add(looped, 'Repeats', Inf);
  expect(isinf(loop.Repeats), 'Repeats Inf');
  s.start();
  pause(0.5);
  last = s.add(next);
  s.finish();
  passes = loop.Passes;
  expect(passes >= 3 && loop.ScansPlayed == 1000 * passes, '%d passes, %d scans', passes, ...
         loop.ScansPlayed);
  expect(last.OnsetScan == 1000 * passes, 'the next at %d', last.OnsetScan);
  expect(isequal(read_capture(sim.capture), [repmat(looped, passes, 1); next]), ...
         'whole passes, then the next segment');
  line = timeline_of(sim);
  expect(abs(s.StartTime - (line(1, 2) + to_library(sim))) < 0.002, 'the start time is off by %g', ...
         s.StartTime - line(1, 2) - to_library(sim));
  expect(abs(last.Onset - (s.StartTime + last.OnsetScan / s.Rate)) < 1e-9, 'the onset seconds');
  expect(last.Onset < aoquad.clock(), 'an onset in the future');
  o.close();
end

function test_the_toolbox_keeps_each_matrix_until_it_is_released()
  sim = fresh_sim(0.2);
  o = aoquad.Outputs([], [-1 1]);
  s = o.schedule(20000);
  expected = [];
  for k = 1:30
    s.add(made_and_forgotten(500, k));
    expected = [expected; made_and_forgotten(500, k)];
    if k == 10
      s.start();
    end
    junk = ones(500, 4) * 0.75;  % reuses freed memory, if any was freed
  end
  released = s.Released;
  kept = cellfun(@(x) ~isempty(x), o.Kept);
  expect(released > 0 && released < 30, 'released %d', released);
  expect(~any(kept(1:released - 1)) && all(kept(released + 1:end)), ...
         'the released ones are let go of, the rest kept');
  s.finish();
  expect(isempty(o.Kept), 'kept after the end');
  expect(isequal(read_capture(sim.capture), expected), 'the capture differs');
  o.close();
end

function test_an_ended_schedule_leaves_the_matrices_of_later_playbacks_alone()
  % An add of a schedule that has ended is refused; the matrices the
  % toolbox keeps for the playback that runs now stay kept.
  sim = fresh_sim(0.2);
  o = aoquad.Outputs([], [-1 1]);
  before = o.schedule(10000);
  before.finish();  % ended with no segment
  later = o.schedule(10000);
  later.add(made_and_forgotten(3000, 11));
  later.start();
  expect_error(@() before.add(part_of(10, 12)), 'aoquad:DaqError', -1000008);
  expect(~isempty(o.Kept{1}), 'the later schedule''s matrix was let go of');
  junk = ones(3000, 4) * 0.75;  % reuses freed memory, if any was freed
  later.finish();
  p = o.start(made_and_forgotten(3000, 13), 10000);
  expect_error(@() before.add(part_of(10, 12)), 'aoquad:DaqError', -1000008);
  expect(~isempty(o.Kept{1}), 'the started playback''s matrix was let go of');
  junk = ones(3000, 4) * 0.75;
  p.wait();
  expect(isequal(read_capture(sim.capture), ...
                 [made_and_forgotten(3000, 11); made_and_forgotten(3000, 13)]), ...
         'the capture differs');
  o.close();
end

function test_the_segments_figures_outlive_a_close_or_a_later_playback()
  % Their schedule ended by a close while it played, or unseen before the
  % next playback began: what each segment played is kept all the same.
  sim = fresh_sim(1);
  o = aoquad.Outputs([], [-1 1]);
  s = o.schedule(10000);
  a = s.add(part_of(1000, 14));
  looped = s.add(part_of(500, 15), 'Repeats', Inf);
  s.start();
  pause(0.3);
  o.close();
  expect(a.OnsetScan == 0 && a.ScansPlayed == 1000 && looped.OnsetScan == 1000, ...
         'after the close: %s', mat2str([a.OnsetScan a.ScansPlayed looped.OnsetScan]));
  expect(looped.ScansPlayed == s.Generated - 1000 && looped.Passes >= 2, ...
         'the looping segment after the close: %d of %d', looped.ScansPlayed, s.Generated);
  o = aoquad.Outputs([], [-1 1]);
  s = o.schedule(10000);
  b = s.add(part_of(300, 16));
  s.start();  % runs dry, unseen
  pause(0.2);
  o.play(part_of(100, 17), 10000);
  expect(b.OnsetScan == 0 && b.ScansPlayed == 300, 'after the next playback: %s', ...
         mat2str([b.OnsetScan b.ScansPlayed]));
  o.close();
end

function test_refusals_and_running_dry()
  sim = fresh_sim(1);
  o = aoquad.Outputs([], [-1 1]);
  s = o.schedule(10000);
  expect_error(@() s.add(part_of(10, 7), 'Repeats', 0), 'aoquad:InvalidArgument', -1000001);
  expect_error(@() s.add(part_of(10, 7), 'Repeats', 1.5), 'aoquad:InvalidArgument', -1000001);
  loud = part_of(10, 7); loud(4, 2) = 2;
  expect_error(@() s.add(loud), 'aoquad:InvalidArgument', -1000001);
  expect(isempty(s.Segments), 'a refused segment was kept');
  s.add(part_of(1000, 8));
  s.add(part_of(500, 9));
  s.start();
  expect_error(@() s.start(), 'aoquad:DaqError', -1000003);
  try
    s.wait();
    error('the schedule did not run dry');
  catch err
    expect(~isempty(strfind(err.message, 'ran dry after scan 499 of segment 1')), '%s', err.message);
  end
  expect_error(@() s.add(part_of(10, 7)), 'aoquad:DaqError', -200290);
  expect_error(@() s.finish(), 'aoquad:DaqError', -200290);
  o.close();
  expect_error(@() o.schedule(1000), 'aoquad:InvalidHandle', -1000002);  % closed
end

run_tests({@test_segments_back_to_back_with_their_onsets, ...
           @test_a_looping_segment_replaced_in_real_time, ...
           @test_the_toolbox_keeps_each_matrix_until_it_is_released, ...
           @test_an_ended_schedule_leaves_the_matrices_of_later_playbacks_alone, ...
           @test_the_segments_figures_outlive_a_close_or_a_later_playback, ...
           @test_refusals_and_running_dry});
