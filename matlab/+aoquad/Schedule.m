classdef Schedule < aoquad.Playback
  % SCHEDULE  Segments played back to back in one generation, from aoquad.Outputs schedule.
  %
  %   s = o.schedule(rate) returns one. Its segments follow each other with
  %   no scan between them, as one continuous generation.
  %
  %   seg = s.add(signal)       appends a segment: n-by-k or k-by-n for k
  %                             outputs, volts, played once; returns its
  %                             aoquad.Segment
  %   seg = s.add(signal, "Repeats", r)
  %                             plays it r times (a positive whole number),
  %                             or with Inf over and over until the next
  %                             add or s.finish(), then to the end of the
  %                             pass under way (one pass at the least)
  %   s.start()                 starts the generation (with a StartTrigger,
  %                             arms it); segments may come while it plays
  %   s.finish()                no more segments: starts it if need be and
  %                             waits until the last one has played
  %   s.abort()                 stops it at once
  %   s.Segments                the aoquad.Segment objects, in order
  %   s.Playing                 the number of the segment now playing (NaN
  %                             before the first scan and after the last)
  %   s.Released                how many segments, from the first, the
  %                             library no longer reads
  %
  %   The library reads each segment's matrix where it is, without a copy;
  %   the toolbox keeps it until the segment is released. When the
  %   segments run out before s.finish() the driver stops the generation
  %   (its error -200290): the wait, s.finish() and later adds raise it,
  %   saying after which segment and scan. s.wait, s.Generated, s.Done,
  %   s.Status, s.Code and s.StartTime are those of an aoquad.Playback.
  %   Ctrl+C during s.finish() or s.wait() aborts the schedule.
  %
  %   See also aoquad.Outputs, aoquad.Segment, aoquad.Playback, aoquad.clock.

  properties (SetAccess = private)
    Segments = {}      % the aoquad.Segment objects, in order
  end

  properties (Dependent)
    Playing            % the number of the segment now playing, NaN if none
    Released           % segments, from the first, the library no longer reads
  end

  properties (Hidden)
    Started = false
    Freed = 0          % segments whose matrices were let go of
    Reports = []       % [onsetScan scansPlayed onset] of each, once it has ended
  end

  methods
    function obj = Schedule(outputs, serial, rate)
      obj = obj@aoquad.Playback(outputs, serial, NaN, rate);
    end

    function seg = add(obj, signal, varargin)
      % ADD  Appends a segment: seg = s.add(signal), s.add(signal, "Repeats", r).
      %   signal: n-by-k or k-by-n real numbers, volts (n >= 1), for the k
      %   outputs. Repeats: a positive whole number (default 1), or Inf to
      %   loop until the next segment or s.finish(). A value outside the
      %   range raises aoquad:InvalidArgument and adds nothing (the
      %   schedule goes on).
      opts = aoquad.Outputs.options(varargin, struct('Repeats', 1), 'aoquad.Schedule.add');
      repeats = opts.Repeats;
      if ~isnumeric(repeats) || ~isscalar(repeats) || ~isreal(repeats) || ~(repeats >= 1) ...
          || (isfinite(repeats) && repeats ~= floor(repeats))
        aoquad.Outputs.refuse(['aoquad.Schedule.add: Repeats must be a positive whole number, ' ...
                               'or Inf to loop until the next segment']);
      end
      x = aoquad.Outputs.scans(signal, 'the segment', obj.Count);
      if isinf(repeats)
        times = 0;
      else
        times = repeats;
      end
      % Kept before the call, under the number it will get: a Ctrl+C right
      % after it must not free what the library reads.
      slot = numel(obj.Segments) + 1;
      obj.Outputs.keep(obj.Serial, slot, x);
      try
        number = aoquad_mex('schedule_add', obj.Id, obj.Serial, x, times);
      catch err
        obj.Outputs.keep(obj.Serial, slot, []);
        rethrow(err);
      end
      seg = aoquad.Segment(obj, number, size(x, 1), repeats);
      obj.Segments{end + 1} = seg;
      obj.letGo();
    end

    function start(obj)
      % START  Starts the generation: s.start().
      %   Once the driver's buffer is filled from the segments added so far,
      %   or at once with all of them when they are fewer. Raises
      %   aoquad:InvalidArgument when they hold fewer than 2 scans (the
      %   schedule goes on).
      aoquad_mex('schedule_start', obj.Id, obj.Serial);
      obj.Started = true;
    end

    function finish(obj)
      % FINISH  No more segments: waits until the last one has played.
      %   Starts the schedule first if it has not started. Ctrl+C during the
      %   wait aborts it. Raises the schedule's error when it failed; after
      %   s.abort(), or once it has finished, it just returns.
      if ~obj.Started && ~isempty(obj.Segments) && ~obj.Done
        obj.start();
      end
      obj.endAndWait('schedule_end');
    end

    function n = get.Playing(obj)
      n = NaN;
      if ~obj.Done
        n = aoquad_mex('schedule_status', obj.Id, obj.Serial);
      end
    end

    function n = get.Released(obj)
      if obj.Done
        n = numel(obj.Segments);
      else
        [~, n] = aoquad_mex('schedule_status', obj.Id, obj.Serial);
      end
    end
  end

  methods (Hidden)
    function r = report(obj, number)
      % [onsetScan scansPlayed onset] of segment `number`.
      if ~isempty(obj.Reports)
        r = obj.Reports(number + 1, :);
      elseif obj.poll(0, false)
        r = obj.Reports(number + 1, :);
      else
        r = aoquad_mex('segments', obj.Id, obj.Serial, number, 1);
      end
    end

    function [ended, code, generated] = poll(obj, timeout, raise)
      % As a Playback's; once it has ended, what each segment played is
      % read while the library still has it.
      fresh = isempty(obj.Final);
      [ended, code, generated] = poll@aoquad.Playback(obj, timeout, false);
      if ended && fresh
        obj.Reports = zeros(0, 3);
        try
          obj.Reports = aoquad_mex('segments', obj.Id, obj.Serial, 0, numel(obj.Segments));
        catch
          % Closed meanwhile: what it played is no longer known.
          obj.Reports = repmat([NaN 0 NaN], numel(obj.Segments), 1);
        end
      end
      if raise && ended
        poll@aoquad.Playback(obj, 0, true);
      end
    end

    function letGo(obj)
      % The matrices of the segments released are no longer kept.
      [~, released] = aoquad_mex('schedule_status', obj.Id, obj.Serial);
      for k = obj.Freed + 1:released
        obj.Outputs.keep(obj.Serial, k, []);
      end
      obj.Freed = max(obj.Freed, released);
    end
  end
end
