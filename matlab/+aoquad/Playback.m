classdef Playback < handle
  % PLAYBACK  A playback that runs on its own, from aoquad.Outputs start or loop.
  %
  %   p = o.start(signal, rate) or p = o.loop(waveform, rate) returns one.
  %
  %   ended = p.wait()          waits until the playback has ended (true)
  %   ended = p.wait(timeout)   at most timeout seconds: false if it goes on
  %   p.abort()                 stops it within 100 ms; the outputs hold the
  %                             last sample generated
  %   p.Generated               scans per output generated so far
  %   p.Rate                    the scans per second the sample clock runs
  %                             at, as the driver reports it: the clock
  %                             divides a timebase by a whole number, so
  %                             that a rate such as 44100 plays a little off
  %   p.Done                    true once it has ended, however it ended
  %   p.Status                  'running', 'completed', 'aborted' or 'failed'
  %                             ('unknown' once the gateway has forgotten it:
  %                             after it was unloaded)
  %   p.StartTime               when its first scan played, in seconds on
  %                             aoquad.clock() (the library's estimate from
  %                             the counts of scans generated); NaN before it
  %                             begins, and where the generation does not run
  %                             in real time
  %   p.Code                    its final status: 0, a driver warning (> 0),
  %                             -1000007 once aborted, or the error's code;
  %                             NaN while it runs or when unknown
  %
  %   Ctrl+C during p.wait aborts the playback. An abort is not an error; a
  %   failed playback raises its error from p.wait (every time).
  %
  %   See also aoquad.Outputs, aoquad.Stream.

  properties (SetAccess = private)
    Outputs            % the aoquad.Outputs it plays on
    Scans              % scans per output of the signal (NaN for a stream)
    Rate               % scans per second the sample clock runs at
  end

  properties (Dependent)
    Generated
    Done
    Status
    Code
    StartTime
  end

  properties (Hidden)
    Id                 % the gateway's number of the outputs
    Serial             % the gateway's number of the playback
    Waiting = false    % inside a wait that Ctrl+C may interrupt
    Final = []         % code, generated and text once ended
    Count = 0          % the outputs' channels
  end

  methods
    function obj = Playback(outputs, serial, scans, rate)
      obj.Outputs = outputs;
      obj.Id = outputs.Id;
      obj.Serial = serial;
      obj.Scans = scans;
      obj.Rate = double(rate);
      obj.Count = numel(outputs.Channels);
    end

    function ended = wait(obj, timeout)
      % WAIT  Waits for the playback to end: ended = p.wait(timeout).
      %   Returns true once it has ended (completed or aborted), false when
      %   timeout seconds passed first (it goes on). Without timeout, or
      %   with Inf, it waits as long as it plays. Ctrl+C aborts the
      %   playback. Raises the playback's error when it failed.
      if nargin < 2
        timeout = [];
      end
      timeout = aoquad.Outputs.seconds(timeout, 'aoquad.Playback.wait');
      obj.Waiting = true;
      guard = onCleanup(@() obj.interrupted());
      started = tic;
      while true
        % Short slices: MATLAB and Octave see Ctrl+C only between calls.
        slice = min(0.02, max(0, timeout - toc(started)));
        ended = obj.poll(slice, true);
        if ended || toc(started) >= timeout
          break;
        end
      end
      obj.Waiting = false;
    end

    function abort(obj)
      % ABORT  Stops the playback: p.abort().
      %   Returns once it has stopped (within 100 ms); the outputs hold the
      %   last sample generated. Does nothing once it has ended.
      aoquad_mex('abort', obj.Id, obj.Serial);
      obj.poll(0, false);
    end

    function n = get.Generated(obj)
      % Scans per output generated so far.
      [~, ~, n] = obj.poll(0, false);
    end

    function tf = get.Done(obj)
      tf = obj.poll(0, false);
    end

    function t = get.StartTime(obj)
      % When its first scan played, in seconds on aoquad.clock(); NaN before
      % it begins and where the generation does not run in real time.
      t = aoquad_mex('start_time', obj.Id, obj.Serial);
    end

    function c = get.Code(obj)
      [~, c] = obj.poll(0, false);
    end

    function s = get.Status(obj)
      [ended, c] = obj.poll(0, false);
      if ~ended
        s = 'running';
      elseif isnan(c)
        s = 'unknown';
      elseif c == -1000007
        s = 'aborted';
      elseif c < 0
        s = 'failed';
      else
        s = 'completed';
      end
    end
  end

  methods (Hidden)
    function [ended, code, generated] = poll(obj, timeout, raise)
      % One look at the playback, waiting up to timeout seconds; raise:
      % a failed playback raises its error.
      if isempty(obj.Final)
        [ended, code, generated, idle, text] = aoquad_mex('wait', obj.Id, obj.Serial, timeout);
        if ~ended
          return;
        end
        obj.Final = struct('code', code, 'generated', generated, 'text', text);
        if idle
          try
            obj.Outputs.idle();
          catch
            % Outputs deleted by delete(o): MATLAB refuses their methods.
          end
        end
      end
      ended = true;
      code = obj.Final.code;
      generated = obj.Final.generated;
      if raise && code < 0 && code ~= -1000007
        aoquad_mex('raise', code, obj.Final.text);
      end
    end

    function endAndWait(obj, command)
      % A stream's or schedule's end (the gateway's `command`), then the
      % wait for it; once it has ended, the wait alone.
      if obj.Done
        obj.wait();  % a failure is raised again, as wait does
        return;
      end
      try
        aoquad_mex(command, obj.Id, obj.Serial);
      catch err
        % One that failed or was aborted is none to the library any more:
        % its own end is what the caller must hear.
        if aoquad.lastError() ~= -1000008 || ~obj.Done || strcmp(obj.Status, 'completed')
          rethrow(err);
        end
      end
      obj.wait();
    end

    function interrupted(obj)
      if obj.Waiting
        obj.Waiting = false;
        aoquad_mex('abort', obj.Id, obj.Serial);
      end
    end
  end
end
