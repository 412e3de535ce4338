classdef Outputs < handle
  % OUTPUTS  Analog outputs that play in step: ao0:3 of the module in slot 1, or any list.
  %
  %   o = aoquad.Outputs() opens the four outputs ao0:3 of the module in
  %   slot 1 of the chassis the library was built for, declared for the
  %   module's full range of -10 to 10 V.
  %   o = aoquad.Outputs(device, volts) opens those of the chassis named
  %   device (text, such as "cDAQ1"; "" or [] for the library's own) with
  %   the declared range volts = [min max], in volts, for all four.
  %   o = aoquad.Outputs("Channels", list, "Volts", volts) opens the
  %   driver's list of physical channels instead, such as "cDAQ1Mod2/ao0:1",
  %   "cDAQ1Mod1/ao0:15" or "cDAQ1Mod1/ao0:3,cDAQ1Mod2/ao0:3": all of them
  %   play in step, in the list's order. A first argument "Channels" or
  %   "Volts" (any case) begins such name-value pairs; "Device" is one too.
  %   o.Channels holds the outputs' names.
  %
  %   A signal is a real numeric matrix in volts with one column per output
  %   (n-by-k for k outputs: n-by-4 for ao0:3, ao0 in the first column) or
  %   one row per output (k-by-n); a k-by-k matrix is read as n-by-k. Any real
  %   numeric class is converted to double; an n-by-k double matrix is
  %   played where it is, without a copy (MATLAB keeps it unchanged for as
  %   long as the playback reads it).
  %
  %   Methods:
  %     o.set(levels)                    one level per output at once, volts
  %     o.configure(name, value, ...)    settings: "StartTrigger", "AfterPlayback"...
  %     o.setting(name)                  a setting's value
  %     o.play(signal, rate)             plays and returns when it has ended
  %     p = o.start(signal, rate)        returns an aoquad.Playback at once
  %     p = o.loop(waveform, rate)       repeats a waveform until p.abort()
  %     s = o.stream(rate)               an aoquad.Stream of blocks you write
  %     s = o.schedule(rate)             an aoquad.Schedule of segments back to back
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
  %   See also aoquad.Playback, aoquad.Stream, aoquad.Schedule, aoquad.driverInfo,
  %   aoquad.lastError, aoquad.version, aoquad.statusText.

  properties (SetAccess = private)
    Device = ''        % the chassis's name; '' for the library's own or a list
    Volts = [-10 10]   % the declared range [min max] of every output
    Channels = {}      % the outputs' names, as the driver lists them
  end

  % Hidden rather than private: Octave refuses a private property to the
  % methods of an object made before `clear functions`.
  properties (Hidden)
    Id = 0             % the gateway's number for the open outputs; 0: closed
    Kept = {}          % the signals a playback may still read
    KeptFor = 0        % the gateway's number of the playback they are of
  end

  methods
    function obj = Outputs(varargin)
      % OUTPUTS  Opens the outputs: aoquad.Outputs(device, volts) or
      %   aoquad.Outputs("Channels", list, "Volts", volts).
      %   device: the chassis's name as text ("" or [] for the library's
      %   own); list: the driver's list of physical channels, such as
      %   "cDAQ1Mod2/ao0:3"; volts: [min max] in volts, by default
      %   [-10 10]. Raises aoquad:DaqError when the device does not answer
      %   or the driver refuses the list.
      aoquad.Outputs.needGateway();
      opts = struct('Device', '', 'Channels', [], 'Volts', [-10 10]);
      if nargin >= 1 && (ischar(varargin{1}) || isstring(varargin{1})) ...
          && any(strcmpi(char(varargin{1}), {'Channels', 'Volts'}))
        opts = aoquad.Outputs.options(varargin, opts, 'aoquad.Outputs');
      else
        if nargin > 2
          aoquad.Outputs.refuse(['aoquad.Outputs: give (device, volts), or name-value pairs ' ...
                                 'that begin with "Channels" or "Volts"']);
        end
        if nargin >= 1
          opts.Device = varargin{1};
        end
        if nargin >= 2
          opts.Volts = varargin{2};
        end
      end
      device = opts.Device;
      if isempty(device)
        device = '';
      end
      % One row of text: a char matrix would be read column by column.
      if ~aoquad.Outputs.isText(device)
        aoquad.Outputs.refuse('aoquad.Outputs: the device must be one row of text, such as "cDAQ1"');
      end
      volts = opts.Volts;
      if ~isnumeric(volts) || ~isreal(volts) || numel(volts) ~= 2
        aoquad.Outputs.refuse('aoquad.Outputs: volts must be [min max], two real numbers');
      end
      list = opts.Channels;
      if ~isempty(list) && ~aoquad.Outputs.isText(list)
        aoquad.Outputs.refuse(['aoquad.Outputs: Channels must be one row of text, such as ' ...
                               '"cDAQ1Mod2/ao0:3"']);
      end
      if ~isempty(list) && ~isempty(device)
        aoquad.Outputs.refuse('aoquad.Outputs: give the Device or the Channels, not both');
      end
      obj.Device = char(device);
      obj.Volts = double(volts(:).');
      if isempty(list)
        obj.Id = aoquad_mex('open', obj.Device, obj.Volts(1), obj.Volts(2));
      else
        obj.Id = aoquad_mex('open_channels', char(list), obj.Volts(1), obj.Volts(2));
      end
      obj.Channels = aoquad_mex('channels', obj.Id);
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
      % SET  Sets every output at once: o.set([v0 v1 v2 v3]).
      %   levels: one real number per output, volts, in the order of
      %   o.Channels (ao0 first). Software-timed and immediate. Raises
      %   aoquad:DaqError for a level outside the range, and while a
      %   playback runs.
      k = numel(obj.Channels);
      if ~isnumeric(levels) || ~isreal(levels) || numel(levels) ~= k
        aoquad.Outputs.refuse(sprintf( ...
          'aoquad.Outputs.set: levels must be %d real numbers, one per output', k));
      end
      aoquad_mex('set', obj.Id, double(levels(:)));
    end

    function configure(obj, varargin)
      % CONFIGURE  Settings for every playback started after it:
      %   o.configure("StartTrigger", "/cDAQ1/PFI0", "AfterPlayback", "zero").
      %   "StartTrigger"      "" (the default: none), or a terminal such as
      %                       "/cDAQ1/PFI0": each playback waits for a
      %                       digital edge there. start, loop and a stream's
      %                       first full buffer return once it is armed;
      %                       play blocks until it has ended; p.Generated is
      %                       0 and p.wait times out while it is armed;
      %                       abort and Ctrl+C end it at once.
      %   "StartTriggerEdge"  "rising" (the default) or "falling".
      %   "AfterPlayback"     "hold" (the default: the outputs keep the last
      %                       sample generated) or "zero": every output is
      %                       set to 0 V once a playback has ended, however
      %                       it ended (Ctrl+C and a failure too).
      %   Names in any case; the library's own (start_trigger, ...) too.
      %   Raises aoquad:InvalidArgument for an unknown name or a value the
      %   setting cannot take, and then changes none of them;
      %   aoquad:DaqError (-1000003) while a playback runs.
      if mod(numel(varargin), 2) ~= 0
        aoquad.Outputs.refuse('aoquad.Outputs.configure: settings come as name-value pairs');
      end
      names = cell(1, numel(varargin) / 2);
      values = names;
      for k = 1:numel(names)
        names{k} = aoquad.Outputs.settingName(varargin{2*k - 1}, 'aoquad.Outputs.configure');
        values{k} = varargin{2*k};
        if ~(isempty(values{k}) || aoquad.Outputs.isText(values{k}))
          aoquad.Outputs.refuse(sprintf('aoquad.Outputs.configure: %s takes text', ...
                                        char(varargin{2*k - 1})));
        end
        values{k} = char(values{k});
      end
      before = cellfun(@(name) aoquad_mex('setting', obj.Id, name), names, 'UniformOutput', false);
      for k = 1:numel(names)
        try
          aoquad_mex('configure', obj.Id, names{k}, values{k});
        catch err
          for done = 1:k-1  % as it was: all or nothing
            aoquad_mex('configure', obj.Id, names{done}, before{done});
          end
          rethrow(err);
        end
      end
    end

    function value = setting(obj, name)
      % SETTING  The value of a setting as text: o.setting("AfterPlayback").
      %   See configure for the names.
      value = aoquad_mex('setting', obj.Id, ...
                         aoquad.Outputs.settingName(name, 'aoquad.Outputs.setting'));
    end

    function play(obj, signal, rate, varargin)
      % PLAY  Plays a signal and returns when it has ended.
      %   o.play(signal, rate) plays the n-by-k (or k-by-n) matrix signal,
      %   volts, one column per output of o.Channels, at rate
      %   scans per second (a scan is one sample of each output) as one
      %   continuous generation, without gaps.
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
      %   generation runs (with a StartTrigger, once it is armed).
      %   p.wait(timeout), p.Generated, p.Done, p.Status, p.Rate (the rate
      %   the clock runs at), p.abort(). The outputs keep the signal until
      %   the playback ends.
      opts = aoquad.Outputs.options(varargin, struct('Block', 0), 'aoquad.Outputs.start');
      p = obj.begin('start', signal, rate, opts.Block);
    end

    function p = loop(obj, waveform, rate, varargin)
      % LOOP  Plays a waveform over and over; returns at once.
      %   p = o.loop(waveform, rate) repeats the n-by-k (or k-by-n) matrix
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
      %   second; s.write(block) appends a block (n-by-k or k-by-n, a 1-by-k
      %   block is one scan), s.finish() ends it and waits until all has
      %   played, s.abort() stops it at once.
      %   s = o.stream(rate, "Buffer", scans) sizes the driver's buffer
      %   (default 0: the larger of about 0.5 s and twice the first block).
      %   The generation starts once the buffer is full, or at s.finish().
      opts = aoquad.Outputs.options(varargin, struct('Buffer', 0), 'aoquad.Outputs.stream');
      [serial, actual] = aoquad_mex('stream_begin', obj.Id, rate, opts.Buffer);
      obj.KeptFor = serial;
      s = aoquad.Stream(obj, serial, actual);
    end

    function s = schedule(obj, rate, varargin)
      % SCHEDULE  Begins a schedule of segments played back to back.
      %   s = o.schedule(rate) returns an aoquad.Schedule at rate scans per
      %   second: seg = s.add(signal, "Repeats", r) appends a segment (Inf:
      %   over and over until the next), s.start() starts the generation,
      %   s.finish() waits until the last segment has played; seg.Onset and
      %   seg.OnsetScan say when and where each began.
      %   s = o.schedule(rate, "Buffer", scans) sizes the driver's buffer
      %   (default 0: about 0.5 s); a looping segment gives way at most one
      %   buffer and one pass after the next add.
      opts = aoquad.Outputs.options(varargin, struct('Buffer', 0), 'aoquad.Outputs.schedule');
      [serial, actual] = aoquad_mex('schedule_begin', obj.Id, rate, opts.Buffer);
      obj.Kept = {};
      obj.KeptFor = serial;
      s = aoquad.Schedule(obj, serial, actual);
    end

    function tf = isOpen(obj)
      % ISOPEN  Whether the outputs are open: o.isOpen().
      tf = obj.Id ~= 0;
    end
  end

  methods (Hidden)
    function p = begin(obj, command, signal, rate, extra)
      x = aoquad.Outputs.scans(signal, 'the signal', numel(obj.Channels));
      % Kept before the call: a Ctrl+C right after it must not free what
      % the library reads.
      obj.Kept{end + 1} = x;
      try
        [serial, actual] = aoquad_mex(command, obj.Id, x, rate, extra);
      catch err
        obj.Kept(end) = [];
        rethrow(err);
      end
      % Nothing else can run once a playback has started.
      obj.Kept = {x};
      obj.KeptFor = serial;
      p = aoquad.Playback(obj, serial, size(x, 1), actual);
    end

    function keep(obj, serial, k, x)
      % The matrix of segment k (from 1) of the schedule `serial`, read in
      % place until it is released; [] lets go of it. A schedule that has
      % ended keeps nothing: the matrices are a later playback's.
      if serial == obj.KeptFor
        obj.Kept{k} = x;
      end
    end

    function idle(obj)
      % Called once a playback has ended and nothing runs: no signal is
      % read any more.
      obj.Kept = {};
    end
  end

  methods (Static, Hidden)
    function x = scans(signal, what, k)
      % An n-by-k double matrix, from n-by-k or k-by-n real numbers.
      if ~isnumeric(signal) || ~isreal(signal) || issparse(signal) || ndims(signal) ~= 2
        aoquad.Outputs.refuse(sprintf( ...
          '%s must be a real numeric n-by-%d or %d-by-n matrix, volts', what, k, k));
      end
      if size(signal, 2) == k
        x = double(signal);
      elseif size(signal, 1) == k
        x = double(signal.');
      else
        aoquad.Outputs.refuse(sprintf( ...
          '%s is %d-by-%d: it must be n-by-%d (a column per output) or %d-by-n', ...
          what, size(signal, 1), size(signal, 2), k, k));
      end
    end

    function tf = isText(value)
      % One row of text (a char row or a scalar string).
      tf = (ischar(value) && (isempty(value) || isrow(value))) || (isstring(value) && isscalar(value));
    end

    function name = settingName(given, where)
      % The library's name of a setting, from "StartTrigger" (any case) or
      % the library's own "start_trigger".
      names = {'start_trigger', 'start_trigger_edge', 'after_playback'};
      shown = {'StartTrigger', 'StartTriggerEdge', 'AfterPlayback'};
      match = [];
      if aoquad.Outputs.isText(given)
        match = find(strcmpi(strrep(char(given), '_', ''), strrep(names, '_', '')), 1);
      end
      if isempty(match)
        aoquad.Outputs.refuse(sprintf('%s: unknown setting; the settings are %s', where, ...
                                      strjoin(shown, ', ')));
      end
      name = names{match};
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
