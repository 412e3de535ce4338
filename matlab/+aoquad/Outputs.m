classdef Outputs < handle
  % OUTPUTS  The four analog outputs ao0:3 of the module in slot 1 of a chassis.
  %
  %   o = aoquad.Outputs() opens the outputs of the chassis the library was
  %   built for, declared for the module's full range of -10 to 10 V.
  %   o = aoquad.Outputs(device, volts) opens those of the chassis named
  %   device (text, such as "cDAQ1"; "" or [] for the library's own) with
  %   the declared range volts = [min max], in volts, for all four.
  %
  %   A signal is a real numeric matrix in volts with one column per output
  %   (n-by-4, ao0 in the first column) or one row per output (4-by-n); a
  %   4-by-4 matrix is read as n-by-4. Any real numeric class is converted
  %   to double; an n-by-4 double matrix is played where it is, without a
  %   copy (MATLAB keeps it unchanged for as long as the playback reads it).
  %
  %   Methods:
  %     o.set(levels)                    four levels at once, volts
  %     o.play(signal, rate)             plays and returns when it has ended
  %     p = o.start(signal, rate)        returns an aoquad.Playback at once
  %     p = o.loop(waveform, rate)       repeats a waveform until p.abort()
  %     s = o.stream(rate)               an aoquad.Stream of blocks you write
  %     o.close()                        also when o is deleted or cleared
  %     o.isOpen()                       false once closed
  %
  %   A Playback refers to its outputs: after p = o.start(...), clear o
  %   leaves the outputs open and playing for as long as p lives; clear o p,
  %   o.close() or delete(o) closes them.
  %
  %   A failure raises an error with the identifier aoquad:InvalidArgument,
  %   aoquad:TimedOut, aoquad:DriverMissing, aoquad:InvalidHandle or
  %   aoquad:DaqError; its message is the library's text, the first line
  %   ending in [status N]. [code, text] = aoquad.lastError() returns the
  %   last one. A driver warning is the warning aoquad:DaqWarning.
  %
  %   See also aoquad.Playback, aoquad.Stream, aoquad.driverInfo,
  %   aoquad.lastError.

  properties (SetAccess = private)
    Device = ''        % the chassis's name; '' for the library's own
    Volts = [-10 10]   % the declared range [min max] of the four outputs
  end

  % Hidden rather than private: Octave refuses a private property to the
  % methods of an object made before `clear functions`.
  properties (Hidden)
    Id = 0             % the gateway's number for the open outputs; 0: closed
    Kept = {}          % the signals a playback may still read
  end

  methods
    function obj = Outputs(device, volts)
      % OUTPUTS  Opens the outputs: aoquad.Outputs(device, volts).
      %   device: the chassis's name as text ("" or [] for the library's
      %   own); volts: [min max] in volts, by default [-10 10]. Raises
      %   aoquad:DaqError when the device does not answer.
      if nargin < 1 || isempty(device)
        device = '';
      end
      if nargin < 2
        volts = [-10 10];
      end
      aoquad.Outputs.needGateway();
      % One row of text: a char matrix would be read column by column.
      if ~((ischar(device) && (isempty(device) || isrow(device))) || (isstring(device) && isscalar(device)))
        aoquad.Outputs.refuse('aoquad.Outputs: the device must be one row of text, such as "cDAQ1"');
      end
      if ~isnumeric(volts) || ~isreal(volts) || numel(volts) ~= 2
        aoquad.Outputs.refuse('aoquad.Outputs: volts must be [min max], two real numbers');
      end
      obj.Device = char(device);
      obj.Volts = double(volts(:).');
      obj.Id = aoquad_mex('open', obj.Device, obj.Volts(1), obj.Volts(2));
    end

    function delete(obj)
      % DELETE  Closes the outputs when the object goes away.
      try
        obj.close();
      catch
        % A destructor cannot raise; the outputs are closed all the same.
      end
    end

    function close(obj)
      % CLOSE  Aborts what plays and releases the outputs.
      %   o.close() may be called more than once. The outputs hold the last
      %   sample generated. Clearing o closes them only once no Playback of
      %   theirs is left either.
      id = obj.Id;
      if id == 0
        return;
      end
      obj.Id = 0;
      try
        aoquad_mex('close', id);
      catch err
        obj.Kept = {};
        rethrow(err);
      end
      obj.Kept = {};
    end

    function set(obj, levels)
      % SET  Sets the four outputs at once: o.set([v0 v1 v2 v3]).
      %   levels: four real numbers, volts, ao0 first. Software-timed and
      %   immediate. Raises aoquad:DaqError for a level outside the range,
      %   and while a playback runs.
      if ~isnumeric(levels) || ~isreal(levels) || numel(levels) ~= 4
        aoquad.Outputs.refuse('aoquad.Outputs.set: levels must be four real numbers, one per output');
      end
      aoquad_mex('set', obj.Id, double(levels(:)));
    end

    function play(obj, signal, rate, varargin)
      % PLAY  Plays a signal and returns when it has ended.
      %   o.play(signal, rate) plays the n-by-4 (or 4-by-n) matrix signal,
      %   volts, at rate scans per second (a scan is one sample of each
      %   output) as one continuous generation, without gaps.
      %   o.play(signal, rate, "Block", scans) hands the driver that many
      %   scans at a time (default 0: the library's choice, about 0.1 s).
      %
      %   Ctrl+C aborts the playback: the outputs stop within 100 ms and
      %   hold the last sample generated. Raises aoquad:InvalidArgument for
      %   fewer than 2 scans or a rate that is not finite, aoquad:DaqError
      %   when the driver refuses a value, the rate or the range or the
      %   playback fails.
      next = aoquad_mex('serial', obj.Id) + 1;
      id = obj.Id;
      % Also a Ctrl+C that lands between the start and the wait.
      guard = onCleanup(@() aoquad_mex('abort', id, next));
      p = obj.start(signal, rate, varargin{:});
      p.wait();
    end

    function p = start(obj, signal, rate, varargin)
      % START  Starts playing a signal and returns at once.
      %   p = o.start(signal, rate) and p = o.start(signal, rate, "Block",
      %   scans): as PLAY, but returns an aoquad.Playback as soon as the
      %   generation runs. p.wait(timeout), p.Generated, p.Done, p.Status,
      %   p.abort(). The outputs keep the signal until the playback ends.
      opts = aoquad.Outputs.options(varargin, struct('Block', 0), 'aoquad.Outputs.start');
      p = obj.begin('start', signal, rate, opts.Block);
    end

    function p = loop(obj, waveform, rate, varargin)
      % LOOP  Plays a waveform over and over; returns at once.
      %   p = o.loop(waveform, rate) repeats the n-by-4 (or 4-by-n) matrix
      %   waveform without gaps, and without a scan repeated or dropped at
      %   the seams, until p.abort() or o.close().
      %   p = o.loop(waveform, rate, "Repeats", k) plays it k times (k a
      %   positive whole number; Inf: until aborted), then it ends by itself.
      %   Returns an aoquad.Playback; p.Generated counts over all repeats.
      opts = aoquad.Outputs.options(varargin, struct('Repeats', Inf), 'aoquad.Outputs.loop');
      repeats = opts.Repeats;
      if ~isnumeric(repeats) || ~isscalar(repeats) || ~(repeats >= 1)
        aoquad.Outputs.refuse('aoquad.Outputs.loop: Repeats must be a positive whole number, or Inf');
      end
      if isinf(repeats)
        repeats = 0;
      end
      p = obj.begin('loop', waveform, rate, repeats);
    end

    function s = stream(obj, rate, varargin)
      % STREAM  Begins a stream of blocks that you write as it plays.
      %   s = o.stream(rate) returns an aoquad.Stream at rate scans per
      %   second; s.write(block) appends a block (n-by-4 or 4-by-n, a 1-by-4
      %   block is one scan), s.finish() ends it and waits until all has
      %   played, s.abort() stops it at once.
      %   s = o.stream(rate, "Buffer", scans) sizes the driver's buffer
      %   (default 0: the larger of about 0.5 s and twice the first block).
      %   The generation starts once the buffer is full, or at s.finish().
      opts = aoquad.Outputs.options(varargin, struct('Buffer', 0), 'aoquad.Outputs.stream');
      serial = aoquad_mex('stream_begin', obj.Id, rate, opts.Buffer);
      s = aoquad.Stream(obj, serial, rate);
    end

    function tf = isOpen(obj)
      % ISOPEN  Whether the outputs are open: o.isOpen().
      tf = obj.Id ~= 0;
    end
  end

  methods (Hidden)
    function p = begin(obj, command, signal, rate, extra)
      x = aoquad.Outputs.scans(signal, 'the signal');
      % Kept before the call: a Ctrl+C right after it must not free what
      % the library reads.
      obj.Kept{end + 1} = x;
      try
        serial = aoquad_mex(command, obj.Id, x, rate, extra);
      catch err
        obj.Kept(end) = [];
        rethrow(err);
      end
      % Nothing else can run once a playback has started.
      obj.Kept = {x};
      p = aoquad.Playback(obj, serial, size(x, 1), rate);
    end

    function idle(obj)
      % Called once a playback has ended and nothing runs: no signal is
      % read any more.
      obj.Kept = {};
    end
  end

  methods (Static, Hidden)
    function x = scans(signal, what)
      % An n-by-4 double matrix, from n-by-4 or 4-by-n real numbers.
      if ~isnumeric(signal) || ~isreal(signal) || issparse(signal) || ndims(signal) ~= 2
        aoquad.Outputs.refuse(sprintf( ...
          '%s must be a real numeric n-by-4 or 4-by-n matrix, volts', what));
      end
      if size(signal, 2) == 4
        x = double(signal);
      elseif size(signal, 1) == 4
        x = double(signal.');
      else
        aoquad.Outputs.refuse(sprintf( ...
          '%s is %d-by-%d: it must be n-by-4 (a column per output) or 4-by-n', ...
          what, size(signal, 1), size(signal, 2)));
      end
    end

    function opts = options(args, opts, where)
      % Name-value pairs ("Block", 1000) over the defaults in opts.
      names = fieldnames(opts);
      if mod(numel(args), 2) ~= 0
        aoquad.Outputs.refuse([where ': options come as name-value pairs']);
      end
      for k = 1:2:numel(args)
        name = args{k};
        match = [];
        if ischar(name) || isstring(name)
          match = find(strcmpi(char(name), names), 1);
        end
        if isempty(match)
          aoquad.Outputs.refuse(sprintf('%s: unknown option; the options are %s', ...
                                        where, strjoin(names.', ', ')));
        end
        opts.(names{match}) = args{k + 1};
      end
    end

    function t = seconds(timeout, where)
      % A timeout in seconds; [] or Inf: without limit. A negative one is
      % refused: the library reads it as "without limit", not "at once".
      if isempty(timeout)
        t = Inf;
      elseif isnumeric(timeout) && isscalar(timeout) && isreal(timeout) && timeout >= 0
        t = double(timeout);
      else
        aoquad.Outputs.refuse([where ': the timeout must be 0 or more seconds, or Inf (or none) ' ...
                               'to wait without limit']);
      end
    end

    function needGateway()
      % Before the toolbox's first call of its gateway: without it on the
      % path, say where it is made and installed, rather than Octave's and
      % MATLAB's "'aoquad_mex' undefined".
      if exist('aoquad_mex') ~= 3
        toolbox = fileparts(fileparts(mfilename('fullpath')));
        error('aoquad:GatewayMissing', ['aoquad: the toolbox''s gateway aoquad_mex is not on the path. ' ...
          'Add the folder that holds it: an install puts it beside +aoquad, in %s; a build from ' ...
          'source makes it in the build''s matlab folder (Octave). The Octave package adds it with ' ...
          '"pkg load aoquad"; MATLAB builds it with mex (see "Building the gateway" in docs/matlab.md).'], ...
          toolbox);
      end
    end

    function refuse(text)
      % Raises aoquad:InvalidArgument as the library does.
      aoquad_mex('raise', -1000001, text);
    end
  end
end
