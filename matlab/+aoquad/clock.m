function seconds = clock()
  % CLOCK  The library's clock, in seconds: t = aoquad.clock().
  %   Monotonic (CLOCK_MONOTONIC on Linux, the performance counter on
  %   Windows), from an arbitrary start. The start times of playbacks
  %   (p.StartTime) and the onsets of a schedule's segments (seg.Onset) are
  %   on it, so that a program compares its own events with them.
  %
  %   See also aoquad.Schedule, aoquad.Segment, aoquad.Playback.
  aoquad.Outputs.needGateway();
  seconds = aoquad_mex('clock');
end
