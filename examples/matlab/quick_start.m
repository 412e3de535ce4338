% Plays two seconds of a 50 Hz sine on ao0 (ao1 to ao3 hold 0 V) with the
% aoquad toolbox, then says which driver and device played it.
rate = 100000;
t = (0:2*rate-1)' / rate;
signal = zeros(numel(t), 4);              % n-by-4: one column per output, volts
signal(:, 1) = 0.5 * sin(2*pi*50*t);
o = aoquad.Outputs();                     % the library's chassis, -10 to 10 V
o.play(signal, rate);                     % blocks; Ctrl+C aborts it
disp(aoquad.driverInfo());                % while open: it names their device
o.close();
