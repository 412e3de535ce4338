% A playback from Octave through aoquad.Outputs.play against the same
% playback from C (aoquad_outputs_play on the matrix's columns, c_play_mex),
% side by side in one process: 6,000,000 scans of an n-by-4 double signal
% at 100,000 scans/s on the simulated chassis at time scale 0, capture
% off. Goal: Octave at most 1.3 x C. A 4-by-n and a single signal, which
% are converted first, are shown beside them.
%   DAQMXSIM_TIME_SCALE=0 octave-cli play_bench.m   (cmake --build B --target bench_octave)
1;

function seconds = timed(action)
  start = tic;
  action();
  seconds = toc(start);
end

n = 6000000;
rate = 100000;
t = (0:n-1)' / rate;
x = 0.5 * sin(2 * pi * t * (1:4));  % n-by-4
rounds = 10;
o = aoquad.Outputs('', [-1 1]);
c_play_mex('open');
octave = zeros(rounds, 1);
c = zeros(rounds, 1);
o.play(x, rate);  % warm-up: pages touched, the driver loaded
c_play_mex('play', x, rate);
for k = 1:rounds
  octave(k) = timed(@() o.play(x, rate));
  c(k) = c_play_mex('play', x, rate);
end
xt = x.';
xs = single(x);
rows_ = timed(@() o.play(xt, rate));
single_ = timed(@() o.play(xs, rate));
c_play_mex('close');
o.close();
printf('6,000,000 scans, n-by-4 double, %d rounds (median)\n', rounds);
printf('  C (aoquad_outputs_play)   %7.1f ms\n', 1e3 * median(c));
printf('  Octave (Outputs.play)     %7.1f ms\n', 1e3 * median(octave));
printf('  ratio                     %7.2f (goal: at most 1.3)\n', median(octave) / median(c));
printf('  4-by-n double, converted  %7.1f ms (once)\n', 1e3 * rows_);
printf('  n-by-4 single, converted  %7.1f ms (once)\n', 1e3 * single_);
