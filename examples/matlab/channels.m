% Two outputs of the module in slot 2: a playback, then one that waits for
% a digital edge on the chassis's PFI0 and leaves both outputs at 0 V once
% it has ended, however it ended (Ctrl+C too).
rate = 10000;                                      % scans per second
t = (0:rate/2-1)' / rate;                          % half a second
pair = [sin(2*pi*10*t), 0.5*cos(2*pi*10*t)];       % n-by-2: one column per output

o = aoquad.Outputs("Channels", "cDAQ1Mod2/ao0:1", "Volts", [-5 5]);
disp(strjoin(o.Channels, ', '))                    % cDAQ1Mod2/ao0, cDAQ1Mod2/ao1
o.play(pair, rate);                                % blocks; Ctrl+C aborts
o.configure("StartTrigger", "/cDAQ1/PFI0", "AfterPlayback", "zero");
p = o.start(pair, rate);                           % returns once it is armed
fprintf('armed on %s, the clock at %g scans/s\n', o.setting("StartTrigger"), p.Rate);
if ~p.wait(10)                                     % the edge starts it
  p.abort();                                       % no edge: stopped, at 0 V
end
disp(p.Status)                                     % completed
o.close();
