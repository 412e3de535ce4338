% Set, play, start, loop and stream on the four outputs.
rate = 10000;                                      % scans per second
t = (0:rate-1)' / rate;                            % 1 s, one column per output
signal = [sin(2*pi*5*t), 0.5*sin(2*pi*10*t), zeros(size(t)), t - 0.5];

o = aoquad.Outputs();                              % or aoquad.Outputs("cDAQ1", [-10 10])
o.set([0 0.5 1 -1]);                               % four levels, volts
o.play(signal, rate);                              % blocks; Ctrl+C aborts
p = o.start(signal.', rate);                       % 4-by-n too; returns at once
while ~p.wait(0.25)
  fprintf('%d of %d scans\n', p.Generated, size(signal, 1));
end
p = o.loop(signal(1:1000, :), rate, "Repeats", 10);   % until p.abort() without Repeats
p.wait();
s = o.stream(rate);                                % blocks written as it plays
for k = 1:5
  s.write(signal((k-1)*2000 + (1:2000), :));       % waits while the buffer is full
end
s.finish();                                        % waits until all has played
info = aoquad.driverInfo()
o.close();                                         % also on delete or clear
