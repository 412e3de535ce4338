classdef Stream < aoquad.Playback
  % STREAM  A playback of blocks written while it plays, from aoquad.Outputs stream.
  %
  %   s = o.stream(rate) returns one. Each scan written is played once, in
  %   order, without gaps.
  %
  %   s.write(block)            appends a block: n-by-k or k-by-n for k
  %                             outputs, volts (a 1-by-k block is one scan);
  %                             waits while the buffer is full
  %   s.write(block, timeout)   at most timeout seconds, then raises
  %                             aoquad:TimedOut (s.Written tells what went)
  %   s.finish()                no more blocks: waits until all has played
  %   s.abort()                 stops it at once
  %   s.Written                 scans per output written so far
  %
  %   s.wait, s.Generated, s.Done, s.Status and s.Code are those of an
  %   aoquad.Playback. The generation starts once the buffer is full, or
  %   at s.finish(). When blocks come too slowly the driver stops it (its
  %   error -200290): the next write, the wait or s.finish() raises that
  %   error.
  %   Ctrl+C during a write or finish aborts the stream.
  %
  %   See also aoquad.Outputs, aoquad.Playback.

  properties (Dependent)
    Written            % scans per output written so far
  end

  properties (Hidden)
    Taken = 0
  end

  methods
    function obj = Stream(outputs, serial, rate)
      obj = obj@aoquad.Playback(outputs, serial, NaN, rate);
    end

    function write(obj, block, timeout)
      % WRITE  Appends a block of scans: s.write(block), s.write(block, timeout).
      %   block: n-by-k or k-by-n real numbers, volts, for the k outputs
      %   (1-by-k: one scan, 1-by-4 for ao0:3);
      %   it is copied, so it may change once write returns. Waits while
      %   the buffer is full: without limit, or up to timeout seconds, then
      %   raises aoquad:TimedOut with the scans that went in s.Written.
      %   A value outside the range raises aoquad:InvalidArgument and
      %   writes nothing of the block; the stream goes on.
      if nargin < 3
        timeout = [];
      end
      timeout = aoquad.Outputs.seconds(timeout, 'aoquad.Stream.write');
      x = aoquad.Outputs.scans(block, 'the block', obj.Count);
      n = size(x, 1);
      first = 0;
      obj.Waiting = true;
      guard = onCleanup(@() obj.interrupted());
      started = tic;
      while true
        slice = min(0.02, max(0, timeout - toc(started)));
        try
          taken = aoquad_mex('stream_write', obj.Id, obj.Serial, x, first, slice);
        catch err
          obj.Waiting = false;  % a refused block leaves the stream going
          rethrow(err);
        end
        first = first + taken;
        obj.Taken = obj.Taken + taken;
        if first >= n
          break;
        end
        if toc(started) >= timeout
          obj.Waiting = false;
          aoquad_mex('raise', -1000004, sprintf( ...
            'aoquad.Stream.write: the buffer stayed full for %g s; %d of the block''s %d scans went', ...
            timeout, first, n));
        end
      end
      obj.Waiting = false;
    end

    function n = get.Written(obj)
      n = obj.Taken;
    end

    function finish(obj)
      % FINISH  Ends the stream and waits until every scan has played.
      %   Ctrl+C during the wait aborts the stream. Raises the stream's
      %   error when it failed (such as the driver's -200290 when blocks
      %   came too slowly); after s.abort(), or once it has finished, it
      %   just returns.
      obj.endAndWait('stream_end');
    end
  end
end
