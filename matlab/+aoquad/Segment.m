classdef Segment < handle
  % SEGMENT  One segment of an aoquad.Schedule, as s.add returns it.
  %
  %   seg.Number        its place in the schedule: 0, 1, 2, ... in the order
  %                     of the adds
  %   seg.Scans         scans per output of one pass
  %   seg.Repeats       its passes (Inf: it loops until the next segment)
  %   seg.OnsetScan     where it began, in scans from the schedule's first
  %                     scan; NaN while it has not begun
  %   seg.Onset         when it began, in seconds on aoquad.clock(): the
  %                     schedule's StartTime plus OnsetScan over its Rate;
  %                     NaN before it begins, and where the generation does
  %                     not run in real time (the simulated chassis at a
  %                     time scale other than 1)
  %   seg.ScansPlayed   its scans generated so far, over all its passes
  %   seg.Passes        its whole passes generated so far
  %
  %   Once the schedule has ended these stay as they were at its end, also
  %   after o.close() or a later playback on the outputs.
  %
  %   See also aoquad.Schedule, aoquad.clock.

  properties (SetAccess = private)
    Schedule           % the aoquad.Schedule it belongs to
    Number
    Scans
    Repeats
  end

  properties (Dependent)
    OnsetScan
    Onset
    ScansPlayed
    Passes
  end

  methods
    function obj = Segment(schedule, number, scans, repeats)
      obj.Schedule = schedule;
      obj.Number = number;
      obj.Scans = scans;
      obj.Repeats = repeats;
    end

    function v = get.OnsetScan(obj)
      r = obj.Schedule.report(obj.Number);
      v = r(1);
    end

    function v = get.Onset(obj)
      r = obj.Schedule.report(obj.Number);
      v = r(3);
    end

    function v = get.ScansPlayed(obj)
      r = obj.Schedule.report(obj.Number);
      v = r(2);
    end

    function v = get.Passes(obj)
      v = floor(obj.ScansPlayed / obj.Scans);
    end
  end
end
